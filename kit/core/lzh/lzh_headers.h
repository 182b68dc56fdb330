#pragma once
// The members of an existing LZH archive, header levels 0 to 3, read so that
// the kit can take one out through lhasa or keep them when adding.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/host_file.h"

namespace kalvrex::kit {

struct LzhMember {
  std::uint64_t offset = 0;      // where its header begins
  std::uint64_t total_size = 0;  // header, extension headers and data
  std::string method;            // "-lh0-" ... "-lh7-", "-lhd-", ...
  std::uint64_t original_size = 0;
  std::uint16_t crc = 0;    // CRC-16 of the original bytes
  bool has_crc = true;      // the oldest level-0 headers carry none
  std::string name;         // directories joined with '/'
  bool is_link = false;     // a Unix symbolic link
  bool is_special = false;  // a Unix FIFO, device or socket
  int level = 0;
  char os = 'M';  // the system that made it: 'M' MS-DOS, 'U' Unix
};

// The members up to the end mark (a zero byte, or the end of the file).
// Fails when the file is not an LZH archive or a header is damaged or cut;
// with stop_at_damage, a damaged member after the first just ends the list.
std::vector<LzhMember> ReadLzhMembers(const FileHandle& file, bool stop_at_damage = false);

}  // namespace kalvrex::kit
