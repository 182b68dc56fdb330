#include "platform/time_zone_pin.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <optional>
#include <string>

namespace kalvrex::platform {
namespace {

// Puts TZ back as the test found it.
class TimeZonePinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = ::getenv("TZ")) before_ = tz;
  }
  void TearDown() override {
    if (before_) {
      ::setenv("TZ", before_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  static std::time_t Noon() {
    std::tm noon{};
    noon.tm_year = 124;
    noon.tm_mon = 6;
    noon.tm_mday = 1;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    return std::mktime(&noon);
  }
  std::optional<std::string> before_;
};

// Children started after it meet the environment the program was given;
// a conversion under it gives what it gives without.
TEST_F(TimeZonePinTest, UnsetZoneIsTheHostFileWhileItLivesAndUnsetAfter) {
  ::unsetenv("TZ");
  const std::time_t unpinned = Noon();
  {
    const TimeZonePin pin;
    ASSERT_NE(::getenv("TZ"), nullptr);
    EXPECT_EQ(Noon(), unpinned);
  }
  EXPECT_EQ(::getenv("TZ"), nullptr);
}

TEST_F(TimeZonePinTest, SysopsOwnZoneIsLeftAlone) {
  ::setenv("TZ", "Europe/Moscow", 1);
  { const TimeZonePin pin; }
  ASSERT_NE(::getenv("TZ"), nullptr);
  EXPECT_STREQ(::getenv("TZ"), "Europe/Moscow");
}

}  // namespace
}  // namespace kalvrex::platform
