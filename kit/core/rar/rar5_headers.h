#pragma once
// The file headers of a RAR 5 archive, read for what libarchive does not
// check by itself: the CRC-32 and size of a member's unpacked bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/host_file.h"

namespace kalvrex::kit {

struct Rar5File {
  std::string name;  // UTF-8, as stored
  bool is_directory = false;
  bool has_crc = false;  // some archives keep a BLAKE2 hash instead
  std::uint32_t crc = 0;
  bool size_known = true;
  std::uint64_t size = 0;
};

// The file headers in order, up to the end header, an encrypted header
// block, or the first damaged or cut header.
std::vector<Rar5File> ReadRar5Files(const FileHandle& file);

}  // namespace kalvrex::kit
