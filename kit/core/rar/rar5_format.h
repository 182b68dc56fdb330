#pragma once
// The RAR 5 block format, as far as the kit reads and writes it: every
// header is a CRC-32, a size and fields of variable-length integers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/byte_order.h"

namespace kalvrex::kit::rar5 {

enum HeaderType : std::uint64_t {
  kMainHeader = 1,
  kFileHeader = 2,
  kServiceHeader = 3,
  kEncryptionHeader = 4,
  kEndHeader = 5,
};

// Flags of every header.
inline constexpr std::uint64_t kHasExtra = 0x0001;
inline constexpr std::uint64_t kHasData = 0x0002;
inline constexpr std::uint64_t kSkipIfUnknown = 0x0004;
inline constexpr std::uint64_t kSplitBefore = 0x0008;  // data goes on from the previous volume
inline constexpr std::uint64_t kSplitAfter = 0x0010;   // data goes on in the next volume

// Main header flags.
inline constexpr std::uint64_t kVolume = 0x0001;
inline constexpr std::uint64_t kVolumeNumber = 0x0002;
inline constexpr std::uint64_t kSolid = 0x0004;
inline constexpr std::uint64_t kRecoveryRecord = 0x0008;
inline constexpr std::uint64_t kLocked = 0x0010;
inline constexpr std::uint64_t kLocatorRecord =
    1;  // extra record: where quick open and recovery lie

// File header flags.
inline constexpr std::uint64_t kFileIsDirectory = 0x0001;
inline constexpr std::uint64_t kFileHasTime = 0x0002;
inline constexpr std::uint64_t kFileHasCrc = 0x0004;
inline constexpr std::uint64_t kFileSizeUnknown = 0x0008;

inline constexpr std::uint64_t kHostWindows = 0;
inline constexpr std::size_t kMaxHeaderSize = 2u << 20;  // what RAR itself writes at most
inline constexpr std::size_t kMaxNameSize = 2048;

// A variable-length integer: 7 bits a byte, low first, high bit for "more".
inline std::optional<std::uint64_t> ReadVint(std::string_view bytes, std::size_t& at) {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 70 && at < bytes.size(); shift += 7) {
    std::uint8_t b = Byte(bytes, at++);
    value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return value;
  }
  return std::nullopt;
}

inline void PutVint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    PutByte(out, static_cast<unsigned>(value & 0x7F) | 0x80);
    value >>= 7;
  }
  PutByte(out, static_cast<unsigned>(value));
}

}  // namespace kalvrex::kit::rar5
