// Preloaded into the program by the fault sweeps: counts the calls that
// change the disk (and the ends of children) and kills the process with
// SIGKILL at the Nth one, just before it happens. Only a process named
// "kalvrex" is counted; the kit's programs inherit the preload and run as
// they would.
//   KALVREX_FAULT_KILL_AT=N   kill at the Nth event
//   KALVREX_FAULT_FULL_AT=N   the Nth write to a file fails with ENOSPC, and
//                             every later one, as on a disk that is full
//   KALVREX_FAULT_COUNT=FILE  write the numbers of events and of writes to
//                             FILE at exit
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

namespace {

bool counting = false;
long kill_at = 0;
long full_at = 0;
long events = 0;
long writes = 0;
const char* count_file = nullptr;

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void Event() {
  if (!counting) return;
  if (++events == kill_at) raise(SIGKILL);
}

bool Changes(int flags) {
  return (flags & (O_CREAT | O_TRUNC)) != 0 || (flags & O_ACCMODE) != O_RDONLY;
}

int OpenCounted(const char* name, const char* path, int flags, va_list args) {
  const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
  if (Changes(flags)) Event();
  return Next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}

__attribute__((constructor)) void Start() {
  counting = strcmp(program_invocation_short_name, "kalvrex") == 0;
  if (const char* at = getenv("KALVREX_FAULT_KILL_AT")) kill_at = strtol(at, nullptr, 10);
  if (const char* at = getenv("KALVREX_FAULT_FULL_AT")) full_at = strtol(at, nullptr, 10);
  count_file = getenv("KALVREX_FAULT_COUNT");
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
    if (counting && ++writes >= full_at && full_at > 0) {
      errno = ENOSPC;
      return -1;
    }
  }
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, size);
}

int ftruncate(int fd, off_t length) {
  Event();
  return Next<int (*)(int, off_t)>("ftruncate")(fd, length);
}

int unlink(const char* path) {
  Event();
  return Next<int (*)(const char*)>("unlink")(path);
}

int rename(const char* from, const char* to) {
  Event();
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int mkdir(const char* path, mode_t mode) {
  Event();
  return Next<int (*)(const char*, mode_t)>("mkdir")(path, mode);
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

pid_t waitpid(pid_t pid, int* status, int options) {
  const pid_t ended = Next<pid_t (*)(pid_t, int*, int)>("waitpid")(pid, status, options);
  if (ended > 0) Event();  // after a child's end, before the program acts on it
  return ended;
}

}  // extern "C"
