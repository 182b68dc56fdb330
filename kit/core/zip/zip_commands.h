#pragma once
// The pkunzip and pkzip commands, over Info-ZIP's unzip and zip: members
// matched without regard to case, as PKZIP matches them, and each name
// handed over as one argument, never as a pattern.
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/dir_lookup.h"

namespace kalvrex::kit {

// Takes named members out without their paths (pkunzip -e).
void ExtractFromZipArchive(DirLookup& lookup, std::string_view archive,
                           const std::vector<std::string>& names, bool overwrite);

// Adds files (pkzip -a), replacing members of those names in any case.
void AddToZipArchive(DirLookup& lookup, std::string_view archive,
                     const std::vector<std::string>& names);

}  // namespace kalvrex::kit
