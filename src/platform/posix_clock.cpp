/*
 * Reads the system clock as local calendar fields or as nanoseconds since the epoch.
 */
#include "platform/posix_clock.h"

#include <ctime>

namespace kalvrex::platform {

DateTime PosixClock::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  DateTime t;
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.day_of_week = local.tm_wday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  return t;
}

std::int64_t PosixClock::EpochNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace kalvrex::platform
