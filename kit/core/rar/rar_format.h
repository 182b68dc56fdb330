#pragma once
// The RAR 4.x block format, as far as the kit reads and writes it.
#include <cstdint>
#include <string_view>

namespace kalvrex::kit::rar {

inline constexpr std::string_view kMarker{"Rar!\x1A\x07\x00", 7};
inline constexpr std::string_view kMarker5{"Rar!\x1A\x07\x01\x00", 8};
inline constexpr std::string_view kMarker14{"RE~^", 4};

enum BlockType : std::uint8_t {
  kMainHead = 0x73,
  kFileHead = 0x74,
  kAvHead = 0x76,
  kProtectHead = 0x78,
  kSignHead = 0x79,
  kNewSubHead = 0x7A,
  kEndArcHead = 0x7B,
};

// Main header flags.
inline constexpr unsigned kVolume = 0x0001;
inline constexpr unsigned kLocked = 0x0004;
inline constexpr unsigned kSolid = 0x0008;
inline constexpr unsigned kAuthenticity = 0x0020;
inline constexpr unsigned kProtected = 0x0040;
inline constexpr unsigned kHeadersEncrypted = 0x0080;
inline constexpr unsigned kFirstVolume = 0x0100;

// Flags of every block, and of file headers.
inline constexpr unsigned kSkipIfUnknown = 0x4000;
inline constexpr unsigned kLongBlock = 0x8000;
inline constexpr unsigned kDirectoryBits = 0x00E0;
inline constexpr unsigned kLarge = 0x0100;
inline constexpr unsigned kUnicode = 0x0200;

inline constexpr std::uint8_t kHostMsDos = 0;
inline constexpr std::uint8_t kHostOs2 = 1;
inline constexpr std::uint8_t kHostWin32 = 2;
inline constexpr std::uint8_t kMethodStored = 0x30;
inline constexpr std::uint8_t kVersionStored = 20;        // RAR 2.0 unpacks stored files
inline constexpr std::uint8_t kFirstNewCompression = 29;  // RAR 2.9: what libarchive decodes

// Sizes of the fixed parts.
inline constexpr std::size_t kBlockHead = 7;   // CRC, type, flags, size
inline constexpr std::size_t kFileFixed = 32;  // up to the name, without LARGE sizes
inline constexpr std::size_t kMainHeadSize = 13;

}  // namespace kalvrex::kit::rar
