#pragma once
// The two checksums of the formats the kit writes: CRC-32 (RAR, HA, ARJ,
// ZIP) and the CRC-16 of LZH archives.
#include <cstdint>
#include <string_view>

namespace kalvrex::kit {

// Continues a CRC-32 (start with 0) over more bytes.
std::uint32_t Crc32(std::uint32_t crc, std::string_view bytes);

// Continues an LZH CRC-16 (polynomial 0xA001 reflected, start with 0).
std::uint16_t Crc16(std::uint16_t crc, std::string_view bytes);

}  // namespace kalvrex::kit
