#pragma once
// DOS date and time: the packed local time that RAR and ARJ headers carry.
#include <cstdint>
#include <ctime>

namespace kalvrex::kit {

// Date in the high 16 bits, time in the low 16 (two-second steps). Times
// outside 1980..2107, which DOS cannot hold, are clamped to its ends.
std::uint32_t DosDateTime(std::time_t when);

}  // namespace kalvrex::kit
