#pragma once
// The headers of an ARJ archive, read so that the kit can hand Debian's arj
// exactly the members it means: one for extraction, all but the replaced
// ones for adding.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/host_file.h"

namespace kalvrex::kit {

struct ArjMember {
  std::uint64_t offset = 0;
  std::uint64_t total_size = 0;  // headers and data
  unsigned file_type = 0;        // 0 binary, 1 text, 3 directory, ...
  unsigned method = 0;
  std::uint32_t original_size = 0;
  std::uint32_t crc = 0;
  std::string name;  // as stored ('/' or '\' between directories)
};

struct ArjArchive {
  std::uint64_t main_size = 0;  // the main header with its extensions
  std::vector<ArjMember> members;
};

// Fails when the file is not an ARJ archive or a header is damaged or cut;
// with stop_at_damage, a damaged member just ends the list.
ArjArchive ReadArjArchive(const FileHandle& file, bool stop_at_damage = false);

bool IsArjFile(const ArjMember& member);

// Writes an archive of the main header and the chosen members of `file`.
void WriteArjSubset(const FileHandle& file, const ArjArchive& archive,
                    const std::vector<const ArjMember*>& members, const FileHandle& out);

}  // namespace kalvrex::kit
