#include "platform/time_zone_pin.h"

#include <cstdlib>

namespace kalvrex::platform {

namespace {

// What glibc reads when TZ is unset; with the leading colon, a file name.
constexpr const char* kHostZone = ":/etc/localtime";

}  // namespace

TimeZonePin::TimeZonePin() {
  if (std::getenv("TZ") != nullptr) return;  // the sysop's own: left as it is
  pinned_ = ::setenv("TZ", kHostZone, 1) == 0;
}

TimeZonePin::~TimeZonePin() {
  if (pinned_) ::unsetenv("TZ");
}

}  // namespace kalvrex::platform
