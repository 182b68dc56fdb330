#pragma once
// The lha commands: "e" takes named members out (libarchive or lhasa, lh0 to
// lh7 and the older methods); "a" adds files to an LZH archive or makes one.
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/dir_lookup.h"

namespace kalvrex::kit {

void ExtractFromLzhArchive(DirLookup& lookup, std::string_view archive,
                           const std::vector<std::string>& names, bool overwrite);

// A member of the same name at the top level (any letter case) is replaced.
void AddToLzhArchive(DirLookup& lookup, std::string_view archive,
                     const std::vector<std::string>& names);

}  // namespace kalvrex::kit
