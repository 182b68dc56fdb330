/*
 * Decides how much of a name to keep; padding does not count, so 8 letters and 12 blanks keep 12
 * characters.
 */
#include "text/described_name.h"

#include "text/text_ops.h"

namespace kalvrex {

bool IsLongName(std::string_view name) {
  return WithoutTrailingBlanks(name).size() > kDosNameLength;
}

DescribedName UsedName(std::string_view value) {
  if (IsLongName(value)) return DescribedName(WithoutTrailingBlanks(value));
  return DescribedName(value.substr(0, kDosNameLength));
}

}  // namespace kalvrex
