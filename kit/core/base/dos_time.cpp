/*
 * Packs a time, broken down in the host's local zone, into one number whose order follows that of
 * the dates.
 */
#include "kit/base/dos_time.h"

namespace kalvrex::kit {

std::uint32_t DosDateTime(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
    return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  }
  // The year field has seven bits: 127 is 2107 - 1980, tm_year 207. The 29 stands for 58 seconds.
  if (local.tm_year > 207) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
  std::uint32_t date = static_cast<std::uint32_t>((local.tm_year - 80) << 9 |
                                                  (local.tm_mon + 1) << 5 | local.tm_mday);
  // A leap second, 60, is taken as 59 and so stored as 29.
  std::uint32_t time = static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 |
                                                  (local.tm_sec > 59 ? 59 : local.tm_sec) / 2);
  return date << 16 | time;
}

}  // namespace kalvrex::kit
