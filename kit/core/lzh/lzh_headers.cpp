#include "kit/lzh/lzh_headers.h"

#include <sys/stat.h>

#include "kit/base/byte_order.h"
#include "kit/base/checksum.h"
#include "kit/base/kit_failure.h"
#include "kit/names/oem_name.h"

namespace kalvrex::kit {

namespace {

constexpr std::uint8_t kExtCommon = 0x00;
constexpr std::uint8_t kExtFileName = 0x01;
constexpr std::uint8_t kExtDirName = 0x02;
constexpr std::uint8_t kExtUnixMode = 0x50;

// What this reader calls an archive whose headers do not hold.
constexpr std::string_view kDamaged = "damaged LZH archive";

bool LooksLikeMethod(std::string_view method) {
  return method.size() == 5 && method[0] == '-' && method[4] == '-' &&
         (method.substr(1, 2) == "lh" || method.substr(1, 2) == "lz" ||
          method.substr(1, 2) == "pm");
}

// LZH paths separate directories with 0xFF (levels 1 to 3) or '\' (level 0).
std::string HostPath(std::string_view stored) {
  std::string path(stored);
  for (char& c : path) {
    if (c == '\xFF' || c == '\\') c = '/';
  }
  return path;
}

struct Extensions {
  std::string dir;
  std::size_t header_crc_at = 0;  // where a level-2 header keeps its own CRC-16
  bool has_header_crc = false;
};

// A mode with no type bits is a plain file: some tools store permissions only.
void SetUnixType(std::uint16_t mode, LzhMember& member) {
  const unsigned type = mode & S_IFMT;
  member.is_link = type == S_IFLNK;
  member.is_special = type != 0 && type != S_IFREG && type != S_IFLNK;
}

void ReadExtension(std::uint8_t type, std::string_view data, std::size_t data_at, LzhMember& member,
                   Extensions& ext) {
  if (type == kExtCommon && data.size() >= 2) {
    ext.header_crc_at = data_at;
    ext.has_header_crc = true;
  }
  if (type == kExtFileName) member.name = HostPath(data);
  if (type == kExtDirName) ext.dir = HostPath(data);
  if (type == kExtUnixMode && data.size() >= 2) {
    SetUnixType(Le16(data, 0), member);
  }
}

// Walks extension headers from `at` in `bytes`; each begins with its type
// and ends with the size of the next (2 bytes, 4 at level 3).
Extensions ReadExtensions(const FileHandle& file, std::string_view bytes, std::size_t at,
                          std::uint32_t next, std::size_t width, LzhMember& member) {
  Extensions ext;
  while (next != 0) {
    if (next < 1 + width || at + next > bytes.size())
      FailDamaged(file.name(), kDamaged, "extension header");
    ReadExtension(Byte(bytes, at), bytes.substr(at + 1, next - 1 - width), at + 1, member, ext);
    at += next;
    next = width == 2 ? Le16(bytes, at - 2) : Le32(bytes, at - 4);
  }
  if (!ext.dir.empty()) {
    if (ext.dir.back() != '/') ext.dir += '/';
    member.name = ext.dir + member.name;
  }
  return ext;
}

// Level 1 keeps its extension headers after the base header, counted in the
// packed size; they are gathered here to be walked like those of level 2.
std::string GatherLevel1Extensions(const FileHandle& file, std::uint64_t at, std::uint32_t next,
                                   std::uint64_t limit) {
  std::string bytes;
  while (next != 0) {
    if (next < 3 || bytes.size() + next > limit)
      FailDamaged(file.name(), kDamaged, "extension header");
    std::string one = ReadAt(file, at + bytes.size(), next);
    if (one.size() < next) FailDamaged(file.name(), kDamaged, "cut short");
    bytes += one;
    next = Le16(bytes, bytes.size() - 2);
  }
  return bytes;
}

void ReadCommonFields(std::string_view header, LzhMember& member) {
  member.method = std::string(header.substr(2, 5));
  member.original_size = Le32(header, 11);
  member.level = Byte(header, 20);
}

// Levels 0 and 1: a one-byte header size and a byte sum for a check.
LzhMember ReadLevel01(const FileHandle& file, std::uint64_t at, std::uint64_t file_size) {
  std::size_t size = static_cast<std::size_t>(Byte(ReadAt(file, at, 1), 0)) + 2;
  std::string header = ReadAt(file, at, size);
  if (header.size() < size || size < 22) FailDamaged(file.name(), kDamaged, "cut short");
  unsigned sum = 0;
  for (std::size_t i = 2; i < size; ++i) sum += Byte(header, i);
  if ((sum & 0xFF) != Byte(header, 1)) FailDamaged(file.name(), kDamaged, "header checksum");
  LzhMember member;
  ReadCommonFields(header, member);
  std::size_t name_size = Byte(header, 21);
  std::size_t fixed_after_name = member.level == 0 ? 2 : 5;  // CRC; then OS and next size
  member.has_crc = !(member.level == 0 && 22 + name_size == size);
  if (member.has_crc && 22 + name_size + fixed_after_name > size) {
    FailDamaged(file.name(), kDamaged, "name runs past its header");
  }
  member.name = HostPath(header.substr(22, name_size));
  if (member.has_crc) member.crc = Le16(header, 22 + name_size);
  std::uint64_t packed = Le32(header, 7);
  std::size_t extra = 24 + name_size;
  if (member.level == 0 && size >= extra + 8 && header[extra] == 'U') {
    member.os = 'U';
    SetUnixType(Le16(header, extra + 6), member);
  }
  if (member.level == 1) {
    member.os = header[extra];
    std::string ext = GatherLevel1Extensions(file, at + size, Le16(header, size - 2), packed);
    ReadExtensions(file, ext, 0, Le16(header, size - 2), 2, member);
  }
  member.total_size = size + packed;
  if (at + member.total_size > file_size) FailDamaged(file.name(), kDamaged, "cut short");
  return member;
}

// Levels 2 and 3: the whole header's size up front, extension headers inside.
LzhMember ReadLevel23(const FileHandle& file, std::uint64_t at, std::uint64_t file_size,
                      int level) {
  std::size_t width = level == 2 ? 2 : 4;
  std::size_t fixed = level == 2 ? 26 : 32;  // up to the size of the first extension
  std::string head = ReadAt(file, at, fixed);
  if (head.size() < fixed) FailDamaged(file.name(), kDamaged, "cut short");
  std::uint64_t size = level == 2 ? Le16(head, 0) : Le32(head, 24);
  std::size_t first_ext = level == 2 ? 24 : 28;
  if (size < first_ext + width || size > (1u << 20))
    FailDamaged(file.name(), kDamaged, "header size");
  std::string header = ReadAt(file, at, static_cast<std::size_t>(size));
  if (header.size() < size) FailDamaged(file.name(), kDamaged, "cut short");
  LzhMember member;
  ReadCommonFields(header, member);
  member.crc = Le16(header, 21);
  member.os = header[23];
  std::uint32_t next = width == 2 ? Le16(header, first_ext) : Le32(header, first_ext);
  Extensions ext = ReadExtensions(file, header, first_ext + width, next, width, member);
  if (level == 2 && ext.has_header_crc) {
    std::uint16_t stored = Le16(header, ext.header_crc_at);
    SetLe16(header, ext.header_crc_at, 0);
    if (Crc16(0, header) != stored) FailDamaged(file.name(), kDamaged, "header CRC");
  }
  member.total_size = size + Le32(header, 7);
  if (at + member.total_size > file_size) FailDamaged(file.name(), kDamaged, "cut short");
  return member;
}

LzhMember ReadMemberAt(const FileHandle& file, std::uint64_t at, std::uint64_t file_size) {
  std::string head = ReadAt(file, at, 22);
  if (head.size() < 22) FailDamaged(file.name(), kDamaged, "cut short");
  if (!LooksLikeMethod(head.substr(2, 5))) {
    if (at == 0) Fail(file.name() + ": not an LZH archive");
    FailDamaged(file.name(), kDamaged, "unknown method");
  }
  int level = Byte(head, 20);
  if (level > 3) FailDamaged(file.name(), kDamaged, "header level " + std::to_string(level));
  LzhMember member =
      level <= 1 ? ReadLevel01(file, at, file_size) : ReadLevel23(file, at, file_size, level);
  member.offset = at;
  // Archives made on DOS hold OEM names; Unix ones the host's bytes.
  if (member.os == 'M') member.name = OemToUtf8(member.name);
  return member;
}

}  // namespace

std::vector<LzhMember> ReadLzhMembers(const FileHandle& file, bool stop_at_damage) {
  std::uint64_t file_size = FileSize(file);
  std::vector<LzhMember> members;
  std::uint64_t at = 0;
  while (at < file_size) {
    // A zero byte ends the archive; what follows it is not read.
    if (Byte(ReadAt(file, at, 1), 0) == 0) {
      if (at == 0 && file_size > 1) Fail(file.name() + ": not an LZH archive");
      break;
    }
    LzhMember member;
    try {
      member = ReadMemberAt(file, at, file_size);
    } catch (const KitFailure&) {
      if (!stop_at_damage || at == 0) throw;
      break;
    }
    at += member.total_size;
    members.push_back(std::move(member));
  }
  return members;
}

}  // namespace kalvrex::kit
