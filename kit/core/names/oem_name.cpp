#include "kit/names/oem_name.h"

#include "common/codepage.h"

namespace kalvrex::kit {

namespace {

// Decodes one UTF-8 character at text[at] and steps past it; U+FFFD and one
// byte for what is not a shortest-form sequence.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  char32_t cp = 0;
  if (common::NextUtf8(text, at, cp)) return cp;
  ++at;
  return 0xFFFD;
}

}  // namespace

std::optional<std::string> Utf8ToOem(std::string_view utf8) { return common::Utf8ToCp866(utf8); }

std::string OemToUtf8(std::string_view oem) { return common::Cp866ToUtf8(oem); }

std::string OemNameFor(std::string_view utf8) {
  if (auto whole = Utf8ToOem(utf8)) return *whole;
  std::string oem;
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, at);
    const auto byte = common::Cp866ByteOf(cp);
    oem += byte ? static_cast<char>(*byte) : '_';
  }
  return oem;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) { return common::IsValidUtf8(text); }

std::vector<char16_t> Utf8ToUtf16(std::string_view utf8) {
  std::vector<char16_t> units;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t cp = NextCodePoint(utf8, at);
    if (cp < 0x10000) {
      units.push_back(static_cast<char16_t>(cp));
    } else {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 | cp >> 10));
      units.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    }
  }
  return units;
}

std::string Utf16ToUtf8(const std::vector<char16_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    const bool high = cp >= 0xD800 && cp < 0xDC00;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00u);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    common::AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace kalvrex::kit
