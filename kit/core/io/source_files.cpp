/*
 * Opens and records the files to add, then feeds their bytes to an archive writer. OpenFilesToAdd
 * opens every source before it returns, so a bad name fails before a writer sees any of them. Each
 * SourceFile keeps its open handle with the size seen at that time, and the append functions read
 * through StreamFile, which holds the file to that size. Checksum and output share that single
 * pass.
 */
#include "kit/io/source_files.h"

#include <sys/stat.h>

#include <cerrno>

#include "kit/base/checksum.h"
#include "kit/base/kit_failure.h"
#include "kit/io/dir_lookup.h"
#include "kit/names/member_name.h"
#include "kit/names/oem_name.h"

namespace kalvrex::kit {

namespace {

SourceFile OpenOne(DirLookup& lookup, const std::string& asked) {
  CheckPlainName(asked);
  auto found = lookup.Find(asked);
  if (!found) Fail(asked + ": no such file");
  // Host names are UTF-8; another name could not be stored as itself.
  if (!IsValidUtf8(*found)) Fail(*found + ": the name is not UTF-8; refused");
  SourceFile source;
  source.name = *found;
  source.file = OpenForReading(*found);
  struct stat st {};
  // The facts come from the open descriptor, not the name, so they describe the very file that
  // will be read even if the name is replaced meanwhile.
  if (::fstat(source.file.fd(), &st) != 0) FailSystem(*found, errno);
  if (!S_ISREG(st.st_mode)) Fail(*found + ": not a plain file");
  source.size = static_cast<std::uint64_t>(st.st_size);
  source.mtime = st.st_mtime;
  source.mode = st.st_mode;
  source.device = st.st_dev;
  source.inode = st.st_ino;
  return source;
}

}  // namespace

std::vector<SourceFile> OpenFilesToAdd(DirLookup& lookup, const std::vector<std::string>& names) {
  std::vector<SourceFile> sources;
  for (const std::string& asked : names) {
    SourceFile source = OpenOne(lookup, asked);
    bool seen = false;
    // Exact comparison is enough, since both names are directory entries as found: "a.txt" and
    // "A.TXT" that both find A.TXT give one source, in the place of the first.
    for (const SourceFile& earlier : sources) seen = seen || earlier.name == source.name;
    if (!seen) sources.push_back(std::move(source));
  }
  return sources;
}

bool IsReplacedBy(std::string_view member, const std::vector<SourceFile>& sources) {
  for (const SourceFile& source : sources) {
    if (IsAskedMember(member, source.name)) return true;
  }
  return false;
}

// The sum starts at 0 and is carried from block to block, over the same bytes that are written. If
// the size proves wrong, StreamFile throws when earlier blocks are already in `out`, so the caller
// must discard that output.
template <typename Sum>
Sum AppendFileSummed(const SourceFile& source, const FileHandle& out,
                     Sum (*step)(Sum, std::string_view)) {
  Sum sum = 0;
  StreamFile(source, [&](std::string_view block) {
    sum = step(sum, block);
    WriteAll(out, block);
  });
  return sum;
}

std::uint32_t AppendFileCrc32(const SourceFile& source, const FileHandle& out) {
  return AppendFileSummed<std::uint32_t>(source, out, Crc32);
}

std::uint16_t AppendFileCrc16(const SourceFile& source, const FileHandle& out) {
  return AppendFileSummed<std::uint16_t>(source, out, Crc16);
}

// Mode 0644 gives 0x20; mode 0444 gives 0x21.
unsigned DosAttributes(const SourceFile& source) {
  constexpr unsigned kReadOnly = 0x01;
  constexpr unsigned kArchive = 0x20;
  return kArchive | ((source.mode & S_IWUSR) ? 0u : kReadOnly);
}

void FailChangedWhileRead(const SourceFile& source) {
  Fail(source.name + ": changed while it was being read");
}

}  // namespace kalvrex::kit
