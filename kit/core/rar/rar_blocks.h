#pragma once
// The blocks of an existing RAR 4.x archive, read so that the kit can add to
// it: where each lies, and for file headers the member they describe.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/host_file.h"

namespace kalvrex::kit {

struct RarBlock {
  std::uint8_t type = 0;
  unsigned flags = 0;
  std::uint64_t offset = 0;
  std::uint32_t header_size = 0;
  std::uint64_t total_size = 0;  // header and the data after it
  // File and sub-block headers only:
  std::string oem_name;  // as stored, up to the name's NUL
  std::string name;      // UTF-8, '\' kept as stored
  std::uint8_t host_os = 0;
  std::uint8_t unpack_version = 0;
  std::uint8_t method = 0;
  std::uint32_t file_crc = 0;  // CRC-32 of the unpacked bytes
  std::uint64_t unpacked_size = 0;
};

struct RarArchive {
  unsigned main_flags = 0;
  std::uint64_t main_offset = 0;  // where the main header begins
  std::uint64_t main_size = 0;
  std::vector<RarBlock> blocks;  // after the main header, up to the end block
  std::uint64_t end_offset = 0;  // where the end block begins (or the file ends)
};

// Fails with a clear message when the file is not a RAR 4.x archive (RAR 5,
// RAR 1.4, something else), or a header is damaged or cut short; with
// stop_at_damage, a damaged block after the main header just ends the list.
RarArchive ReadRarBlocks(const FileHandle& file, bool stop_at_damage = false);

// A file header that is not a directory's.
bool IsRarFile(const RarBlock& block);

// The UTF-8 name of a RAR 4 name field: the Unicode part when the header
// flags say there is one, else the OEM bytes read for the host they came from.
std::string DecodeRarName(std::string_view field, unsigned flags, std::uint8_t host_os);

}  // namespace kalvrex::kit
