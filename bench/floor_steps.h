// The file work the floors of the scale bench do, each step in the fewest
// calls any program doing Kalvrex's job could make: what a header or a
// saved record needs at the least, whoever writes the code.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace floor_steps {

inline bool ReadSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[512];
  const bool read = ::read(fd, buffer, sizeof buffer) > 0;
  ::close(fd);
  return read;
}

// Is the described file still being received? A read lease, taken and given back.
inline bool LeaseAndGiveBack(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool leased =
      ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0 && ::fcntl(fd, F_SETLEASE, F_UNLCK) == 0;
  ::close(fd);
  return leased;
}

// Erased and made anew: unlink and create is the cheap way (see README).
inline bool WriteNew(const std::string& path, const std::string& text) {
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && written;
}

// A line appended by its own open, as to a file another process may read;
// *before: the length the file had.
inline bool Append(const std::string& path, const std::string& line, off_t* before = nullptr) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (before != nullptr) *before = ::lseek(fd, 0, SEEK_END);
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  return ::close(fd) == 0 && written;
}

// An entry taken back: the file it listed was kept.
inline bool Cut(const std::string& path, off_t length) {
  return ::truncate(path.c_str(), length) == 0;
}

// What a power cut must not lose: a record of the work under way, on the
// disk before the step that cannot be undone (file, then name), and gone
// once the work is done.
constexpr const char* kRecord = "floor.int";
inline bool WriteSyncedRecord(const std::string& text) {
  const std::string scratch = std::string(kRecord) + ".new";
  const int fd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool synced = ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written || !synced || ::rename(scratch.c_str(), kRecord) != 0) {
    return false;
  }
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool dir_synced = ::fsync(dir) == 0;
  return ::close(dir) == 0 && dir_synced;
}
inline bool RemoveRecord() { return ::unlink(kRecord) == 0; }

inline bool StartAndWait(char** argv) {
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child;
}

}  // namespace floor_steps
