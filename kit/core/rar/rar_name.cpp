// RAR 4 member names: the OEM name, and after a NUL the Unicode name packed
// against it (one flag pair per character: low byte only, low byte with the
// common high byte, both bytes, or a run copied from the OEM name).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/base/byte_order.h"
#include "kit/names/oem_name.h"
#include "kit/rar/rar_blocks.h"
#include "kit/rar/rar_format.h"
#include "kit/rar/rar_writer.h"

namespace kalvrex::kit {

namespace {

// Copies OEM bytes from the position the output has reached, so both names must line up character
// by character. The low seven bits of the length byte plus 2 give the run length; the top bit
// announces a correction byte. With high 0x04, the bytes 0x83 0x01 make a run of five, and an OEM
// 'a' (0x61) becomes 0x0462. Without a correction the OEM byte is used alone, without high. The
// caller makes sure a length byte is there.
void CopyOemRun(std::string_view oem, std::string_view packed, std::size_t& at, unsigned high,
                std::vector<char16_t>& out) {
  unsigned length = Byte(packed, at++);
  bool corrected = length & 0x80;
  unsigned correction = 0;
  if (corrected) {
    if (at >= packed.size()) return;
    correction = Byte(packed, at++);
  }
  // A run longer than the rest of the OEM name is cut at its end.
  for (length = (length & 0x7F) + 2; length > 0 && out.size() < oem.size(); --length) {
    unsigned base = Byte(oem, out.size());
    out.push_back(
        static_cast<char16_t>(corrected ? ((base + correction) & 0xFF) + (high << 8) : base));
  }
}

// The first byte is the common high byte; then each flag byte serves up to four characters, top
// pair first. 0x1B is 00 01 10 11, so it selects cases 0, 1, 2 and 3 in turn. Input that ends
// early gives the characters decoded so far.
std::vector<char16_t> UnpackUnicode(std::string_view oem, std::string_view packed) {
  std::vector<char16_t> out;
  if (packed.empty()) return out;
  std::size_t at = 0;
  unsigned high = Byte(packed, at++);
  unsigned flags = 0;
  int flag_bits = 0;
  while (at < packed.size()) {
    if (flag_bits == 0) {
      flags = Byte(packed, at++);
      flag_bits = 8;
      // A flag byte at the very end has no character to describe.
      if (at >= packed.size()) break;
    }
    switch (flags >> 6 & 3) {
      case 0:
        out.push_back(Byte(packed, at++));
        break;
      case 1:
        out.push_back(static_cast<char16_t>(Byte(packed, at++) + (high << 8)));
        break;
      case 2:
        if (at + 1 >= packed.size()) return out;
        out.push_back(Le16(packed, at));
        at += 2;
        break;
      default:
        CopyOemRun(oem, packed, at, high, out);
        break;
    }
    flags = flags << 2 & 0xFF;
    flag_bits -= 2;
  }
  return out;
}

}  // namespace

std::string DecodeRarName(std::string_view field, unsigned flags, std::uint8_t host_os) {
  std::size_t nul = field.find('\0');
  std::string_view oem = field.substr(0, nul);
  if (flags & rar::kUnicode) {
    // Without a NUL the name itself is UTF-8, as some RAR versions store it.
    if (nul == std::string_view::npos) return std::string(field);
    return Utf16ToUtf8(UnpackUnicode(oem, field.substr(nul + 1)));
  }
  bool oem_host =
      host_os == rar::kHostMsDos || host_os == rar::kHostOs2 || host_os == rar::kHostWin32;
  return oem_host ? OemToUtf8(oem) : std::string(oem);
}

std::string RarNameField(std::string_view utf8, bool& unicode) {
  unicode = !IsAscii(utf8);
  if (!unicode) return std::string(utf8);
  std::vector<char16_t> units = Utf8ToUtf16(utf8);
  unsigned high = 0;
  // The first character at or above 0x100 supplies the common high byte; later ones that share it
  // take one byte instead of two. It stays 0 if there is none.
  for (char16_t unit : units) {
    if (unit >= 0x100) {
      high = unit >> 8;
      break;
    }
  }
  std::string field = OemNameFor(utf8);
  field.push_back('\0');
  PutByte(field, high);
  std::size_t flag_at = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Room for the flag byte goes ahead of each four characters, and its pairs are filled in as
    // they are encoded.
    if (i % 4 == 0) {
      flag_at = field.size();
      field.push_back('\0');
    }
    unsigned unit = units[i];
    // With high 0x04, 'a' is kind 0, U+0416 is kind 1 and stores 0x16, and U+20AC is kind 2 and
    // stores 0xAC 0x20. The OEM run, kind 3, is not used when writing.
    unsigned kind = unit < 0x100 ? 0 : (unit >> 8) == high ? 1 : 2;
    field[flag_at] = static_cast<char>(Byte(field, flag_at) | kind << (6 - 2 * (i % 4)));
    PutByte(field, unit);
    if (kind == 2) PutByte(field, unit >> 8);
  }
  return field;
}

}  // namespace kalvrex::kit
