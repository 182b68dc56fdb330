/*
 * Reads and writes unsigned numbers in byte strings, lowest byte first, whatever the host's own
 * order. The wider forms are built from the narrower ones; the Put functions append, while the Set
 * functions overwrite bytes that must already exist. Callers must ensure that the whole field lies
 * inside the buffer.
 */
#pragma once
// Little-endian fields, as every DOS archive format stores its numbers.
// Byte buffers are std::string: raw bytes, no text meaning.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvrex::kit {

// Without the cast a signed char holding 0xFF would widen to -1 and set all the higher bits.
inline std::uint8_t Byte(std::string_view b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]);
}

// The bytes 34 12 give 0x34 | 0x1200 = 0x1234.
inline std::uint16_t Le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(Byte(b, at) | Byte(b, at + 1) << 8);
}

inline std::uint32_t Le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(b, at)) | static_cast<std::uint32_t>(Le16(b, at + 2))
                                                       << 16;
}

inline std::uint64_t Le64(std::string_view b, std::size_t at) {
  return static_cast<std::uint64_t>(Le32(b, at)) | static_cast<std::uint64_t>(Le32(b, at + 4))
                                                       << 32;
}

inline void PutByte(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
}

inline void PutLe16(std::string& out, unsigned value) {
  PutByte(out, value);
  PutByte(out, value >> 8);
}

inline void PutLe32(std::string& out, std::uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

inline void SetLe16(std::string& out, std::size_t at, unsigned value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void SetLe32(std::string& out, std::size_t at, std::uint32_t value) {
  SetLe16(out, at, value & 0xFFFF);
  SetLe16(out, at + 2, value >> 16);
}

}  // namespace kalvrex::kit
