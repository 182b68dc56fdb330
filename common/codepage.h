#pragma once
// Code page 866 <-> UTF-8. Texts are CP866 bytes inside the program; the
// host (file names, a UTF-8 console) speaks UTF-8.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvrex::common {

// Unicode code point of each CP866 byte from 0x80 to 0xFF.
inline constexpr std::array<char32_t, 128> kCp866High = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// The CP866 byte of a code point, or nothing when the code page has none.
constexpr std::optional<unsigned char> Cp866ByteOf(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  for (std::size_t i = 0; i < kCp866High.size(); ++i) {
    if (kCp866High[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// Decodes the UTF-8 character at s[i] and steps i past it. False for a
// malformed or overlong form: two spellings must not name one file.
constexpr bool NextUtf8(std::string_view s, std::size_t& i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  if (b < 0x80) {
    cp = b;
    len = 1;
  } else if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F;
    len = 2;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F;
    len = 3;
  } else if ((b & 0xF8) == 0xF0) {
    cp = b & 0x07;
    len = 4;
  } else {
    return false;
  }
  if (i + len > s.size()) return false;
  for (std::size_t k = 1; k < len; ++k) {
    const auto cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (cb & 0x3F);
  }
  if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) {
    return false;
  }
  // Surrogates and code points past Unicode's end name no character.
  if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) return false;
  i += len;
  return true;
}

// True when every character is a shortest-form UTF-8 sequence.
constexpr bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    if (!NextUtf8(s, i, cp)) return false;
  }
  return true;
}

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// Every CP866 text has a UTF-8 form.
std::string Cp866ToUtf8(std::string_view cp866);
// The same form appended to out, which needs no string of its own.
void AppendCp866AsUtf8(std::string& out, std::string_view cp866);

// The CP866 form of a UTF-8 text; nothing when the text is not valid UTF-8
// or holds a character the code page lacks.
std::optional<std::string> Utf8ToCp866(std::string_view utf8);

}  // namespace kalvrex::common
