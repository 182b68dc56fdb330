#pragma once
// The arj commands, over Debian's arj: "x" takes named members out, matched
// without regard to case as DOS arj matches them (Debian's arj does not);
// "a" adds files, replacing members of those names in any letter case.
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/dir_lookup.h"

namespace kalvrex::kit {

void ExtractFromArjArchive(DirLookup& lookup, std::string_view archive,
                           const std::vector<std::string>& names, bool overwrite);

void AddToArjArchive(DirLookup& lookup, std::string_view archive,
                     const std::vector<std::string>& names);

}  // namespace kalvrex::kit
