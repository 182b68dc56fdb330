#pragma once
// The ha commands: "e" takes named stored members out; "a" adds files to an
// HA archive or makes one, with the stored method.
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/dir_lookup.h"

namespace kalvrex::kit {

// A member compressed with HA's own methods (ASC, HSC) is refused clearly.
void ExtractFromHaArchive(DirLookup& lookup, std::string_view archive,
                          const std::vector<std::string>& names);

// A member of the same name at the top level (any letter case) is replaced.
void AddToHaArchive(DirLookup& lookup, std::string_view archive,
                    const std::vector<std::string>& names);

}  // namespace kalvrex::kit
