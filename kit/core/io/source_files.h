#pragma once
// The files a kit program adds to an archive: each found in the current
// directory as DOS finds it, and each a plain file that exists.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "kit/io/dir_lookup.h"
#include "kit/io/host_file.h"

namespace kalvrex::kit {

struct SourceFile {
  std::string name;  // the directory entry found (the member's name)
  FileHandle file;
  std::uint64_t size = 0;
  std::time_t mtime = 0;
  mode_t mode = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

// Opens every named file; one that is missing, a link or not a plain file
// fails the whole command before anything is changed. A file named twice
// (in any letter case) is taken once.
std::vector<SourceFile> OpenFilesToAdd(DirLookup& lookup, const std::vector<std::string>& names);

// Reads the whole file from its start into `sink` in large blocks, checking
// that it still has the size it had when opened.
template <typename Sink>
void StreamFile(const SourceFile& source, Sink&& sink);

// True when one of the files replaces this member (the same name at the
// top level, in any letter case).
bool IsReplacedBy(std::string_view member, const std::vector<SourceFile>& sources);

// Appends the whole file to out, returning the CRC of its bytes.
std::uint32_t AppendFileCrc32(const SourceFile& source, const FileHandle& out);
std::uint16_t AppendFileCrc16(const SourceFile& source, const FileHandle& out);

// The DOS attribute byte of a file: archive, and read-only when the owner
// may not write it.
unsigned DosAttributes(const SourceFile& source);

void FailChangedWhileRead(const SourceFile& source);

template <typename Sink>
void StreamFile(const SourceFile& source, Sink&& sink) {
  std::string buffer(1 << 20, '\0');
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t got = ReadAtInto(source.file, offset, buffer.data(), buffer.size());
    if (got == 0) break;
    offset += got;
    if (offset > source.size) FailChangedWhileRead(source);
    sink(std::string_view(buffer.data(), got));
  }
  if (offset != source.size) FailChangedWhileRead(source);
}

}  // namespace kalvrex::kit
