#pragma once
// "Текст"_cp: a UTF-8 literal in the source, CP866 bytes in the program,
// converted by the compiler. A character that CP866 lacks fails the build.
#include <array>
#include <cstddef>
#include <string_view>

#include "common/codepage.h"

namespace kalvrex {

namespace cp866_detail {

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

struct Converted {
  std::array<char, 512> bytes{};
  std::size_t size = 0;
};

// Throwing in a constant expression is how a bad character stops the build.
constexpr Converted Convert(std::string_view s) {
  Converted out;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    if (!common::NextUtf8(s, i, cp)) throw "malformed UTF-8 in a CP866 literal";
    const auto byte = common::Cp866ByteOf(cp);
    if (!byte) throw "character without a CP866 form";
    if (out.size >= out.bytes.size()) throw "CP866 literal too long";
    out.bytes[out.size++] = static_cast<char>(*byte);
  }
  return out;
}

template <Utf8Literal S>
inline constexpr Converted kConverted = Convert(std::string_view(S.bytes, sizeof(S.bytes) - 1));

}  // namespace cp866_detail

template <cp866_detail::Utf8Literal S>
constexpr std::string_view operator""_cp() {
  return std::string_view(cp866_detail::kConverted<S>.bytes.data(),
                          cp866_detail::kConverted<S>.size);
}

}  // namespace kalvrex
