#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/host_path.h"
#include "common/scratch_removal.h"
#include "platform/dos_error.h"

namespace kalvrex::platform {

namespace {

int LastError() { return DosErrorFromErrno(errno); }

// ENOENT says nothing of which component is missing; DOS does: 2 when only
// the last one is, 3 when the directory itself is not there.
int MissingError(const std::string& path) {
  struct stat st;
  if (::stat(common::DirectoryPart(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return kDosFileNotFound;
  return kDosPathNotFound;
}

int ErrorFor(const std::string& path) { return errno == ENOENT ? MissingError(path) : LastError(); }

bool OwnerMayWrite(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

// O_NONBLOCK keeps the open of a FIFO from waiting for its other end. It
// changes nothing for a regular file, so only what is not one pays for the
// call that clears it.
bool ClearNonBlocking(int fd, const struct stat& st) {
  return S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) == 0;
}

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Opened with O_NOFOLLOW: a final link is refused (5); a loop of links on
// the way stays a path that is not found.
int WriteOpenError(const std::string& path) {
  if (errno == ELOOP && IsLink(path)) return kDosAccessDenied;
  return ErrorFor(path);
}

// An existing file opened for writing: refused when read-only or a directory,
// whatever the process's privileges. *size: its size at the open.
int OpenExisting(const std::string& path, bool empty_it, FileHandle* handle, int extra_flags = 0,
                 struct stat* opened = nullptr) {
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | extra_flags);
  if (fd < 0) return WriteOpenError(path);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || !OwnerMayWrite(st) ||
      !ClearNonBlocking(fd, st)) {
    ::close(fd);
    return kDosAccessDenied;
  }
  if (opened != nullptr) *opened = st;
  if (empty_it && ::ftruncate(fd, 0) != 0) {
    const int err = LastError();
    ::close(fd);
    return err;
  }
  *handle = fd;
  return kDosOk;
}

// Only regular files are read (links to them included): a FIFO or a device
// such as /dev/zero under a header's name would hang the run. O_NONBLOCK
// keeps the open of a FIFO from waiting for a writer; on the regular file
// that is read it has no effect, so it is left set.
int OpenForReading(const std::string& path, FileHandle* handle, struct stat* opened = nullptr) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return ErrorFor(path);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kDosAccessDenied;
  }
  if (opened != nullptr) *opened = st;
  *handle = fd;
  return kDosOk;
}

int CreateFile(const std::string& path, FileHandle* handle) {
  // A new file first, so that an existing one is never emptied before its
  // read-only bit has been looked at.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // O_EXCL never follows a final link, dangling or not: it is EEXIST, and
    // the open of the existing name below refuses it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *handle = fd;
      return kDosOk;
    }
    if (errno != EEXIST) return ErrorFor(path);
    const int result = OpenExisting(path, true, handle);
    if (result != kDosFileNotFound) return result;  // gone meanwhile: try again
  }
  return kDosAccessDenied;
}

// The file a lock is held on, made when missing. A final link is refused
// (5) as the log refuses it: opened with O_CREAT, a dangling one would make
// a file at its target. A directory reached through a link is still the
// directory, and is locked as itself.
int OpenToLock(const std::string& path, int* fd) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    *fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (*fd >= 0) return kDosOk;
    if (errno == ELOOP && IsLink(path)) {
      *fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
      return *fd >= 0 ? kDosOk : kDosAccessDenied;
    }
    if (errno != ENOENT) return ErrorFor(path);
    // O_EXCL never follows a final link: a link made meanwhile is EEXIST.
    *fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (*fd >= 0) return kDosOk;
    if (errno != EEXIST) return ErrorFor(path);
  }
  return kDosAccessDenied;
}

