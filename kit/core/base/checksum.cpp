#include "kit/base/checksum.h"

#include <libdeflate.h>

#include <array>

namespace kalvrex::kit {

// libdeflate's CRC-32 uses the processor's carry-less multiply where there
// is one: several times zlib's speed, which adding a 10 MiB file feels.
std::uint32_t Crc32(std::uint32_t crc, std::string_view bytes) {
  // Given no buffer, libdeflate (like zlib) returns a fresh start value.
  if (bytes.empty()) return crc;
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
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
    crc = static_cast<std::uint16_t>(kCrc16Table[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^
                                     (crc >> 8));
  }
  return crc;
}

}  // namespace kalvrex::kit
