/*
 * Reads the list of members out of an HA archive and writes the bytes of new stored ones. Reading
 * starts at offset 4, behind the mark and the count, and each member's total_size leads to the
 * next header, so a member is checked against the file size before the walk goes on. Writing needs
 * the start from HaArchiveStart first, then one AppendHaMember for each new member it counts.
 */
#include "kit/ha/ha_archive.h"

#include "kit/base/byte_order.h"
#include "kit/base/checksum.h"
#include "kit/base/kit_failure.h"
#include "kit/names/oem_name.h"

namespace kalvrex::kit {

namespace {

constexpr unsigned kVersion = 2;  // the version nibble HA 0.98 and 0.999 write
constexpr std::uint8_t kDeleted = 0xFF;
constexpr std::size_t kFixedHeader = 17;  // method, sizes, CRC, time
constexpr std::size_t kCrcAt = 9;
constexpr std::uint8_t kMsDosInfo = 1;  // machine-specific part: MS-DOS attributes

// What this reader calls an archive whose headers do not hold.
constexpr std::string_view kDamaged = "damaged HA archive";

// A NUL-terminated text from `at` within the first bytes of a header.
std::string_view CString(const FileHandle& file, std::string_view header, std::size_t& at) {
  std::size_t end = header.find('\0', at);
  if (end == std::string_view::npos) FailDamaged(file.name(), kDamaged, "name not terminated");
  std::string_view text = header.substr(at, end - at);
  at = end + 1;
  return text;
}

HaMember ReadMemberAt(const FileHandle& file, std::uint64_t at, std::uint64_t file_size) {
  // Path and name hold at most a few hundred bytes; 4 KiB covers any header.
  std::string header = ReadAt(file, at, 4096);
  // The 3 is the shortest possible rest: two NULs for an empty path and name, and the length byte
  // of the machine-specific part.
  if (header.size() < kFixedHeader + 3) FailDamaged(file.name(), kDamaged, "cut short");
  HaMember member;
  member.offset = at;
  unsigned kind = Byte(header, 0);
  member.method = kind & 0x0F;
  // 0xFF has 15 in its version nibble, so a deleted member must be let past this check; the rest
  // of its header is still read, since its size leads to the next one.
  if (kind != kDeleted && (kind >> 4) != kVersion)
    FailDamaged(file.name(), kDamaged, "unknown version");
  member.packed_size = Le32(header, 1);
  member.original_size = Le32(header, 5);
  member.crc = Le32(header, kCrcAt);
  std::size_t pos = kFixedHeader;
  std::string path = OemToUtf8(CString(file, header, pos));
  std::string name = OemToUtf8(CString(file, header, pos));
  if (pos >= header.size()) FailDamaged(file.name(), kDamaged, "cut short");
  pos += 1 + static_cast<std::size_t>(Byte(header, pos));
  for (char& c : path) c = c == '\xFF' ? '/' : c;
  if (!path.empty() && path.back() != '/') path += '/';
  member.name = path + name;
  member.header_size = pos;
  member.total_size = pos + member.packed_size;
  if (at + member.total_size > file_size) FailDamaged(file.name(), kDamaged, "cut short");
  // The mask above turned 0xFF into 15, which is also kSpecial, so the full mark is put back for
  // ReadHaMembers to tell the two apart.
  if (kind == kDeleted) member.method = kDeleted;
  return member;
}

}  // namespace

std::vector<HaMember> ReadHaMembers(const FileHandle& file, bool stop_at_damage) {
  std::string start = ReadAt(file, 0, 4);
  if (start.size() < 4 || !start.starts_with("HA")) Fail(file.name() + ": not an HA archive");
  std::size_t count = Le16(start, 2);
  std::uint64_t file_size = FileSize(file);
  std::vector<HaMember> members;
  std::uint64_t at = 4;
  // Deleted members move the offset on without counting towards the total, so only live ones bring
  // the loop to its end.
  while (members.size() < count) {
    HaMember member;
    try {
      if (at >= file_size) FailDamaged(file.name(), kDamaged, "fewer members than its count");
      member = ReadMemberAt(file, at, file_size);
    } catch (const KitFailure&) {
      if (!stop_at_damage) throw;
      break;
    }
    at += member.total_size;
    if (member.method != kDeleted) members.push_back(std::move(member));
  }
  return members;
}

std::string HaArchiveStart(std::size_t count) {
  if (count > 0xFFFF) Fail("too many members for an HA archive");
  std::string start = "HA";
  PutLe16(start, static_cast<unsigned>(count));
  return start;
}

void AppendHaMember(const FileHandle& out, const SourceFile& source) {
  if (source.size > 0xFFFFFFFFu) Fail(source.name + ": too large for an HA archive");
  std::string header;
  PutByte(header, kVersion << 4 | static_cast<unsigned>(HaMethod::kStored));
  PutLe32(header, static_cast<std::uint32_t>(source.size));
  PutLe32(header, static_cast<std::uint32_t>(source.size));
  PutLe32(header, 0);  // the CRC-32, known after the data
  PutLe32(header, static_cast<std::uint32_t>(source.mtime));
  header.push_back('\0');  // no path: the current directory
  header += OemNameFor(source.name);
  header.push_back('\0');
  // Two bytes follow: the machine type and the attributes.
  PutByte(header, 2);
  PutByte(header, kMsDosInfo);
  PutByte(header, DosAttributes(source));
  // Taken before the header goes out, because the CRC is known only once the data has been copied.
  // The header is then written again in full at this offset with pwrite, which leaves the write
  // position behind the data for the next member.
  std::uint64_t header_at = Position(out);
  WriteAll(out, header);
  SetLe32(header, kCrcAt, AppendFileCrc32(source, out));
  WriteAllAt(out, header_at, header);
}

bool IsHaFile(const HaMember& member) {
  return member.method == static_cast<unsigned>(HaMethod::kStored) ||
         member.method == static_cast<unsigned>(HaMethod::kAsc) ||
         member.method == static_cast<unsigned>(HaMethod::kHsc);
}

}  // namespace kalvrex::kit
