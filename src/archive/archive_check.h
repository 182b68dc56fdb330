#pragma once
// Does a RAR archive really hold a file? Read back with libarchive before a
// received file is deleted, so nothing is lost when the archiver failed.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/file_system.h"

namespace kalvrex {

// True when the archive (DOS name, current directory) holds a top-level
// member of the file's name (case-blind) with the same size and bytes.
bool ArchiveHoldsFile(std::string_view archive_name, std::string_view file_name);

// A file's size and CRC-32: enough to know it again inside its archive once
// the plain file is gone (a run killed after the erase).
struct FileSum {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  void Add(std::string_view bytes);
};
// open_file: the file already open for reading (the walk's lease on it),
// read from its start; without it the file is opened by name.
std::optional<FileSum> SumOfFile(std::string_view file_name,
                                 platform::FileHandle open_file = platform::kNoFile);
// True when the archive holds a top-level member of the file's name
// (case-blind) with that size and CRC.
bool ArchiveHoldsSum(std::string_view archive_name, std::string_view file_name, const FileSum& sum);

}  // namespace kalvrex
