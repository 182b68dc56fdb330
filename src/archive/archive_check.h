#pragma once
// Does a RAR archive really hold a file? Read back with libarchive before a
// received file is deleted, so nothing is lost when the archiver failed.
#include <string_view>

namespace kalvrex {

// True when the archive (DOS name, current directory) holds a top-level
// member of the file's name (case-blind) with the same size and bytes.
bool ArchiveHoldsFile(std::string_view archive_name, std::string_view file_name);

}  // namespace kalvrex
