#include "kit/rar/rar5_writer.h"

#include <algorithm>

#include "kit/base/checksum.h"
#include "kit/base/kit_failure.h"
#include "kit/names/oem_name.h"
#include "kit/rar/rar5_format.h"

namespace kalvrex::kit {

namespace {

using namespace rar5;

// RAR 5 names are UTF-8; a name that is not came from DOS in its code page.
std::string MemberName(const SourceFile& source) {
  std::string name = IsValidUtf8(source.name) ? source.name : OemToUtf8(source.name);
  if (name.size() >= kMaxNameSize) Fail(source.name + ": name too long for a RAR header");
  return name;
}

std::uint32_t UnixTime(std::time_t mtime) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(mtime, 0, 0xFFFFFFFF));
}

struct MemberHeader {
  std::string bytes;
  std::size_t crc_at = 0;  // where the data's CRC-32 goes
};

// Stored (compression 0), Windows attributes as DOS has them, the time in
// the header's own Unix-time field.
MemberHeader FileHeader(const SourceFile& source) {
  std::string name = MemberName(source);
  std::string fields;
  PutVint(fields, kFileHeader);
  PutVint(fields, kHasData);
  PutVint(fields, source.size);
  PutVint(fields, kFileHasTime | kFileHasCrc);
  PutVint(fields, source.size);
  PutVint(fields, DosAttributes(source));
  PutLe32(fields, UnixTime(source.mtime));
  std::size_t crc_in_fields = fields.size();
  PutLe32(fields, 0);
  PutVint(fields, 0);
  PutVint(fields, kHostWindows);
  PutVint(fields, name.size());
  fields += name;
  MemberHeader header;
  header.bytes = SealRar5Header(fields);
  header.crc_at = header.bytes.size() - fields.size() + crc_in_fields;
  return header;
}

}  // namespace

std::string SealRar5Header(std::string_view fields) {
  std::string sized;
  PutVint(sized, fields.size());
  sized += fields;
  std::string header;
  PutLe32(header, Crc32(0, sized));
  return header + sized;
}

std::string Rar5MainHeader(std::uint64_t header_flags, std::uint64_t main_flags,
                           std::string_view extra) {
  std::string fields;
  PutVint(fields, kMainHeader);
  header_flags = extra.empty() ? header_flags & ~kHasExtra : header_flags | kHasExtra;
  PutVint(fields, header_flags & ~kHasData);
  if (!extra.empty()) PutVint(fields, extra.size());
  PutVint(fields, main_flags);
  fields += extra;
  return SealRar5Header(fields);
}

std::string Rar5ArchiveEnd() {
  std::string fields;
  PutVint(fields, kEndHeader);
  PutVint(fields, kSkipIfUnknown);
  PutVint(fields, 0);
  return SealRar5Header(fields);
}

void AppendRar5Member(const FileHandle& out, const SourceFile& source) {
  MemberHeader header = FileHeader(source);
  std::uint64_t header_at = Position(out);
  WriteAll(out, header.bytes);
  std::uint32_t crc = AppendFileCrc32(source, out);
  SetLe32(header.bytes, header.crc_at, crc);
  std::string_view sealed = std::string_view(header.bytes).substr(4);
  SetLe32(header.bytes, 0, Crc32(0, sealed));
  WriteAllAt(out, header_at, header.bytes);
}

}  // namespace kalvrex::kit
