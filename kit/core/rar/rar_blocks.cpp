/*
 * Walks a RAR 4.x archive from header to header and returns where its blocks lie, with the member
 * fields of file and sub-block headers. ReadRarBlocks checks the signature, then the main header,
 * then steps forward by each block's total_size until an end block or the end of the file.
 * ReadBlockAt serves the main header and the later blocks alike; it reads headers and skips over
 * packed data. Damage surfaces as a KitFailure, which the walk can turn into an early end of the
 * list.
 */
#include "kit/rar/rar_blocks.h"

#include "kit/base/byte_order.h"
#include "kit/base/checksum.h"
#include "kit/base/kit_failure.h"
#include "kit/names/oem_name.h"
#include "kit/rar/rar_format.h"

namespace kalvrex::kit {

namespace {

using namespace rar;

constexpr unsigned kMainComment = 0x0002;  // RAR 2.x comments inside headers
constexpr unsigned kFileComment = 0x0008;

// What this reader calls an archive whose headers do not hold.
constexpr std::string_view kDamaged = "damaged RAR archive";

// The first two bytes hold the CRC, so the sum starts at the type byte. The header must have at
// least two bytes; ReadBlockAt has already insisted on seven.
bool HeaderCrcHolds(std::string_view header) {
  return (Crc32(0, header.substr(2)) & 0xFFFF) == Le16(header, 0);
}

void ReadFileFields(const FileHandle& file, std::string_view header, RarBlock& block) {
  if (header.size() < kFileFixed) FailDamaged(file.name(), kDamaged, "file header too short");
  std::uint64_t packed = Le32(header, 7);
  block.unpacked_size = Le32(header, 11);
  std::size_t name_at = kFileFixed;
  // The high halves of both sizes sit between the fixed part and the name, so the name starts at
  // 40, not 32. A low half of 1 with a high half of 1 gives 4294967297 bytes.
  if (block.flags & kLarge) {
    if (header.size() < kFileFixed + 8) FailDamaged(file.name(), kDamaged, "file header too short");
    packed |= static_cast<std::uint64_t>(Le32(header, 32)) << 32;
    block.unpacked_size |= static_cast<std::uint64_t>(Le32(header, 36)) << 32;
    name_at += 8;
  }
  block.file_crc = Le32(header, 16);
  std::size_t name_size = Le16(header, 26);
  if (name_at + name_size > header.size())
    FailDamaged(file.name(), kDamaged, "name runs past its header");
  block.host_os = Byte(header, 15);
  block.unpack_version = Byte(header, 24);
  block.method = Byte(header, 25);
  std::string_view field = header.substr(name_at, name_size);
  block.oem_name = std::string(field.substr(0, field.find('\0')));
  block.name = DecodeRarName(field, block.flags, block.host_os);
  block.total_size = header.size() + packed;
}

// The offset must not lie past file_size, or the subtraction in the bounds check below would wrap.
// Both callers hold to this: the main header follows a marker that was read, and the walk stops at
// file_size.
RarBlock ReadBlockAt(const FileHandle& file, std::uint64_t at, std::uint64_t file_size) {
  std::string head = ReadAt(file, at, kBlockHead);
  if (head.size() < kBlockHead) FailDamaged(file.name(), kDamaged, "cut short");
  RarBlock block;
  block.offset = at;
  block.type = Byte(head, 2);
  block.flags = Le16(head, 3);
  block.header_size = Le16(head, 5);
  // A size of 0 would leave total_size at 0 and the walk on the same block for ever.
  if (block.header_size < kBlockHead) FailDamaged(file.name(), kDamaged, "header size below 7");
  std::string header = ReadAt(file, at, block.header_size);
  if (header.size() < block.header_size) FailDamaged(file.name(), kDamaged, "cut short");
  block.total_size = block.header_size;
  if (block.type == kFileHead || block.type == kNewSubHead) {
    ReadFileFields(file, header, block);
    bool old_comment = block.flags & kFileComment;
    if (!old_comment && !HeaderCrcHolds(header)) FailDamaged(file.name(), kDamaged, "header CRC");
  } else if ((block.flags & kLongBlock) && header.size() >= kBlockHead + 4) {
    block.total_size += Le32(header, 7);
  }
  // A packed size near 2^64 wraps the sum: the walk would stand still or go back.
  if (block.total_size < block.header_size || block.total_size > file_size - at) {
    FailDamaged(file.name(), kDamaged, "cut short");
  }
  return block;
}

void CheckSignature(const FileHandle& file) {
  std::string start = ReadAt(file, 0, kMarker5.size());
  if (start.starts_with(kMarker5)) {
    Fail(file.name() + ": a RAR 5 archive, not RAR 4.x");
  }
  if (start.starts_with(kMarker14)) Fail(file.name() + ": a RAR 1.x archive; not supported");
  if (!start.starts_with(kMarker)) Fail(file.name() + ": not a RAR archive");
}

void ReadMainHeader(const FileHandle& file, std::uint64_t file_size, RarArchive& archive) {
  RarBlock main = ReadBlockAt(file, kMarker.size(), file_size);
  if (main.type != kMainHead || main.header_size < kMainHeadSize) {
    FailDamaged(file.name(), kDamaged, "no main header");
  }
  // The header is read again because ReadBlockAt returns fields, not bytes, and checks the CRC of
  // file and sub-block headers only.
  std::string header = ReadAt(file, main.offset, main.header_size);
  if (!(main.flags & kMainComment) && !HeaderCrcHolds(header))
    FailDamaged(file.name(), kDamaged, "header CRC");
  archive.main_flags = main.flags;
  archive.main_offset = main.offset;
  archive.main_size = main.total_size;
}

}  // namespace

RarArchive ReadRarBlocks(const FileHandle& file, bool stop_at_damage) {
  CheckSignature(file);
  std::uint64_t file_size = FileSize(file);
  RarArchive archive;
  ReadMainHeader(file, file_size, archive);
  std::uint64_t at = archive.main_offset + archive.main_size;
  while (at < file_size) {
    RarBlock block;
    try {
      block = ReadBlockAt(file, at, file_size);
    } catch (const KitFailure&) {
      if (!stop_at_damage) throw;
      break;
    }
    if (block.type == kEndArcHead) break;
    archive.blocks.push_back(block);
    at += block.total_size;
  }
  // This is the offset of the end block, the end of the file, or the first damaged block when
  // stop_at_damage is set.
  archive.end_offset = at;
  return archive;
}

bool IsRarFile(const RarBlock& block) {
  // A directory has all three bits set: flags 0x80E0 mean a directory, 0x8060 a file.
  return block.type == rar::kFileHead && (block.flags & rar::kDirectoryBits) != rar::kDirectoryBits;
}

}  // namespace kalvrex::kit