bool EntryIsDir(const std::string& dir, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
  struct stat st;
  return ::stat((dir + "/" + entry.d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host's answer, asked afresh.
std::string AskCurrentDir() {
  std::string dir(256, '\0');
  for (;;) {
    if (::getcwd(dir.data(), dir.size()) != nullptr) {
      dir.resize(dir.find('\0'));
      return dir;
    }
    if (errno != ERANGE) return "";  // removed under us: nothing relative may resolve
    dir.resize(dir.size() * 2);
  }
}

// All but whether it may be run, which takes a look of its own.
void StatusFrom(const struct stat& st, FileStatus* status) {
  status->is_dir = S_ISDIR(st.st_mode);
  status->is_special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
  status->read_only = !OwnerMayWrite(st);
  status->size = static_cast<std::uint64_t>(st.st_size);
  status->executable = false;
  status->device = static_cast<std::uint64_t>(st.st_dev);
  status->inode = static_cast<std::uint64_t>(st.st_ino);
  status->modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                        static_cast<std::int64_t>(st.st_mtim.tv_nsec);
}

}  // namespace

PosixFileSystem::PosixFileSystem()
    : watcher_(common::MakeHostDirWatcher()), index_(watcher_.get(), common::HostDirAccess()) {}

int PosixFileSystem::Stat(const std::string& path, FileStatus* status) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return ErrorFor(path);
  StatusFrom(st, status);
  // Without any execute bit nobody may run it, root neither: no need to ask.
  status->executable = S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 &&
                       ::access(path.c_str(), X_OK) == 0;
  return kDosOk;
}

int PosixFileSystem::MayUse(const std::string& path, Use use, bool* owned) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return ErrorFor(path);
  *owned = st.st_uid == ::geteuid();
  int mode = use == Use::kChange ? R_OK | W_OK : R_OK;
  if (S_ISDIR(st.st_mode)) mode |= X_OK;
  // The effective ids, as every open and creation of the run is judged.
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return kDosOk;
  return errno == EACCES || errno == EROFS ? kDosAccessDenied : LastError();
}

bool PosixFileSystem::Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

common::CaseBlindAnswer PosixFileSystem::FindCaseBlind(const std::string& dir,
                                                       std::string_view name,
                                                       bool as_written_missing) {
  return index_.LookUp(dir, name, as_written_missing);
}

bool PosixFileSystem::KnownMissing(const std::string& dir, std::span<const std::string_view> names,
                                   common::HeldHash held_hash) {
  return index_.KnownMissing(dir, names, held_hash);
}

int PosixFileSystem::ListDir(const std::string& path, std::vector<DirEntry>* entries) {
  entries->clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return ErrorFor(path);
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") entries->push_back({name, EntryIsDir(path, *entry)});
    errno = 0;
  }
  const int err = errno != 0 ? LastError() : kDosOk;
  ::closedir(dir);
  return err;
}

int PosixFileSystem::ForEachName(const std::string& path,
                                 const std::function<void(const std::string& name)>& each) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return ErrorFor(path);
  std::string name;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    name = entry->d_name;
    if (name != "." && name != "..") each(name);
    errno = 0;
  }
  const int err = errno != 0 ? LastError() : kDosOk;
  ::closedir(dir);
  return err;
}

int PosixFileSystem::MakeDir(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 ? kDosOk : ErrorFor(path);
}

int PosixFileSystem::Open(const std::string& path, OpenMode mode, FileHandle* handle) {
  *handle = kNoFile;
  switch (mode) {
    case OpenMode::kRead:
      return OpenForReading(path, handle);
    case OpenMode::kReadWrite:
      return OpenExisting(path, false, handle);
    case OpenMode::kCreate:
      return CreateFile(path, handle);
  }
  return kDosAccessDenied;
}

int PosixFileSystem::OpenSized(const std::string& path, OpenMode mode, FileHandle* handle,
                               std::uint64_t* size) {
  *handle = kNoFile;
  *size = 0;
  struct stat st {};
  int err = kDosAccessDenied;
  if (mode == OpenMode::kRead) {
    err = OpenForReading(path, handle, &st);
  } else if (mode == OpenMode::kReadWrite) {
    err = OpenExisting(path, false, handle, 0, &st);
  } else {
    return FileSystem::OpenSized(path, mode, handle, size);
  }
  if (err == kDosOk) *size = static_cast<std::uint64_t>(st.st_size);
  return err;
}

