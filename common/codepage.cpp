/*
 * Converts through Unicode code points, using the kCp866High table in both directions. Encoding to
 * UTF-8 has no failing case, while Utf8ToCp866 drops the whole result at the first character it
 * cannot convert.
 */
#include "common/codepage.h"

#include <algorithm>

namespace kalvrex::common {

// The code point is not checked: surrogates and values past 0x10FFFF would be encoded too. As an
// example, 0x2591 takes the three-byte branch and becomes E2 96 91.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendCp866AsUtf8(std::string& out, std::string_view cp866) {
  // Most names are ASCII, the same bytes in both code pages: copied whole.
  if (std::all_of(cp866.begin(), cp866.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out.append(cp866);
    return;
  }
  out.reserve(out.size() + cp866.size() * 3);  // three bytes at most a character
  for (char c : cp866) {
    // Where char is signed, a high byte is negative, and without the cast the table index would be
    // wrong.
    const auto b = static_cast<unsigned char>(c);
    AppendUtf8(out, b < 0x80 ? char32_t{b} : kCp866High[b - 0x80]);
  }
}

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  AppendCp866AsUtf8(out, cp866);
  return out;
}

std::optional<std::string> Utf8ToCp866(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    // NextUtf8 advances i only on success, so a failure has to leave the loop.
    if (!NextUtf8(utf8, i, cp)) return std::nullopt;
    const auto byte = Cp866ByteOf(cp);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

}  // namespace kalvrex::common
