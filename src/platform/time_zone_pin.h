#pragma once
// Time conversions (mktime, as archive readers use for member dates) look
// at the host's zone file again on every call while TZ is unset. While a
// pin lives, an unset TZ names that very file, which the C library then
// reads once and trusts; when it ends TZ is unset again, so the
// environment a child is started with is the one the program was given.
namespace kalvrex::platform {

class TimeZonePin {
 public:
  TimeZonePin();
  ~TimeZonePin();
  TimeZonePin(const TimeZonePin&) = delete;
  TimeZonePin& operator=(const TimeZonePin&) = delete;

 private:
  bool pinned_ = false;
};

}  // namespace kalvrex::platform
