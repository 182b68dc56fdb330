#include "kit/io/archive_target.h"

#include <sys/stat.h>

#include <cerrno>

#include "kit/io/dir_lookup.h"
#include "kit/io/host_file.h"
#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

ArchiveTarget FindArchiveToUpdate(std::string_view asked) {
  CheckPlainName(asked);
  ArchiveTarget target;
  target.path = NameToCreate(asked);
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
  return target;
}

std::string FindArchiveToRead(std::string_view asked) {
  CheckPlainName(asked);
  auto found = FindInCurrentDir(asked);
  if (!found) Fail(std::string(asked) + ": no such archive");
  return *found;
}

}  // namespace kalvrex::kit
