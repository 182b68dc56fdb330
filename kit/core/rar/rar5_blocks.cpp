#include "kit/rar/rar5_blocks.h"

#include <optional>

#include "kit/base/byte_order.h"
#include "kit/base/checksum.h"
#include "kit/base/kit_failure.h"
#include "kit/rar/rar5_format.h"
#include "kit/rar/rar_format.h"

namespace kalvrex::kit {

namespace {

using namespace rar5;

// What this reader calls an archive whose headers do not hold.
constexpr std::string_view kDamaged = "damaged RAR 5 archive";

std::uint64_t Need(const FileHandle& file, std::optional<std::uint64_t> value) {
  if (!value) FailDamaged(file.name(), kDamaged, "header fields");
  return *value;
}

// One header read and checked: its bytes after the CRC and size, and where
// its own fields end and its extra area begins.
struct RawHeader {
  std::string bytes;   // from the header type on
  std::size_t at = 0;  // the next field to read
  std::size_t fields_end = 0;
  std::uint64_t header_total = 0;  // CRC, size and bytes
  std::uint64_t data_size = 0;
};

RawHeader ReadRawHeader(const FileHandle& file, std::uint64_t at, std::uint64_t file_size,
                        Rar5Block& block) {
  std::string start = ReadAt(file, at, 4 + 3);
  std::size_t pos = 4;
  auto header_size = ReadVint(start, pos);
  if (!header_size || *header_size == 0 || *header_size > kMaxHeaderSize) {
    FailDamaged(file.name(), kDamaged, start.size() < 7 ? "cut short" : "header size");
  }
  RawHeader raw;
  raw.header_total = pos + *header_size;
  if (raw.header_total > file_size - at) FailDamaged(file.name(), kDamaged, "cut short");
  std::string whole = ReadAt(file, at, static_cast<std::size_t>(raw.header_total));
  if (Crc32(0, std::string_view(whole).substr(4)) != Le32(whole, 0)) {
    FailDamaged(file.name(), kDamaged, "header CRC");
  }
  raw.bytes = whole.substr(pos);
  block.offset = at;
  block.type = Need(file, ReadVint(raw.bytes, raw.at));
  block.flags = Need(file, ReadVint(raw.bytes, raw.at));
  std::uint64_t extra = (block.flags & kHasExtra) ? Need(file, ReadVint(raw.bytes, raw.at)) : 0;
  raw.data_size = (block.flags & kHasData) ? Need(file, ReadVint(raw.bytes, raw.at)) : 0;
  if (extra > raw.bytes.size() - raw.at) FailDamaged(file.name(), kDamaged, "extra area");
  raw.fields_end = raw.bytes.size() - static_cast<std::size_t>(extra);
  if (raw.data_size > file_size - at - raw.header_total)
    FailDamaged(file.name(), kDamaged, "cut short");
  block.total_size = raw.header_total + raw.data_size;
  return raw;
}

void ReadNamedFields(const FileHandle& file, RawHeader& raw, Rar5Block& block) {
  std::string_view fields = std::string_view(raw.bytes).substr(0, raw.fields_end);
  block.file_flags = Need(file, ReadVint(fields, raw.at));
  Need(file, ReadVint(fields, raw.at));  // unpacked size
  Need(file, ReadVint(fields, raw.at));  // attributes
  if (block.file_flags & kFileHasTime) raw.at += 4;
  if (block.file_flags & kFileHasCrc) raw.at += 4;
  if (raw.at > fields.size()) FailDamaged(file.name(), kDamaged, "header fields");
  Need(file, ReadVint(fields, raw.at));  // compression
  Need(file, ReadVint(fields, raw.at));  // host system
  std::uint64_t name_size = Need(file, ReadVint(fields, raw.at));
  if (name_size > fields.size() - raw.at) FailDamaged(file.name(), kDamaged, "name");
  block.name = std::string(fields.substr(raw.at, static_cast<std::size_t>(name_size)));
}

// The locator record names the offsets of the quick-open and recovery
// blocks; every other extra record is kept as it is.
void ReadMainExtra(const FileHandle& file, std::string_view extra, Rar5Archive& archive) {
  std::size_t at = 0;
  while (at < extra.size()) {
    std::size_t record_start = at;
    std::uint64_t size = Need(file, ReadVint(extra, at));
    if (size == 0 || size > extra.size() - at)
      FailDamaged(file.name(), kDamaged, "main header record");
    std::size_t record_end = at + static_cast<std::size_t>(size);
    std::string_view record = extra.substr(at, record_end - at);
    std::size_t field = 0;
    std::uint64_t type = Need(file, ReadVint(record, field));
    if (type != kLocatorRecord) {
      archive.main_extra_kept += extra.substr(record_start, record_end - record_start);
    } else {
      std::uint64_t flags = Need(file, ReadVint(record, field));
      for (std::uint64_t bit : {1u, 2u}) {
        if ((flags & bit) && Need(file, ReadVint(record, field)) != 0) {
          archive.locator_points = true;
        }
      }
    }
    at = record_end;
  }
}

void ReadMainHeader(const FileHandle& file, std::uint64_t file_size, Rar5Archive& archive) {
  Rar5Block main;
  RawHeader raw = ReadRawHeader(file, rar::kMarker5.size(), file_size, main);
  if (main.type == kEncryptionHeader) {
    archive.headers_encrypted = true;
    return;
  }
  if (main.type != kMainHeader) FailDamaged(file.name(), kDamaged, "no main header");
  std::string_view fields = std::string_view(raw.bytes).substr(0, raw.fields_end);
  archive.main_flags = Need(file, ReadVint(fields, raw.at));
  if (archive.main_flags & kVolumeNumber) Need(file, ReadVint(fields, raw.at));
  ReadMainExtra(file, std::string_view(raw.bytes).substr(raw.fields_end), archive);
  archive.main_header_flags = main.flags;
  archive.main_offset = main.offset;
  archive.main_size = main.total_size;
}

}  // namespace

Rar5Archive ReadRar5Blocks(const FileHandle& file) {
  std::string marker = ReadAt(file, 0, rar::kMarker5.size());
  if (marker != rar::kMarker5) Fail(file.name() + ": not a RAR 5 archive");
  std::uint64_t file_size = FileSize(file);
  Rar5Archive archive;
  ReadMainHeader(file, file_size, archive);
  if (archive.headers_encrypted) return archive;
  std::uint64_t at = archive.main_offset + archive.main_size;
  while (at < file_size) {
    Rar5Block block;
    RawHeader raw = ReadRawHeader(file, at, file_size, block);
    if (block.type == kEndHeader) break;
    if (block.type == kEncryptionHeader)
      FailDamaged(file.name(), kDamaged, "an encryption header inside");
    if (block.type == kFileHeader || block.type == kServiceHeader) {
      ReadNamedFields(file, raw, block);
    }
    archive.blocks.push_back(std::move(block));
    at += archive.blocks.back().total_size;
  }
  return archive;
}

bool IsRar5File(const Rar5Block& block) {
  return block.type == rar5::kFileHeader && !(block.file_flags & rar5::kFileIsDirectory);
}

}  // namespace kalvrex::kit
