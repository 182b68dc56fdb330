#pragma once
// The blocks of an existing RAR 5 archive, read so that the kit can add to
// it: where each lies, and for file and service headers the name they carry.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/host_file.h"

namespace kalvrex::kit {

struct Rar5Block {
  std::uint64_t type = 0;
  std::uint64_t flags = 0;  // the flags every header has
  std::uint64_t offset = 0;
  std::uint64_t total_size = 0;  // header and the data after it
  // File and service headers only:
  std::uint64_t file_flags = 0;
  std::string name;  // UTF-8, '/' between directories
};

struct Rar5Archive {
  bool headers_encrypted = false;  // nothing after the marker can be read
  std::uint64_t main_flags = 0;
  std::uint64_t main_header_flags = 0;
  std::uint64_t main_offset = 0;
  std::uint64_t main_size = 0;
  // The main header's extra records without the locator, and whether the
  // locator points at a quick-open or recovery block (offsets that change).
  std::string main_extra_kept;
  bool locator_points = false;
  std::vector<Rar5Block> blocks;  // after the main header, up to the end header
};

// Fails with a clear message when the file is not a RAR 5 archive or a
// header is damaged or cut short. A file that ends where a header would
// begin counts as ended.
Rar5Archive ReadRar5Blocks(const FileHandle& file);

// A file header that is not a directory's.
bool IsRar5File(const Rar5Block& block);

}  // namespace kalvrex::kit
