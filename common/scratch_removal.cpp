#include "common/scratch_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kalvrex::common {

namespace {

// Deeper than anything the kit makes (a back end's work directory holds
// plain files); a bound keeps a hostile tree from exhausting the stack of a
// signal handler.
constexpr int kMaxDepth = 16;
// A directory whose listing shifts under the removal is read again from its
// start, a few times at most.
constexpr int kMaxPasses = 4;

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

int RemoveTreeAt(int parent, const char* name, int depth);

// Removes every entry of the open directory. A pass that removed something
// is followed by another, which finds what the shifting listing skipped.
void EmptyDirectory(int dir, int depth) {
  alignas(dirent64) char buffer[2048];
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    if (::lseek(dir, 0, SEEK_SET) != 0) return;
    bool removed = false;
    for (;;) {
      const ssize_t got = ::getdents64(dir, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        if (IsDots(entry->d_name)) continue;
        // unlink never follows a link; only a directory refuses it.
        if (::unlinkat(dir, entry->d_name, 0) == 0 ||
            ((errno == EISDIR || errno == EPERM) && RemoveTreeAt(dir, entry->d_name, depth) == 0)) {
          removed = true;
        }
      }
    }
    if (!removed) return;
  }
}

// O_NOFOLLOW: a link put in place of the directory meanwhile is not entered.
int RemoveTreeAt(int parent, const char* name, int depth) {
  if (depth >= kMaxDepth) return ELOOP;
  const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return errno;
  EmptyDirectory(dir, depth + 1);
  ::close(dir);
  return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

int RemoveScratchPath(const char* path) {
  struct stat st;
  if (::lstat(path, &st) != 0) return errno;
  if (S_ISREG(st.st_mode)) return ::unlink(path) == 0 ? 0 : errno;
  if (S_ISDIR(st.st_mode)) return RemoveTreeAt(AT_FDCWD, path, 0);
  return ELOOP;
}

}  // namespace kalvrex::common
