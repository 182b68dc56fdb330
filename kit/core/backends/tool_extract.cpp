/*
 * Checks what an archive tool left in its private directory and copies it into the output. Exactly
 * one entry besides the tool's own archive is accepted, whatever its name, and it must be a
 * regular file. Nothing is committed here: the caller does that after this returns.
 */
#include "kit/backends/tool_extract.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

namespace {

std::vector<std::string> EntriesOf(const std::string& dir, const std::string& own) {
  std::vector<std::string> entries;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), ::closedir);
  if (!handle) FailSystem(dir, errno);
  while (dirent* entry = ::readdir(handle.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != ".." && name != own) entries.push_back(name);
  }
  return entries;
}

}  // namespace

void TakeToolOutput(const PrivateDir& work, const std::string& own, const ExpectedMember& expected,
                    MemberOutput& out) {
  std::vector<std::string> entries = EntriesOf(work.path(), own);
  std::string where = expected.archive + ": " + expected.name;
  if (entries.size() != 1) Fail(where + " was not taken out");
  std::string made = work.Inside(entries.front());
  struct stat st {};
  // lstat does not follow a symbolic link, so a link is refused instead of read through.
  if (::lstat(made.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Fail(where + " is not a plain file; refused");
  }
  FileHandle file = OpenForReading(made);
  CopyRange(file, 0, FileSize(file), out.file());
  // Measured on the output after the copy, not on the tool's file.
  if (out.WrittenSize() != expected.size || out.WrittenCrc32() != expected.crc) {
    Fail(where + " is damaged (CRC or size)");
  }
}

}  // namespace kalvrex::kit
