/*
 * Builds RAR 4.x blocks as byte strings, with unknown fields set to zero and filled in later by
 * offset. SealRarHeader must come last, since the header CRC covers those fields too. A whole
 * archive is RarArchiveStart, one AppendRarMember for each file, then RarArchiveEnd.
 */
#include "kit/rar/rar_writer.h"

#include "kit/base/byte_order.h"
#include "kit/base/checksum.h"
#include "kit/base/dos_time.h"
#include "kit/base/kit_failure.h"
#include "kit/rar/rar_format.h"

namespace kalvrex::kit {

namespace {

using namespace rar;

// The CRC-32 follows the seven-byte head, two four-byte sizes and the host byte: 7 + 8 + 1 = 16.
constexpr std::size_t kCrcAt = 16;

std::string FileHeader(const SourceFile& source) {
  bool unicode = false;
  std::string name = RarNameField(source.name, unicode);
  // 0xFFFFFFFF bytes still fit in the short form. One byte more is stored as low half 0 and high
  // half 1.
  bool large = source.size > 0xFFFFFFFFu;
  unsigned flags = kLongBlock | (large ? kLarge : 0) | (unicode ? kUnicode : 0);
  std::string header;
  PutLe16(header, 0);
  PutByte(header, kFileHead);
  PutLe16(header, flags);
  PutLe16(header, 0);
  PutLe32(header, static_cast<std::uint32_t>(source.size));  // packed: stored as it is
  PutLe32(header, static_cast<std::uint32_t>(source.size));
  PutByte(header, kHostMsDos);
  PutLe32(header, 0);  // the CRC, known after the data
  PutLe32(header, DosDateTime(source.mtime));
  PutByte(header, kVersionStored);
  PutByte(header, kMethodStored);
  PutLe16(header, static_cast<unsigned>(name.size()));
  PutLe32(header, DosAttributes(source));
  if (large) {
    PutLe32(header, static_cast<std::uint32_t>(source.size >> 32));
    PutLe32(header, static_cast<std::uint32_t>(source.size >> 32));
  }
  header += name;
  // The size field has 16 bits, so this test must come before the size is set, or a longer header
  // would be recorded cut down.
  if (header.size() > 0xFFFF) Fail(source.name + ": name too long for a RAR header");
  SetLe16(header, 5, static_cast<unsigned>(header.size()));
  return header;
}

}  // namespace

void SealRarHeader(std::string& header) {
  SetLe16(header, 0, Crc32(0, std::string_view(header).substr(2)) & 0xFFFF);
}

std::string RarArchiveStart() {
  std::string start(kMarker);
  std::string main;
  PutLe16(main, 0);
  PutByte(main, kMainHead);
  PutLe16(main, 0);
  PutLe16(main, kMainHeadSize);
  // These six zero bytes bring the seven-byte head up to the 13 given as its size.
  PutLe16(main, 0);
  PutLe32(main, 0);
  SealRarHeader(main);
  return start + main;
}

std::string RarArchiveEnd() {
  std::string end;
  PutLe16(end, 0);
  PutByte(end, kEndArcHead);
  PutLe16(end, kSkipIfUnknown);
  PutLe16(end, kBlockHead);
  SealRarHeader(end);
  return end;
}

void AppendRarMember(const FileHandle& out, const SourceFile& source) {
  std::string header = FileHeader(source);
  // Taken before the first write, so the finished header can go back over it. Only fields of fixed
  // width change in between, so the length stays the same and the data after it is not touched.
  std::uint64_t header_at = Position(out);
  WriteAll(out, header);
  SetLe32(header, kCrcAt, AppendFileCrc32(source, out));
  SealRarHeader(header);
  WriteAllAt(out, header_at, header);
}

}  // namespace kalvrex::kit
