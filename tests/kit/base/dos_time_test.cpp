/*
 * Checks that DosDateTime packs a Unix time into 32 bits, date in the high half and time in the
 * low, and clamps times outside 1980 to 2107 to the nearest end.
 */
#include "kit/base/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kalvrex::kit {
namespace {

class DosTime : public ::testing::Test {
 protected:
  // The packing uses local time, so the zone is fixed to make the expected values hold on every
  // machine.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};

struct DosTimeCase {
  const char* name;
  std::time_t when;
  std::uint32_t packed;
};

TEST_F(DosTime, PacksLocalTime) {
  const DosTimeCase cases[] = {
      // 2024-03-05 13:45:58: year 44, month 3, day 5; 13:45, 29 two-second steps.
      {"ordinary", 1709646358, (44u << 9 | 3u << 5 | 5u) << 16 | (13u << 11 | 45u << 5 | 29u)},
      {"odd second rounds down", 1709646359,
       (44u << 9 | 3u << 5 | 5u) << 16 | (13u << 11 | 45u << 5 | 29u)},
      {"first DOS day", 315532800, (1u << 5 | 1u) << 16},
      {"before 1980 is clamped", 0, (1u << 5 | 1u) << 16},
      {"after 2107 is clamped", 4354819200,
       (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u)},
  };
  for (const DosTimeCase& c : cases) EXPECT_EQ(DosDateTime(c.when), c.packed) << c.name;
}

}  // namespace
}  // namespace kalvrex::kit
