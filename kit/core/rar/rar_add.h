#pragma once
// The rar "a" command: a new RAR 4.x archive, or files added to an existing
// one (RAR 4.x or RAR 5), written beside it and renamed into place once synced.
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/dir_lookup.h"

namespace kalvrex::kit {

// keep_existing (-o-): a file whose name the archive already holds at its
// top level (any letter case) is left out, and the old member stays.
// Otherwise such members are replaced.
void AddToRarArchive(DirLookup& lookup, std::string_view archive,
                     const std::vector<std::string>& names, bool keep_existing);

}  // namespace kalvrex::kit
