#include "kit/lzh/lzh_writer.h"

#include "kit/base/byte_order.h"
#include "kit/base/checksum.h"
#include "kit/base/kit_failure.h"
#include "kit/names/oem_name.h"

namespace kalvrex::kit {

namespace {

constexpr std::size_t kDataCrcAt = 21;
constexpr unsigned kExtensionFrame = 1 + 2;  // type byte, size of the next

struct LzhHeader {
  std::string bytes;
  std::size_t header_crc_at = 0;
};

LzhHeader Level2Header(const SourceFile& source) {
  if (source.size > 0xFFFFFFFFu) Fail(source.name + ": too large for an LZH archive");
  std::string name = OemNameFor(source.name);
  LzhHeader header;
  std::string& h = header.bytes;
  PutLe16(h, 0);  // the header's size, known at the end
  h += "-lh0-";
  PutLe32(h, static_cast<std::uint32_t>(source.size));
  PutLe32(h, static_cast<std::uint32_t>(source.size));
  PutLe32(h, static_cast<std::uint32_t>(source.mtime));
  PutByte(h, 0x20);
  PutByte(h, 2);  // header level
  PutLe16(h, 0);  // the data's CRC-16, known after the data
  PutByte(h, 'M');
  PutLe16(h, kExtensionFrame + 2);
  PutByte(h, 0x00);  // common: the header's own CRC-16
  header.header_crc_at = h.size();
  PutLe16(h, 0);
  PutLe16(h, kExtensionFrame + static_cast<unsigned>(name.size()));
  PutByte(h, 0x01);  // file name
  h += name;
  PutLe16(h, kExtensionFrame + 2);
  PutByte(h, 0x40);  // MS-DOS attributes
  PutLe16(h, DosAttributes(source));
  PutLe16(h, 0);
  // The first byte of a header must not be zero: that marks the archive's end.
  if ((h.size() & 0xFF) == 0) h.push_back('\0');
  if (h.size() > 0xFFFF) Fail(source.name + ": name too long for an LZH header");
  SetLe16(h, 0, static_cast<unsigned>(h.size()));
  return header;
}

}  // namespace

void AppendLzhMember(const FileHandle& out, const SourceFile& source) {
  LzhHeader header = Level2Header(source);
  std::uint64_t header_at = Position(out);
  WriteAll(out, header.bytes);
  SetLe16(header.bytes, kDataCrcAt, AppendFileCrc16(source, out));
  SetLe16(header.bytes, header.header_crc_at, Crc16(0, header.bytes));
  WriteAllAt(out, header_at, header.bytes);
}

}  // namespace kalvrex::kit
