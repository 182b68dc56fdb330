#pragma once
// The host's local date and time.
#include "platform/clock.h"

namespace kalvrex::platform {

class PosixClock : public Clock {
 public:
  DateTime Now() override;
  std::int64_t EpochNanoseconds() override;
};

}  // namespace kalvrex::platform
