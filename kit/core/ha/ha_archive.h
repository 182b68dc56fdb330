#pragma once
// The HA archive format (HA 0.98/0.999): "HA", a member count, then each
// member's header and data. No host tool reads it, so the kit has its own
// reader and writer, for the stored method (CPY).
#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/host_file.h"
#include "kit/io/source_files.h"

namespace kalvrex::kit {

enum class HaMethod : std::uint8_t {
  kStored = 0,
  kAsc = 1,
  kHsc = 2,
  kDirectory = 14,
  kSpecial = 15
};

struct HaMember {
  std::uint64_t offset = 0;
  std::uint64_t header_size = 0;
  std::uint64_t total_size = 0;
  unsigned method = 0;
  std::uint32_t packed_size = 0;
  std::uint32_t original_size = 0;
  std::uint32_t crc = 0;
  std::string name;  // path and name joined with '/'
};

// The live members (deleted ones, marked 0xFF, are skipped). Fails when the
// file is not an HA archive or a header is damaged or cut; with
// stop_at_damage, a damaged member after the first just ends the list.
std::vector<HaMember> ReadHaMembers(const FileHandle& file, bool stop_at_damage = false);

// The archive header for a given number of members.
std::string HaArchiveStart(std::size_t count);

// Appends one stored member at the end of out, its CRC-32 set afterwards.
void AppendHaMember(const FileHandle& out, const SourceFile& source);

bool IsHaFile(const HaMember& member);

}  // namespace kalvrex::kit
