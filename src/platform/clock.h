#pragma once
// The date with its day of the week, and the time of day.
#include <cstdint>

namespace kalvrex::platform {

struct DateTime {
  int year = 0;         // in full: 1999
  int month = 0;        // 1..12
  int day = 0;          // 1..31
  int day_of_week = 0;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  // The time on the file system's scale (nanoseconds since the epoch), to
  // tell how recent a file's modification time is.
  virtual std::int64_t EpochNanoseconds() = 0;
};

}  // namespace kalvrex::platform
