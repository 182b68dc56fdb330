/*
 * Appends a line to a shared trace file for each file-changing call it is told of, and can turn
 * chosen syncs into calls that do nothing but report success. Start sets the process-wide state
 * first, and while trace_file is null the recording functions return without touching the file. A
 * descriptor's path is read back through /proc/self/fd, while a rename or an erase needs its names
 * resolved by ResolveAt beforehand and handed over afterwards. Sync makes the caller's call
 * itself, and the other recording functions only note what was done.
 */
#include "power_cut_trace.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kalvrex::sweep::trace {

namespace {

// Null means tracing is off. Otherwise it points straight at the string getenv returned, which is
// not copied.
const char* trace_file = nullptr;
char drop_kind[8] = {};
bool drop_here = false;  // this process's syncs of drop_kind are left out
// Pid and this count together name a copy, so a forked child that inherits the count still makes
// names of its own.
long copies = 0;

// The shim's own files are written by system calls made directly, which no
// interposer of the shim sees: the trace never records itself.
int RawOpen(const char* path, int flags, mode_t mode = 0) {
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

// A short write goes on from where it stopped and an interrupted one is tried again. Any other
// failure ends the loop silently, as the traced program must not notice it.
void RawWriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const long n = syscall(SYS_write, fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// The caller's errno is the caller's: tracing never changes what it sees.
class KeptErrno {
 public:
  // Must be declared before the first call that may set errno, and puts the old value back as the
  // scope ends.
  KeptErrno() : saved_(errno) {}
  ~KeptErrno() { errno = saved_; }
  KeptErrno(const KeptErrno&) = delete;
  KeptErrno& operator=(const KeptErrno&) = delete;

 private:
  int saved_;
};

bool PathOfFd(int fd, char* out, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, out, size - 1);
  if (n < 0) return false;
  // readlink writes no terminator, which is why it was given one byte less than the buffer holds.
  out[n] = '\0';
  return true;
}

// One record, built in place and appended with one write.
class Record {
 public:
  explicit Record(const char* kind) {
    Add("%d\t%s\t%s", static_cast<int>(getpid()), program_invocation_short_name, kind);
  }
  Record& Number(long long n) {
    Add("\t%lld", n);
    return *this;
  }
  Record& Word(const char* word) {
    Add("\t%s", word);
    return *this;
  }
  Record& Path(const char* path) {
    Add("\t");
    for (const char* c = path; *c != '\0'; ++c) {
      // '%' is escaped along with the separators, or a name that really contains "%09" would read
      // back as a tab.
      if (*c == '\t' || *c == '\n' || *c == '%') {
        Add("%%%02X", static_cast<unsigned char>(*c));
      } else {
        Add("%c", *c);
      }
    }
    return *this;
  }
  void Append() {
    Add("\n");
    if (at_ >= kRoom) return;  // cut short: no record rather than a wrong one
    const int fd = RawOpen(trace_file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    RawWriteAll(fd, line_, at_);
    close(fd);
  }

 private:
  template <typename... Args>
  void Add(const char* format, Args... args) {
    if (at_ >= kRoom) return;
    const int n = snprintf(line_ + at_, sizeof line_ - at_, format, args...);
    // snprintf returns the length it wanted, so at_ can pass kRoom; that marks the record as too
    // long, and later calls then add nothing. While at_ is below kRoom, more than 64 bytes of
    // line_ remain, so the size given to snprintf never wraps.
    at_ = n < 0 ? kRoom : at_ + static_cast<size_t>(n);
  }

  static constexpr size_t kRoom = 4 * PATH_MAX;
  char line_[kRoom + 64] = {};
  size_t at_ = 0;
};

void AppendPathRecord(const char* kind, const char* path) { Record(kind).Path(path).Append(); }

// The bytes of the file as the sync made them durable, copied aside.
void CopyAside(int fd, char* copy_name, size_t size) {
  char dir[PATH_MAX], copy[2 * PATH_MAX], source[64];
  snprintf(dir, sizeof dir, "%s.synced", trace_file);
  syscall(SYS_mkdirat, AT_FDCWD, dir, 0755);
  snprintf(copy_name, size, "%d-%ld", static_cast<int>(getpid()), ++copies);
  snprintf(copy, sizeof copy, "%s/%s", dir, copy_name);
  snprintf(source, sizeof source, "/proc/self/fd/%d", fd);
  // Opening the /proc link gives a second open file with its own position, so the caller's offset
  // stays put and a descriptor opened only for writing can be copied too.
  const int from = RawOpen(source, O_RDONLY | O_CLOEXEC);
  const int to = RawOpen(copy, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  char buffer[65536];
  for (ssize_t n; from >= 0 && to >= 0 && (n = read(from, buffer, sizeof buffer)) > 0;) {
    RawWriteAll(to, buffer, static_cast<size_t>(n));
  }
  if (from >= 0) close(from);
  if (to >= 0) close(to);
}

bool IsRegular(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void Start(int argc, char** argv) {
  trace_file = getenv("KALVREX_FAULT_TRACE");
  if (trace_file != nullptr && *trace_file == '\0') trace_file = nullptr;
  const char* drop = getenv("KALVREX_FAULT_DROP_SYNC");
  if (drop == nullptr) return;
  // With "file:P01.TXT", drop_kind becomes "file" and drop_here is set if some argument after the
  // program's name equals "P01.TXT" exactly. A kind of eight characters or more is refused, which
  // keeps the terminating zero in drop_kind.
  const char* colon = strchr(drop, ':');
  if (colon == nullptr || static_cast<size_t>(colon - drop) >= sizeof drop_kind) return;
  memcpy(drop_kind, drop, static_cast<size_t>(colon - drop));
  for (int i = 1; i < argc; ++i) drop_here = drop_here || strcmp(argv[i], colon + 1) == 0;
}

bool Tracing() { return trace_file != nullptr; }

// Only the parent directory is resolved and the last part is kept as given, so a symlink is named
// itself and the name need not exist. From /w/home, "../IN/P01.TXT" has the parent "../IN" and
// becomes "/w/IN/P01.TXT".
Resolved ResolveAt(int dirfd, const char* path) {
  const KeptErrno kept;
  Resolved resolved;
  if (!Tracing() || path == nullptr) return resolved;
  char parent[PATH_MAX + 64];
  const char* base = path;
  const char* slash = strrchr(path, '/');
  if (slash == nullptr) {
    snprintf(parent, sizeof parent, ".");
  } else {
    base = slash + 1;
    // For "/x" the parent is the slash itself, so one character is kept rather than none.
    const int length = slash == path ? 1 : static_cast<int>(slash - path);
    snprintf(parent, sizeof parent, "%.*s", length, path);
  }
  char where[2 * PATH_MAX];
  if (parent[0] != '/' && dirfd != AT_FDCWD) {
    snprintf(where, sizeof where, "/proc/self/fd/%d/%s", dirfd, parent);
  } else {
    snprintf(where, sizeof where, "%s", parent);
  }
  char real[PATH_MAX];
  if (realpath(where, real) == nullptr) {
    snprintf(resolved.path, sizeof resolved.path, "%s", path);
  } else {
    snprintf(resolved.path, sizeof resolved.path, "%s%s%s", real, strcmp(real, "/") == 0 ? "" : "/",
             base);
  }
  return resolved;
}

off_t WriteStart(int fd) {
  if (!Tracing()) return -1;
  const KeptErrno kept;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int flags = fcntl(fd, F_GETFL);
  // An appending write ignores the position and lands at the end, so the size before the write is
  // its start.
  if (flags >= 0 && (flags & O_APPEND) != 0) return st.st_size;
  return lseek(fd, 0, SEEK_CUR);
}

void Written(int fd, off_t start, ssize_t count) {
  if (!Tracing() || start < 0 || count <= 0) return;
  const KeptErrno kept;
  char path[PATH_MAX];
  if (PathOfFd(fd, path, sizeof path)) Record("W").Number(start).Number(count).Path(path).Append();
}

void Truncated(int fd, off_t length) {
  if (!Tracing()) return;
  const KeptErrno kept;
  char path[PATH_MAX];
  if (IsRegular(fd) && PathOfFd(fd, path, sizeof path)) {
    Record("T").Number(length).Path(path).Append();
  }
}

int Sync(int fd, const char* call, int (*sync)(int fd)) {
  if (!Tracing()) return sync(fd);
  struct stat st {};
  const int stat_rc = fstat(fd, &st);
  const char* kind = stat_rc != 0          ? nullptr
                     : S_ISDIR(st.st_mode) ? "dir"
                     : S_ISREG(st.st_mode) ? "file"
                                           : nullptr;
  if (kind == nullptr) return sync(fd);
  const bool dropped = drop_here && strcmp(kind, drop_kind) == 0;
  // A dropped sync returns 0, so the caller carries on just as after a real one.
  const int rc = dropped ? 0 : sync(fd);
  // Taken only after the sync, so the errno given back is the one the sync left; saved earlier, it
  // would hide the sync's own error.
  const KeptErrno kept;
  char copy[64] = "-";
  if (!dropped && rc == 0 && strcmp(kind, "file") == 0) CopyAside(fd, copy, sizeof copy);
  char path[PATH_MAX];
  if (PathOfFd(fd, path, sizeof path)) {
    Record("S")
        .Word(kind)
        .Word(call)
        .Word(dropped ? "dropped" : "kept")
        .Word(copy)
        .Path(path)
        .Append();
  }
  return rc;
}

void SyncedRange(int fd) {
  if (!Tracing()) return;
  const KeptErrno kept;
  char path[PATH_MAX];
  if (IsRegular(fd) && PathOfFd(fd, path, sizeof path)) {
    Record("S").Word("file").Word("sync_file_range").Word("kept").Word("-").Path(path).Append();
  }
}

bool ExistsAt(int dirfd, const char* path) {
  const KeptErrno kept;
  struct stat st {};
  // Without following links, a dangling symlink counts as an existing name.
  return fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void Created(int fd) {
  if (!Tracing() || fd < 0) return;
  const KeptErrno kept;
  char path[PATH_MAX];
  if (PathOfFd(fd, path, sizeof path)) AppendPathRecord("C", path);
}

void MadeDirectory(const Resolved& path) {
  if (!Tracing()) return;
  const KeptErrno kept;
  AppendPathRecord("M", path.path);
}

void Renamed(const Resolved& from, const Resolved& to) {
  if (!Tracing()) return;
  const KeptErrno kept;
  Record("R").Path(from.path).Path(to.path).Append();
}

void Erased(const Resolved& path, bool directory) {
  if (!Tracing()) return;
  const KeptErrno kept;
  AppendPathRecord(directory ? "X" : "U", path.path);
}

}  // namespace kalvrex::sweep::trace
