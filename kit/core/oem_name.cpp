#include "core/oem_name.h"

#include <iconv.h>

#include <cerrno>

namespace kalvrex::kit {

namespace {

// One conversion through iconv; nothing when a character cannot be converted.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view text) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 8, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  std::size_t rc = ::iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  ::iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

// Decodes one UTF-8 sequence at text[at]; advances at. U+FFFD when invalid.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  unsigned char lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || at + static_cast<std::size_t>(extra) > text.size()) return 0xFFFD;
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at]);
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    cp = cp << 6 | (next & 0x3F);
    ++at;
  }
  return cp > 0x10FFFF ? 0xFFFD : cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::optional<std::string> Utf8ToOem(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return Convert("CP866", "UTF-8", utf8);
}

std::string OemToUtf8(std::string_view oem) {
  if (IsAscii(oem)) return std::string(oem);
  return Convert("UTF-8", "CP866", oem).value_or(std::string(oem));
}

std::string OemNameFor(std::string_view utf8) {
  if (auto whole = Utf8ToOem(utf8)) return *whole;
  std::string oem;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t start = at;
    NextCodePoint(utf8, at);
    oem += Utf8ToOem(utf8.substr(start, at - start)).value_or("_");
  }
  return oem;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t start = at;
    char32_t cp = NextCodePoint(text, at);
    if (cp == 0xFFFD && text.substr(start, at - start) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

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
    bool high = cp >= 0xD800 && cp < 0xDC00;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace kalvrex::kit
