#include "kit/zip/zip_directory.h"

#include <sys/stat.h>

#include <algorithm>

#include "kit/base/byte_order.h"
#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEnd64LocatorSize = 20;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kEntrySize = 46;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr unsigned kUnixHost = 3;
constexpr unsigned kDosDirectoryAttribute = 0x10;

struct DirectoryPlace {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t count = 0;
  std::uint64_t end_at = 0;  // where the end record (ZIP64's, if any) begins
};

// What this reader calls an archive whose headers do not hold.
constexpr std::string_view kDamaged = "not a ZIP archive, or damaged";

// The end record is the last one whose comment reaches the end of the file.
DirectoryPlace FindDirectory(const FileHandle& file) {
  const std::uint64_t file_size = FileSize(file);
  if (file_size < kEndSize) FailDamaged(file.name(), kDamaged, "too short");
  const std::uint64_t tail_start =
      file_size - std::min<std::uint64_t>(file_size, kEndSize + kMaxComment);
  const std::string tail =
      ReadAt(file, tail_start, static_cast<std::size_t>(file_size - tail_start));
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (Le32(tail, at) != kEndSignature) continue;
    if (at + kEndSize + Le16(tail, at + 20) != tail.size()) continue;
    if (Le16(tail, at + 4) != 0 || Le16(tail, at + 6) != 0) {
      Fail(file.name() + ": a multi-volume archive; refused");
    }
    const std::uint64_t end_at = tail_start + at;
    DirectoryPlace place{Le32(tail, at + 16), Le32(tail, at + 12), Le16(tail, at + 10), end_at};
    const bool wide =
        place.count == 0xFFFF || place.size == 0xFFFFFFFF || place.offset == 0xFFFFFFFF;
    if (!wide || end_at < kEnd64LocatorSize + kEnd64Size) return place;
    const std::uint64_t locator_at = end_at - kEnd64LocatorSize;
    const std::string locator = ReadAt(file, locator_at, kEnd64LocatorSize);
    if (Le32(locator, 0) != kEnd64LocatorSignature) return place;
    // Bytes put in front of the archive move the record from where it is
    // said to be; it then stands right before the locator.
    std::uint64_t end64_at = Le64(locator, 8);
    std::string end64 = ReadAt(file, end64_at, kEnd64Size);
    if (end64.size() != kEnd64Size || Le32(end64, 0) != kEnd64Signature) {
      end64_at = locator_at - kEnd64Size;
      end64 = ReadAt(file, end64_at, kEnd64Size);
    }
    if (Le32(end64, 0) != kEnd64Signature) FailDamaged(file.name(), kDamaged, "ZIP64 end record");
    if (Le32(end64, 16) != 0 || Le32(end64, 20) != 0) {
      Fail(file.name() + ": a multi-volume archive; refused");
    }
    return {Le64(end64, 48), Le64(end64, 40), Le64(end64, 32), end64_at};
  }
  FailDamaged(file.name(), kDamaged, "no end record");
}

// Sizes that do not fit 32 bits sit in the ZIP64 extra field, in this
// order, each only when its 32-bit field holds all ones.
void ReadZip64Sizes(std::string_view extra, ZipEntry& entry, std::uint32_t size32,
                    std::uint32_t packed32) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint16_t id = Le16(extra, at);
    const std::size_t length = Le16(extra, at + 2);
    if (at + 4 + length > extra.size()) return;
    if (id == kZip64Extra) {
      std::string_view field = extra.substr(at + 4, length);
      std::size_t next = 0;
      if (size32 == 0xFFFFFFFF && next + 8 <= field.size()) {
        entry.size = Le64(field, next);
        next += 8;
      }
      if (packed32 == 0xFFFFFFFF && next + 8 <= field.size()) entry.packed_size = Le64(field, next);
      return;
    }
    at += 4 + length;
  }
}

ZipEntryType TypeOf(unsigned made_by, std::uint32_t external, const std::string& name) {
  if (!name.empty() && (name.back() == '/' || name.back() == '\\')) return ZipEntryType::kDirectory;
  if ((made_by >> 8) == kUnixHost) {
    const std::uint32_t mode = external >> 16;
    if (S_ISDIR(mode)) return ZipEntryType::kDirectory;
    if (S_ISLNK(mode)) return ZipEntryType::kLink;
    // No type bits at all: some tools store only the permissions.
    if ((mode & S_IFMT) != 0 && !S_ISREG(mode)) return ZipEntryType::kSpecial;
  }
  if (external & kDosDirectoryAttribute) return ZipEntryType::kDirectory;
  return ZipEntryType::kFile;
}

// An archive with bytes put in front (a self-extracting program) whose
// offsets were not moved: the directory still ends where the end record
// begins, as unzip assumes too.
bool DirectoryAt(const FileHandle& file, std::uint64_t offset) {
  return ReadAt(file, offset, 4) == std::string_view("PK\x01\x02", 4);
}

}  // namespace

std::vector<ZipEntry> ReadZipDirectory(const FileHandle& file) {
  DirectoryPlace place = FindDirectory(file);
  const std::uint64_t file_size = FileSize(file);
  if (place.count > 0 && !DirectoryAt(file, place.offset) && place.size <= place.end_at &&
      DirectoryAt(file, place.end_at - place.size)) {
    place.offset = place.end_at - place.size;
  }
  if (place.offset > file_size || place.size > file_size - place.offset ||
      place.count > place.size / kEntrySize) {
    FailDamaged(file.name(), kDamaged, "central directory out of place");
  }
  const std::string directory = ReadAt(file, place.offset, static_cast<std::size_t>(place.size));
  std::vector<ZipEntry> entries;
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < place.count; ++i) {
    if (at + kEntrySize > directory.size() || Le32(directory, at) != kEntrySignature) {
      FailDamaged(file.name(), kDamaged, "central directory entry");
    }
    const std::size_t name_length = Le16(directory, at + 28);
    const std::size_t extra_length = Le16(directory, at + 30);
    const std::size_t comment_length = Le16(directory, at + 32);
    const std::size_t next = at + kEntrySize + name_length + extra_length + comment_length;
    if (next > directory.size()) FailDamaged(file.name(), kDamaged, "central directory entry");
    ZipEntry entry;
    entry.name = directory.substr(at + kEntrySize, name_length);
    entry.encrypted = (Le16(directory, at + 8) & 1) != 0;
    entry.method = Le16(directory, at + 10);
    entry.crc = Le32(directory, at + 16);
    const std::uint32_t packed32 = Le32(directory, at + 20);
    const std::uint32_t size32 = Le32(directory, at + 24);
    entry.packed_size = packed32;
    entry.size = size32;
    ReadZip64Sizes(std::string_view(directory).substr(at + kEntrySize + name_length, extra_length),
                   entry, size32, packed32);
    entry.type = TypeOf(Le16(directory, at + 4), Le32(directory, at + 38), entry.name);
    entries.push_back(std::move(entry));
    at = next;
  }
  return entries;
}

}  // namespace kalvrex::kit
