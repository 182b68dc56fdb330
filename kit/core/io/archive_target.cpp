#include "kit/io/archive_target.h"

#include <sys/stat.h>

#include <cerrno>

#include "kit/base/kit_failure.h"
#include "kit/io/host_file.h"

namespace kalvrex::kit {

ArchiveTarget FindArchiveToUpdate(DirLookup& lookup, std::string_view asked) {
  CheckPlainName(asked);
  ArchiveTarget target;
  target.path = lookup.NameToCreate(asked);
  target.mode = NewFileMode();
  struct stat st {};
  if (::lstat(target.path.c_str(), &st) != 0) {
    if (errno != ENOENT) FailSystem(target.path, errno);
    return target;
  }
  if (S_ISLNK(st.st_mode)) Fail(target.path + ": the archive is a link; refused");
  if (!S_ISREG(st.st_mode)) Fail(target.path + ": not a plain file");
  target.exists = true;
  target.mode = st.st_mode & 07777;
  target.device = st.st_dev;
  target.inode = st.st_ino;
  return target;
}

std::string FindArchiveToRead(DirLookup& lookup, std::string_view asked) {
  CheckPlainName(asked);
  auto found = lookup.Find(asked);
  if (!found) Fail(std::string(asked) + ": no such archive");
  // Some back ends open the archive by name, so every program refuses here
  // what the kit's own readers refuse when they open it.
  struct stat st {};
  if (::lstat(found->c_str(), &st) != 0) FailSystem(*found, errno);
  if (S_ISLNK(st.st_mode)) Fail(*found + ": the archive is a link; refused");
  if (!S_ISREG(st.st_mode)) Fail(*found + ": not a plain file");
  return *found;
}

}  // namespace kalvrex::kit
