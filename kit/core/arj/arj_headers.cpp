/*
 * Parses ARJ headers and writes reduced archives from them. ReadArjArchive takes the main header
 * at offset 0, then walks from member to member by adding each one's total size, until an end mark
 * with a zero size. The offsets and sizes it collects let WriteArjSubset copy members byte for
 * byte without decoding them, so they hold only for the file they were read from.
 */
#include "kit/arj/arj_headers.h"

#include "kit/base/byte_order.h"
#include "kit/base/checksum.h"
#include "kit/base/kit_failure.h"
#include "kit/names/oem_name.h"

namespace kalvrex::kit {

namespace {

constexpr std::string_view kHeaderId{"\x60\xEA", 2};
constexpr std::size_t kMaxBasicHeader = 2600;
constexpr unsigned kMainFileType = 2;

// What this reader calls an archive whose headers do not hold.
constexpr std::string_view kDamaged = "damaged ARJ archive";

struct ArjHeader {
  std::string basic;       // from first_hdr_size to the comment's NUL
  std::uint64_t size = 0;  // id, size, basic, CRC and the extended headers
};

// One header at `at`; an empty basic part is the end of the archive.
ArjHeader ReadHeaderAt(const FileHandle& file, std::uint64_t at) {
  std::string head = ReadAt(file, at, 4);
  if (head.size() < 4) FailDamaged(file.name(), kDamaged, "cut short");
  if (!head.starts_with(kHeaderId)) FailDamaged(file.name(), kDamaged, "no header mark");
  ArjHeader header;
  std::size_t basic_size = Le16(head, 2);
  header.size = 4;
  // The end mark has no CRC and no extended headers, so its size stays at 4.
  if (basic_size == 0) return header;
  if (basic_size > kMaxBasicHeader) FailDamaged(file.name(), kDamaged, "header too large");
  std::string basic = ReadAt(file, at + 4, basic_size + 4);
  if (basic.size() < basic_size + 4) FailDamaged(file.name(), kDamaged, "cut short");
  if (Crc32(0, std::string_view(basic).substr(0, basic_size)) != Le32(basic, basic_size)) {
    FailDamaged(file.name(), kDamaged, "header CRC");
  }
  header.basic = basic.substr(0, basic_size);
  header.size += basic_size + 4;
  for (;;) {  // extended headers: size, bytes, CRC; a zero size ends them
    // Extended headers are only measured here. A basic part of 50 bytes gives 4 + 54 = 58; one
    // extended header of 10 bytes adds 2 + 10 + 4, and the closing zero adds 2, so the data starts
    // 76 bytes after `at`.
    std::string ext = ReadAt(file, at + header.size, 2);
    if (ext.size() < 2) FailDamaged(file.name(), kDamaged, "cut short");
    std::size_t ext_size = Le16(ext, 0);
    header.size += 2;
    if (ext_size == 0) break;
    header.size += ext_size + 4;
  }
  return header;
}

ArjMember MemberFrom(const FileHandle& file, const ArjHeader& header, std::uint64_t at) {
  const std::string& b = header.basic;
  std::size_t first_size = Byte(b, 0);
  // The fixed fields read below end at byte 24, so a minimum of 30 keeps them in range; the upper
  // bound keeps the name's start inside the basic part.
  if (first_size < 30 || first_size >= b.size())
    FailDamaged(file.name(), kDamaged, "file header too short");
  ArjMember member;
  member.offset = at;
  member.method = Byte(b, 5);
  member.file_type = Byte(b, 6);
  std::uint32_t packed = Le32(b, 12);
  member.original_size = Le32(b, 16);
  member.crc = Le32(b, 20);
  std::size_t name_end = b.find('\0', first_size);
  if (name_end == std::string::npos) FailDamaged(file.name(), kDamaged, "name not terminated");
  member.name = b.substr(first_size, name_end - first_size);
  // Archives made on DOS, OS/2 or Windows hold OEM names; others the host's.
  unsigned host = Byte(b, 3);
  if (host == 0 || host == 5 || host == 10 || host == 11) member.name = OemToUtf8(member.name);
  // The sum is made in 64 bits, so a packed size near 4 GiB does not wrap.
  member.total_size = header.size + packed;
  return member;
}

}  // namespace

ArjArchive ReadArjArchive(const FileHandle& file, bool stop_at_damage) {
  std::uint64_t file_size = FileSize(file);
  ArjHeader main;
  // Any KitFailure from the main header, even a bad CRC, is reported as not being an ARJ archive,
  // whatever stop_at_damage says.
  try {
    main = ReadHeaderAt(file, 0);
  } catch (const KitFailure&) {
    Fail(file.name() + ": not an ARJ archive");
  }
  if (main.basic.size() < 8 || Byte(main.basic, 6) != kMainFileType) {
    Fail(file.name() + ": not an ARJ archive");
  }
  ArjArchive archive;
  archive.main_size = main.size;
  std::uint64_t at = main.size;
  for (;;) {
    try {
      ArjHeader header = ReadHeaderAt(file, at);
      if (header.basic.empty()) break;
      ArjMember member = MemberFrom(file, header, at);
      // Checked before the member is stored, so each listed range lies inside the file when
      // WriteArjSubset copies it.
      if (at + member.total_size > file_size) FailDamaged(file.name(), kDamaged, "cut short");
      at += member.total_size;
      archive.members.push_back(std::move(member));
    } catch (const KitFailure&) {
      if (!stop_at_damage) throw;
      break;
    }
  }
  return archive;
}

bool IsArjFile(const ArjMember& member) { return member.file_type <= 1; }

void WriteArjSubset(const FileHandle& file, const ArjArchive& archive,
                    const std::vector<const ArjMember*>& members, const FileHandle& out) {
  CopyRange(file, 0, archive.main_size, out);
  for (const ArjMember* member : members) CopyRange(file, member->offset, member->total_size, out);
  // An id with a zero size is what ReadHeaderAt takes as the end, so a subset without members is
  // complete too.
  WriteAll(out, std::string(kHeaderId) + std::string(2, '\0'));
}

}  // namespace kalvrex::kit
