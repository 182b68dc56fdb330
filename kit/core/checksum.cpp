/*
 * Computes CRC-32 through zlib and CRC-16 through a table built at compile time. Both take the
 * checksum so far and return the new one, so data may be fed in pieces of any size with the same
 * result.
 */
#include "core/checksum.h"

#include <zlib.h>

#include <array>

namespace kalvrex::kit {

std::uint32_t Crc32(std::uint32_t crc, std::string_view bytes) {
  // zlib takes at most a uInt at a time.
  constexpr std::size_t kStep = 1u << 30;
  // Empty input skips the loop and returns crc unchanged; zlib given a null buffer would return
  // its start value instead.
  while (!bytes.empty()) {
    std::size_t n = bytes.size() < kStep ? bytes.size() : kStep;
    crc = static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n)));
    bytes.remove_prefix(n);
  }
  return crc;
}

namespace {

constexpr std::array<std::uint16_t, 256> MakeCrc16Table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
    table[i] = static_cast<std::uint16_t>(value);
  }
  return table;
}

constexpr auto kCrc16Table = MakeCrc16Table();

}  // namespace

std::uint16_t Crc16(std::uint16_t crc, std::string_view bytes) {
  for (char c : bytes) {
    // One lookup does the work of eight single-bit steps.
    crc = static_cast<std::uint16_t>(kCrc16Table[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^
                                     (crc >> 8));
  }
  return crc;
}

}  // namespace kalvrex::kit
