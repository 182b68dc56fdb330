/*
 * Wraps the POSIX file calls so that a short or interrupted transfer is carried on and a real
 * error becomes a failure naming the file. Reads and WriteAllAt take an offset and leave the write
 * position alone, while WriteAll and CopyRange move that of the file they write, so both kinds can
 * be mixed on one handle.
 */
#include "kit/io/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/host_path.h"
#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

void FileHandle::Close() {
  // The handle gives the descriptor up first, so it is not closed again after a failed close.
  // EINTR is let pass because on Linux the descriptor is gone by then.
  const int fd = fd_.Release();
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) FailSystem(name_, errno);
}

FileHandle OpenForReading(const std::string& path) {
  // O_NOFOLLOW tests only the last part of the path; a link there gives ELOOP, which gets its own
  // message.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) Fail(path + ": is a link; refused");
    FailSystem(path, errno);
  }
  return FileHandle(fd, path);
}

std::uint64_t FileSize(const FileHandle& file) {
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) FailSystem(file.name(), errno);
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t ReadAtInto(const FileHandle& file, std::uint64_t offset, char* buffer,
                       std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(file.fd(), buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailSystem(file.name(), errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::string ReadAt(const FileHandle& file, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  bytes.resize(ReadAtInto(file, offset, bytes.data(), count));
  return bytes;
}

void WriteAll(const FileHandle& file, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(file.fd(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailSystem(file.name(), errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void WriteAllAt(const FileHandle& file, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(file.fd(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailSystem(file.name(), errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
}

std::uint64_t Position(const FileHandle& file) {
  off_t at = ::lseek(file.fd(), 0, SEEK_CUR);
  if (at < 0) FailSystem(file.name(), errno);
  return static_cast<std::uint64_t>(at);
}

void CopyRange(const FileHandle& from, std::uint64_t offset, std::uint64_t count,
               const FileHandle& to) {
  std::string buffer(1 << 20, '\0');
  while (count > 0) {
    std::size_t want = count < buffer.size() ? static_cast<std::size_t>(count) : buffer.size();
    std::size_t got = ReadAtInto(from, offset, buffer.data(), want);
    // The range must lie wholly in the source. A copy of 2.5 MiB goes in steps of 1, 1 and 0.5
    // MiB, and a file that ends sooner fails here instead of looping for ever.
    if (got == 0) Fail(from.name() + ": ends before its last member");
    WriteAll(to, std::string_view(buffer.data(), got));
    offset += got;
    count -= got;
  }
}

void SyncFile(const FileHandle& file) {
  if (::fsync(file.fd()) != 0) FailSystem(file.name(), errno);
}

void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) FailSystem(dir, errno);
  int rc = ::fsync(fd);
  // Saved now, since close may overwrite errno.
  int err = errno;
  ::close(fd);
  // EINVAL means the file system cannot sync a directory, which is no fault.
  if (rc != 0 && err != EINVAL) FailSystem(dir, err);
}

std::string DirectoryOf(const std::string& path) { return common::DirectoryPart(path); }

std::string BaseNameOf(const std::string& path) { return common::FileNamePart(path); }

mode_t NewFileMode() {
  // umask can be read only by setting it, so it is zero for a moment and then put back; no other
  // thread should create files meanwhile. A umask of 022 gives 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace kalvrex::kit
