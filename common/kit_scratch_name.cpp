/*
 * Builds and recognises scratch names from the same two constants, so that making and cleaning up
 * agree.
 */
#include "common/kit_scratch_name.h"

namespace kalvrex::common {

namespace {

constexpr std::string_view kMark = ".kit-";
constexpr std::string_view kFilled = "XXXXXX";

// What glibc's mkstemp and mkdtemp put in place of the X's.
bool IsFilledIn(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string KitScratchTemplate(std::string_view stem) {
  std::string name = ".";
  name += stem;
  name += kMark;
  name += kFilled;
  return name;
}

bool IsKitScratchName(std::string_view name) {
  constexpr std::size_t kTail = kMark.size() + kFilled.size();
  // The tail is 5 + 6 = 11 characters, so the shortest match has 13, as in ".a.kit-Ab12Cd".
  if (name.size() < 1 + 1 + kTail || name.front() != '.') return false;
  // Cut from the end, so a stem that itself contains ".kit-" still matches.
  const std::string_view tail = name.substr(name.size() - kTail);
  if (!tail.starts_with(kMark)) return false;
  for (const char c : tail.substr(kMark.size())) {
    if (!IsFilledIn(c)) return false;
  }
  return true;
}

}  // namespace kalvrex::common
