/*
 * Writes one extracted member under the name asked for and keeps a running CRC-32 of it. The
 * constructor settles the target and refuses what is in the way before output_ is created; the
 * caller then writes, compares the CRC or calls CheckAgainst, and commits.
 */
#include "kit/io/member_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "kit/base/checksum.h"
#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

MemberOutput::MemberOutput(DirLookup& lookup, std::string_view asked_name, bool overwrite) {
  CheckPlainName(asked_name);
  std::string target = lookup.NameToCreate(asked_name);
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) Fail(target + ": a link is in the way; refused");
    if (!S_ISREG(st.st_mode)) Fail(target + ": exists and is not a plain file; refused");
    // Kept as asked (-o-), as an archiver keeps it: no fault.
    if (!overwrite) Decline(target + ": exists; not overwritten");
  } else if (errno != ENOENT) {
    FailSystem(target, errno);
  }
  output_.emplace(target, NewFileMode());
}

void MemberOutput::WriteAt(std::uint64_t offset, std::string_view bytes) {
  // The offset is tested first so that the subtraction cannot wrap below zero, and no sum that
  // could overflow is formed.
  if (offset > kMaxMemberSize || bytes.size() > kMaxMemberSize - offset) {
    Fail(target() + ": the member is larger than 1 MiB; refused");
  }
  WriteAllAt(output_->file(), offset, bytes);
  // The running CRC holds only while each write starts where the last ended: 100 bytes at 0, then
  // more at 100, keep it; a write at 50 does not.
  if (offset != end_) in_order_ = false;
  crc_ = Crc32(crc_, bytes);
  end_ = offset + bytes.size();
}

std::uint32_t MemberOutput::WrittenCrc32() const {
  std::uint64_t size = WrittenSize();
  // Bytes sent straight to file(), as by CopyRange, do not move end_; the size then differs and
  // the file is read back instead.
  if (in_order_ && end_ == size) return crc_;
  std::uint32_t crc = 0;
  for (std::uint64_t at = 0; at < size;) {
    std::string block = ReadAt(output_->file(), at, 1 << 20);
    if (block.empty()) break;
    crc = Crc32(crc, block);
    at += block.size();
  }
  return crc;
}

void MemberOutput::CheckAgainst(const std::string& where, std::uint64_t size,
                                std::uint32_t crc) const {
  const std::uint64_t written = WrittenSize();
  if (written > kMaxMemberSize) Fail(where + " is larger than 1 MiB; refused");
  if (written != size) {
    Fail(where + ": " + std::to_string(written) + " of " + std::to_string(size) +
         " bytes written (a full disk, or a damaged archive)");
  }
  if (WrittenCrc32() != crc) Fail(where + " is damaged (CRC)");
}

}  // namespace kalvrex::kit
