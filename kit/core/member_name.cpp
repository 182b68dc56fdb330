/*
 * Matches stored member names with asked ones, for top-level names only: "docs/a.txt" never
 * matches "a.txt".
 */
#include "core/member_name.h"

namespace kalvrex::kit {

namespace {

// Folds A to Z alone, whatever the locale; other bytes, such as those of accented UTF-8 letters,
// must match exactly.
unsigned char FoldLatin(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

}  // namespace

bool SameNameCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldLatin(a[i]) != FoldLatin(b[i])) return false;
  }
  return true;
}

bool IsTopLevelName(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos;
}

bool IsAskedMember(std::string_view stored, std::string_view asked) {
  return IsTopLevelName(stored) && SameNameCaseBlind(stored, asked);
}

}  // namespace kalvrex::kit
