#pragma once
// The central directory of a ZIP archive, read by the kit itself: the size,
// CRC and type of every member, which the extraction checks against what
// unzip wrote (unzip exits 0 even when its own write failed).
#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/host_file.h"

namespace kalvrex::kit {

enum class ZipEntryType { kFile, kDirectory, kLink, kSpecial };

struct ZipEntry {
  std::string name;  // as stored (UTF-8 or the DOS code page)
  ZipEntryType type = ZipEntryType::kFile;
  bool encrypted = false;
  unsigned method = 0;
  std::uint32_t crc = 0;
  std::uint64_t packed_size = 0;
  std::uint64_t size = 0;
};

// The members in directory order. A damaged, cut or multi-volume archive
// fails.
std::vector<ZipEntry> ReadZipDirectory(const FileHandle& file);

}  // namespace kalvrex::kit
