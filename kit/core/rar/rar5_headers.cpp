#include "kit/rar/rar5_headers.h"

#include <optional>

#include "kit/base/byte_order.h"
#include "kit/base/checksum.h"
#include "kit/rar/rar5_format.h"
#include "kit/rar/rar_format.h"

namespace kalvrex::kit {

namespace {

using namespace rar5;

std::optional<Rar5File> ReadFileFields(std::string_view header, std::size_t at) {
  Rar5File entry;
  auto flags = ReadVint(header, at);
  auto size = ReadVint(header, at);
  auto attributes = ReadVint(header, at);
  if (!flags || !size || !attributes) return std::nullopt;
  entry.is_directory = *flags & kFileIsDirectory;
  entry.size_known = !(*flags & kFileSizeUnknown);
  entry.size = *size;
  if (*flags & kFileHasTime) at += 4;
  if (*flags & kFileHasCrc) {
    if (at + 4 > header.size()) return std::nullopt;
    entry.has_crc = true;
    entry.crc = Le32(header, at);
    at += 4;
  }
  auto compression = ReadVint(header, at);
  auto host = ReadVint(header, at);
  auto name_size = ReadVint(header, at);
  if (!compression || !host || !name_size || at + *name_size > header.size()) return std::nullopt;
  entry.name = std::string(header.substr(at, *name_size));
  return entry;
}

}  // namespace

std::vector<Rar5File> ReadRar5Files(const FileHandle& file) {
  std::vector<Rar5File> files;
  std::uint64_t file_size = FileSize(file);
  std::uint64_t at = rar::kMarker5.size();
  while (at + 7 <= file_size) {
    std::string start = ReadAt(file, at, 4 + 3);
    std::size_t pos = 4;
    auto header_size = ReadVint(start, pos);
    if (!header_size || *header_size > (1u << 21)) break;
    std::string header = ReadAt(file, at + 4, pos - 4 + *header_size);
    if (header.size() < pos - 4 + *header_size || Crc32(0, header) != Le32(start, 0)) break;
    std::size_t field = pos - 4;
    auto type = ReadVint(header, field);
    auto flags = ReadVint(header, field);
    if (!type || !flags || *type == kEncryptionHeader || *type == kEndHeader) break;
    std::optional<std::uint64_t> extra = (*flags & kHasExtra) ? ReadVint(header, field) : 0;
    std::optional<std::uint64_t> data = (*flags & kHasData) ? ReadVint(header, field) : 0;
    if (!extra || !data) break;
    if (*type == kFileHeader) {
      auto entry = ReadFileFields(header, field);
      if (!entry) break;
      files.push_back(std::move(*entry));
    }
    at += 4 + header.size() + *data;
  }
  return files;
}

}  // namespace kalvrex::kit
