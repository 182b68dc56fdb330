#pragma once
// The shared string operations, in place on bounded texts.
#include "base/bounded_text.h"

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
  std::string s = text.str();
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  text = Text<N>(s);
}

}  // namespace kalvrex
