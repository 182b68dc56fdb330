// Preloaded into the program by the fault sweeps: counts the calls that
// change the disk (and the ends of children) and kills the process with
// SIGKILL at the Nth one, just before it happens. Only a process named
// "kalvrex" is counted; the kit's programs inherit the preload and run as
// they would.
//   KALVREX_FAULT_KILL_AT=N   kill at the Nth event
//   KALVREX_FAULT_FULL_AT=N   the Nth write to a file fails with ENOSPC, and
//                             every later one, as on a disk that is full
//   KALVREX_FAULT_FULL_CHILDREN=1  every write to a regular file by any
//                             other process (the kit's programs, their back
//                             ends) fails with ENOSPC: the disk is full for
//                             the archivers, while the program's own small
//                             writes still go through
//   KALVREX_FAULT_COUNT=FILE  write the numbers of events and of writes to
//                             FILE at exit
//   KALVREX_FAULT_TRACE=FILE  record every call of every process, the kit's
//                             and its back ends' too, that a power cut could
//                             take back (power_cut_trace.h); the calls only
//                             this mode looks at count no events
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "power_cut_trace.h"

namespace trace = kalvrex::sweep::trace;

namespace {

bool counting = false;
long kill_at = 0;
long full_at = 0;
long events = 0;
long writes = 0;
bool full_for_children = false;
const char* count_file = nullptr;

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// A child's write that the full disk refuses.
bool RefusedAsFull(int fd) {
  if (!full_for_children || counting) return false;
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

void Event() {
  if (!counting) return;
  if (++events == kill_at) raise(SIGKILL);
}

bool Changes(int flags) {
  return (flags & (O_CREAT | O_TRUNC)) != 0 || (flags & O_ACCMODE) != O_RDONLY;
}

// The mode is passed only with O_CREAT or O_TMPFILE (which holds O_DIRECTORY).
mode_t ModeArgument(int flags, va_list args) {
  const bool given = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return given ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// Whether an open with these flags makes a file that was not there.
bool MakesAFile(int dirfd, const char* path, int flags) {
  return (flags & O_CREAT) != 0 && trace::Tracing() && !trace::ExistsAt(dirfd, path);
}

int OpenCounted(const char* name, const char* path, int flags, va_list args) {
  const mode_t mode = ModeArgument(flags, args);
  if (Changes(flags)) Event();
  const bool makes = MakesAFile(AT_FDCWD, path, flags);
  const int fd = Next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
  if (makes) trace::Created(fd);
  return fd;
}

int OpenAtTraced(const char* name, int dirfd, const char* path, int flags, va_list args) {
  const mode_t mode = ModeArgument(flags, args);
  const bool makes = MakesAFile(dirfd, path, flags);
  const int fd = Next<int (*)(int, const char*, int, ...)>(name)(dirfd, path, flags, mode);
  if (makes) trace::Created(fd);
  return fd;
}

template <typename... Args>
int MadeTemp(const char* name, char* pattern, Args... args) {
  const int fd = Next<int (*)(char*, Args...)>(name)(pattern, args...);
  trace::Created(fd);
  return fd;
}

template <typename Offset>
ssize_t WriteAt(const char* name, int fd, const void* buffer, size_t size, Offset offset) {
  if (RefusedAsFull(fd)) {
    errno = ENOSPC;
    return -1;
  }
  const bool traced = trace::WriteStart(fd) >= 0;
  const ssize_t written =
      Next<ssize_t (*)(int, const void*, size_t, Offset)>(name)(fd, buffer, size, offset);
  if (traced) trace::Written(fd, offset, written);
  return written;
}

// The names are resolved before the call changes them; recorded once it did.
template <typename Call>
int Renaming(int from_dir, const char* from, int to_dir, const char* to, Call&& call) {
  const trace::Resolved old_name = trace::ResolveAt(from_dir, from);
  const trace::Resolved new_name = trace::ResolveAt(to_dir, to);
  const int rc = call();
  if (rc == 0) trace::Renamed(old_name, new_name);
  return rc;
}

template <typename Call>
int Erasing(int dirfd, const char* path, bool directory, Call&& call) {
  const trace::Resolved name = trace::ResolveAt(dirfd, path);
  const int rc = call();
  if (rc == 0) trace::Erased(name, directory);
  return rc;
}

template <typename Call>
int MakingDirectory(int dirfd, const char* path, Call&& call) {
  const trace::Resolved name = trace::ResolveAt(dirfd, path);
  const int rc = call();
  if (rc == 0) trace::MadeDirectory(name);
  return rc;
}

// The C library hands a constructor the process's arguments.
__attribute__((constructor)) void Start(int argc, char** argv) {
  counting = strcmp(program_invocation_short_name, "kalvrex") == 0;
  if (const char* at = getenv("KALVREX_FAULT_KILL_AT")) kill_at = strtol(at, nullptr, 10);
  if (const char* at = getenv("KALVREX_FAULT_FULL_AT")) full_at = strtol(at, nullptr, 10);
  full_for_children = getenv("KALVREX_FAULT_FULL_CHILDREN") != nullptr;
  count_file = getenv("KALVREX_FAULT_COUNT");
  trace::Start(argc, argv);
}

__attribute__((destructor)) void Finish() {
  if (!counting || count_file == nullptr) return;
  if (FILE* out = fopen(count_file, "w")) {
    fprintf(out, "%ld %ld\n", events, writes);
    fclose(out);
  }
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t size) {
  if (fd > 2) {
    Event();
    if ((counting && ++writes >= full_at && full_at > 0) || RefusedAsFull(fd)) {
      errno = ENOSPC;
      return -1;
    }
  }
  const off_t start = trace::WriteStart(fd);
  const ssize_t written = Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, size);
  trace::Written(fd, start, written);
  return written;
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  return WriteAt("pwrite", fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset) {
  return WriteAt("pwrite64", fd, buffer, size, offset);
}

int ftruncate(int fd, off_t length) {
  Event();
  const int rc = Next<int (*)(int, off_t)>("ftruncate")(fd, length);
  if (rc == 0) trace::Truncated(fd, length);
  return rc;
}

int fsync(int fd) { return trace::Sync(fd, "fsync", Next<int (*)(int)>("fsync")); }

int fdatasync(int fd) { return trace::Sync(fd, "fdatasync", Next<int (*)(int)>("fdatasync")); }

int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
  const int rc = Next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range")(
      fd, offset, count, flags);
  if (rc == 0) trace::SyncedRange(fd);
  return rc;
}

int unlink(const char* path) {
  Event();
  return Erasing(AT_FDCWD, path, false, [&] { return Next<int (*)(const char*)>("unlink")(path); });
}

int unlinkat(int dirfd, const char* path, int flags) {
  return Erasing(dirfd, path, (flags & AT_REMOVEDIR) != 0, [&] {
    return Next<int (*)(int, const char*, int)>("unlinkat")(dirfd, path, flags);
  });
}

int rmdir(const char* path) {
  return Erasing(AT_FDCWD, path, true, [&] { return Next<int (*)(const char*)>("rmdir")(path); });
}

// The C library's remove erases by its own inner calls, which no interposer sees.
int remove(const char* path) {
  struct stat st {};
  const bool directory = lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
  return Erasing(AT_FDCWD, path, directory,
                 [&] { return Next<int (*)(const char*)>("remove")(path); });
}

int rename(const char* from, const char* to) {
  Event();
  return Renaming(AT_FDCWD, from, AT_FDCWD, to,
                  [&] { return Next<int (*)(const char*, const char*)>("rename")(from, to); });
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  return Renaming(from_dir, from, to_dir, to, [&] {
    return Next<int (*)(int, const char*, int, const char*)>("renameat")(from_dir, from, to_dir,
                                                                         to);
  });
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  return Renaming(from_dir, from, to_dir, to, [&] {
    return Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(
        from_dir, from, to_dir, to, flags);
  });
}

int mkdir(const char* path, mode_t mode) {
  Event();
  return MakingDirectory(AT_FDCWD, path,
                         [&] { return Next<int (*)(const char*, mode_t)>("mkdir")(path, mode); });
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
  return MakingDirectory(dirfd, path, [&] {
    return Next<int (*)(int, const char*, mode_t)>("mkdirat")(dirfd, path, mode);
  });
}

char* mkdtemp(char* pattern) {
  char* made = Next<char* (*)(char*)>("mkdtemp")(pattern);
  if (made != nullptr) trace::MadeDirectory(trace::ResolveAt(AT_FDCWD, made));
  return made;
}

int mkstemp(char* pattern) { return MadeTemp("mkstemp", pattern); }
int mkstemp64(char* pattern) { return MadeTemp("mkstemp64", pattern); }
int mkostemp(char* pattern, int flags) { return MadeTemp("mkostemp", pattern, flags); }
int mkostemp64(char* pattern, int flags) { return MadeTemp("mkostemp64", pattern, flags); }
int mkstemps(char* pattern, int suffix) { return MadeTemp("mkstemps", pattern, suffix); }
int mkstemps64(char* pattern, int suffix) { return MadeTemp("mkstemps64", pattern, suffix); }
int mkostemps(char* pattern, int suffix, int flags) {
  return MadeTemp("mkostemps", pattern, suffix, flags);
}
int mkostemps64(char* pattern, int suffix, int flags) {
  return MadeTemp("mkostemps64", pattern, suffix, flags);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenCounted("open", path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenCounted("open64", path, flags, args);
  va_end(args);
  return fd;
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenAtTraced("openat", dirfd, path, flags, args);
  va_end(args);
  return fd;
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = OpenAtTraced("openat64", dirfd, path, flags, args);
  va_end(args);
  return fd;
}

int creat(const char* path, mode_t mode) {
  const bool makes = MakesAFile(AT_FDCWD, path, O_CREAT);
  const int fd = Next<int (*)(const char*, mode_t)>("creat")(path, mode);
  if (makes) trace::Created(fd);
  return fd;
}

pid_t waitpid(pid_t pid, int* status, int options) {
  const pid_t ended = Next<pid_t (*)(pid_t, int*, int)>("waitpid")(pid, status, options);
  if (ended > 0) Event();  // after a child's end, before the program acts on it
  return ended;
}

}  // extern "C"
