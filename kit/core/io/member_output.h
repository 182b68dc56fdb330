#pragma once
// The one file an extraction writes: the asked name in the current
// directory (an existing case-blind match is on DOS the same file), never
// through a link, and never half-written under the real name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/io/dir_lookup.h"
#include "kit/io/replacement_file.h"

namespace kalvrex::kit {

// No member larger than this is written: a description is ten lines, and a
// small archive can hold gigabytes of zeros meant to fill the disk.
inline constexpr std::uint64_t kMaxMemberSize = std::uint64_t{1} << 20;

class MemberOutput {
 public:
  MemberOutput(DirLookup& lookup, std::string_view asked_name, bool overwrite);

  const FileHandle& file() const { return output_->file(); }
  const std::string& target() const { return output_->final_path(); }

  // Appends bytes, or writes them at an offset (libarchive hands out blocks
  // with their place in the file). Bytes beyond kMaxMemberSize fail.
  void Write(std::string_view bytes) { WriteAt(end_, bytes); }
  void WriteAt(std::uint64_t offset, std::string_view bytes);

  // The CRC-32 and size of what the file now holds, for the check against
  // the archive's header (read back when it was not written in order).
  std::uint32_t WrittenCrc32() const;
  std::uint64_t WrittenSize() const { return FileSize(output_->file()); }

  // Fails unless the file holds exactly `size` bytes with this CRC-32, as
  // the archive's own record says: a host tool may report success after a
  // failed write.
  void CheckAgainst(const std::string& where, std::uint64_t size, std::uint32_t crc) const;

  // Puts the finished file under its name; until then nothing is visible.
  // A close that reports a late write error fails.
  void Commit() { output_->Commit(false); }

 private:
  std::optional<ReplacementFile> output_;
  std::uint32_t crc_ = 0;
  std::uint64_t end_ = 0;
  bool in_order_ = true;
};

}  // namespace kalvrex::kit
