#pragma once
// The shared string operations on bounded texts and names.
#include <string_view>

#include "common/case_blind.h"
#include "text/bounded_text.h"

namespace kalvrex {

// Removes leading blanks (character 32 only; tabs stay).
template <std::size_t N>
void TrimLeft(Text<N>& text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] == ' ') ++n;
  text.Erase(0, n);
}

// Ends a path with a backslash; a final '/' counts as one on this host.
// Capacity 100: a text of 100 characters stays without. Empty gives "\".
void AddBackslash(Text<100>& path);

// Capitals for the Latin letters a to z only; Cyrillic stays as it is.
template <std::size_t N>
void UpperCase(Text<N>& text) {
  text = Text<N>(common::Capitals(text.view()));
}

// The name without the blanks a "File:" value is often padded with; DOS
// drops them from a name.
inline std::string_view WithoutTrailingBlanks(std::string_view name) {
  const std::size_t last = name.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : name.substr(0, last + 1);
}

}  // namespace kalvrex
