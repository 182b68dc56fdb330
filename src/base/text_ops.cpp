/*
 * Prepares directory prefixes for a file name to follow.
 */
#include "base/text_ops.h"

namespace kalvrex {

void AddBackslash(Text<100>& path) {
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
}

Text<255> ProgramDir(std::string_view path) {
  // The cut keeps the separator: "C:A.EXE" gives "C:".
  const auto last = path.find_last_of("\\/:");
  if (last == std::string_view::npos) return Text<255>();
  return Text<255>(path.substr(0, last + 1));
}

}  // namespace kalvrex
