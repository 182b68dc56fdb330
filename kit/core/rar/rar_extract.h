#pragma once
// The rar "x" command: named members taken out of RAR 2.9 to 5 archives
// through libarchive, compressed and solid ones included, or through unar
// where libarchive cannot decode them, and checked against the CRC and size
// in the archive's own header.
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/dir_lookup.h"

namespace kalvrex::kit {

void ExtractFromRarArchive(DirLookup& lookup, std::string_view archive,
                           const std::vector<std::string>& names, bool overwrite);

}  // namespace kalvrex::kit