int PosixFileSystem::Read(FileHandle handle, char* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  for (;;) {
    const ssize_t n = ::read(handle, buffer, size);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return kDosOk;
    }
    if (errno != EINTR) return LastError();
  }
}

int PosixFileSystem::ReadAt(FileHandle handle, std::uint64_t offset, char* buffer, std::size_t size,
                            std::size_t* got) {
  *got = 0;
  for (;;) {
    const ssize_t n = ::pread(handle, buffer, size, static_cast<off_t>(offset));
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return kDosOk;
    }
    if (errno != EINTR) return LastError();
  }
}

int PosixFileSystem::Write(FileHandle handle, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(handle, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? LastError() : kDosDiskWrite;
      return err == kDosDiskRead ? kDosDiskWrite : err;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return kDosOk;
}

int PosixFileSystem::Seek(FileHandle handle, std::uint64_t offset) {
  return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? LastError() : kDosOk;
}

int PosixFileSystem::SizeAndReadOnly(FileHandle handle, std::uint64_t* size, bool* read_only) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return LastError();
  *size = static_cast<std::uint64_t>(st.st_size);
  *read_only = !OwnerMayWrite(st);
  return kDosOk;
}

int PosixFileSystem::Size(FileHandle handle, std::uint64_t* size) {
  bool read_only = false;
  return SizeAndReadOnly(handle, size, &read_only);
}

// One call where the file is longer than `back`, as a log soon is; a
// shorter one is measured and read from its start.
int PosixFileSystem::SeekBeforeEnd(FileHandle handle, std::uint64_t back, std::uint64_t* size) {
  const off_t at = ::lseek(handle, -static_cast<off_t>(back), SEEK_END);
  if (at >= 0) {
    *size = static_cast<std::uint64_t>(at) + back;
    return kDosOk;
  }
  if (errno != EINVAL) return LastError();
  // Shorter than back: read from its start, which an empty file is at.
  const off_t end = ::lseek(handle, 0, SEEK_END);
  if (end < 0) return LastError();
  *size = static_cast<std::uint64_t>(end);
  return end == 0 ? kDosOk : Seek(handle, 0);
}

// O_APPEND puts each write at the end without a seek; the size comes from
// the look that refuses what may not be written.
int PosixFileSystem::OpenToAppend(const std::string& path, FileHandle* handle, FileStatus* opened) {
  *handle = kNoFile;
  struct stat st {};
  const int err = OpenExisting(path, false, handle, O_APPEND, &st);
  if (err == kDosOk) StatusFrom(st, opened);
  return err;
}

int PosixFileSystem::Truncate(FileHandle handle, std::uint64_t size) {
  return ::ftruncate(handle, static_cast<off_t>(size)) != 0 ? LastError() : kDosOk;
}

int PosixFileSystem::Close(FileHandle handle) {
  // The descriptor is gone even when close reports an error, so no retry.
  return ::close(handle) != 0 && errno != EINTR ? LastError() : kDosOk;
}

// A read lease is refused (EAGAIN) while any other descriptor has the file
// open for writing. Not the owner, or no leases here: the file is complete.
// What is no regular file takes no lease (EINVAL), so needs no test first.
int PosixFileSystem::Sync(FileHandle handle) { return ::fsync(handle) == 0 ? kDosOk : LastError(); }

int PosixFileSystem::SyncDir(const std::string& path) {
  for (const auto& [lock, locked] : locks_) {
    if (locked == path) return ::fsync(lock) == 0 ? kDosOk : LastError();
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrorFor(path);
  const int err = ::fsync(fd) == 0 ? kDosOk : LastError();
  ::close(fd);
  return err;
}

bool PosixFileSystem::HasOtherWriter(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  bool writer = false;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  } else {
    writer = errno == EAGAIN;
  }
  ::close(fd);
  return writer;
}

