// The central directory of a ZIP archive that came from the network, which
// the kit reads to check what unzip wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "kit/base/byte_order.h"
#include "kit/base/kit_failure.h"
#include "kit/zip/zip_directory.h"
#include "memory_file.h"

using namespace kalvrex;

namespace {

constexpr std::string_view kEntrySignature("PK\x01\x02", 4);
constexpr std::size_t kEntrySize = 46;
constexpr std::uint32_t kWide = 0xFFFFFFFF;

// Whether the directory record at `at` is the one `entry` was read from: its
// name, method and CRC, and each size as stored unless stored as "see ZIP64".
bool ReadFrom(std::string_view input, std::size_t at, const kit::ZipEntry& entry) {
  if (at + kEntrySize + entry.name.size() > input.size()) return false;
  if (input.substr(at, 4) != kEntrySignature) return false;
  if (kit::Le16(input, at + 28) != entry.name.size()) return false;
  if (input.substr(at + kEntrySize, entry.name.size()) != entry.name) return false;
  const std::uint32_t packed32 = kit::Le32(input, at + 20);
  const std::uint32_t size32 = kit::Le32(input, at + 24);
  return kit::Le16(input, at + 10) == entry.method && kit::Le32(input, at + 16) == entry.crc &&
         (packed32 == kWide || packed32 == entry.packed_size) &&
         (size32 == kWide || size32 == entry.size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kit::FileHandle file = fuzzing::MemoryFile(data, size);
  std::vector<kit::ZipEntry> entries;
  try {
    entries = kit::ReadZipDirectory(file);
  } catch (const kit::KitFailure&) {
    return 0;  // refused as not ZIP, damaged or multi-volume
  }
  // Every entry comes from a directory record that lies inside the input,
  // each after the one before: nothing is made up or read out of order.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t next = 0;
  for (const kit::ZipEntry& entry : entries) {
    std::size_t at = input.find(kEntrySignature, next);
    while (at != std::string_view::npos && !ReadFrom(input, at, entry)) {
      at = input.find(kEntrySignature, at + 1);
    }
    if (at == std::string_view::npos) std::abort();
    next = at + kEntrySize + entry.name.size();
    // A name that ends in a slash is a directory whatever its attributes say.
    if (!entry.name.empty() && entry.name.back() == '/' &&
        entry.type != kit::ZipEntryType::kDirectory) {
      std::abort();
    }
  }
  return 0;
}