FileSystem::Lease PosixFileSystem::TakeReadLease(const std::string& path, FileHandle* lease) {
  *lease = kNoFile;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Lease::kNone;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    *lease = fd;
    return Lease::kHeld;
  }
  const bool writer = errno == EAGAIN;
  ::close(fd);
  return writer ? Lease::kOtherWriter : Lease::kNone;
}

// A writer's open breaks the lease: from then on the kernel reports the
// type it is being broken to (or none once it has gone), not a read lease.
bool PosixFileSystem::LeaseBroken(FileHandle lease) {
  return ::fcntl(lease, F_GETLEASE) != F_RDLCK;
}

void PosixFileSystem::ReleaseLease(FileHandle lease) {
  if (lease == kNoFile) return;
  // The lease goes with the last descriptor of the open file, and this one
  // is the only one (close-on-exec kept it from every child): no F_UNLCK.
  ::close(lease);
}

int PosixFileSystem::Remove(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return ErrorFor(path);
  if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) || !OwnerMayWrite(st)) return kDosAccessDenied;
  return ::unlink(path.c_str()) == 0 ? kDosOk : ErrorFor(path);
}

int PosixFileSystem::RemoveOwn(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return kDosOk;
  return errno == EISDIR || errno == EPERM ? kDosAccessDenied : ErrorFor(path);
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  // The host's rename: an existing target is replaced in one step.
  return ::rename(from.c_str(), to.c_str()) == 0 ? kDosOk : ErrorFor(from);
}

int PosixFileSystem::RemoveScratch(const std::string& path) {
  const int err = common::RemoveScratchPath(path.c_str());
  if (err == 0) return kDosOk;
  if (err == ELOOP) return kDosAccessDenied;  // a link or a special file: not scratch
  errno = err;
  return ErrorFor(path);
}

int PosixFileSystem::ChangeDir(const std::string& path) {
  if (::chdir(path.c_str()) != 0) return ErrorFor(path);
  // A plain absolute path is the directory's name as the caller knows it,
  // as a shell's PWD is; any other is asked for when it is needed.
  if (common::IsPlainAbsolute(path)) {
    cwd_ = path;
  } else {
    cwd_.reset();
  }
  return kDosOk;
}

const std::string& PosixFileSystem::CurrentDir() {
  if (!cwd_) cwd_ = AskCurrentDir();
  return *cwd_;
}

int PosixFileSystem::Lock(const std::string& path, bool wait, FileHandle* lock) {
  int fd = -1;
  if (const int err = OpenToLock(path, &fd)) return err;
  return LockOpened(fd, path, wait, lock);
}

int PosixFileSystem::LockDir(const std::string& path, bool wait, FileHandle* lock) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (fd < 0) return ErrorFor(path);
  return LockOpened(fd, path, wait, lock);
}

int PosixFileSystem::LockOpened(int fd, const std::string& path, bool wait, FileHandle* lock) {
  // flock, not fcntl: a directory can only be opened for reading, and a
  // lock of the open file description is not lost when another descriptor
  // of the same file closes.
  int locked;
  while ((locked = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    const int err = errno == EWOULDBLOCK ? kDosLockViolation : LastError();
    ::close(fd);
    return err;
  }
  *lock = fd;
  locks_.emplace_back(fd, path);
  return kDosOk;
}

int PosixFileSystem::Unlock(FileHandle lock) {
  std::erase_if(locks_, [lock](const auto& held) { return held.first == lock; });
  // Closing the only descriptor of the description releases the lock.
  return ::close(lock) == 0 ? kDosOk : LastError();
}

std::unique_ptr<FileSystem> MakePosixFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace kalvrex::platform
