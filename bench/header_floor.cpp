// The second floor of the scale bench: per header of a directory of N
// headers, the least any program doing Kalvrex's job must ask of the file
// system, and one child start. It reads the header, takes and gives back a
// read lease on the described file (is it still being received?), erases
// and writes file_id.diz, and appends a line to a log before and after the
// child, each by its own open, as a log another process may also read.
// What Kalvrex costs beyond this is what its own bookkeeping adds.
// Usage: header_floor COUNT DIR LOG PROGRAM [ARGS...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

bool ReadHeader(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[512];
  const bool read = ::read(fd, buffer, sizeof buffer) > 0;
  ::close(fd);
  return read;
}

bool LeaseAndGiveBack(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool leased =
      ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0 && ::fcntl(fd, F_SETLEASE, F_UNLCK) == 0;
  ::close(fd);
  return leased;
}

bool WriteNew(const std::string& path, const std::string& text) {
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && written;
}

bool Append(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  return ::close(fd) == 0 && written;
}

bool StartAndWait(char** argv) {
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: header_floor COUNT DIR LOG PROGRAM [ARGS...]\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  const std::string dir = argv[2];
  const std::string log = argv[3];
  for (long i = 0; i < count; ++i) {
    char base[24];
    std::snprintf(base, sizeof base, "H%05ld", i);
    const std::string name = dir + "/" + base;
    if (!ReadHeader(name + ".HDR") || !LeaseAndGiveBack(name + ".TXT") ||
        !WriteNew(dir + "/file_id.diz", std::string("File ") + base + "\r\n  from: R50.IN\r\n") ||
        !Append(log, std::string("Packing file \"") + base + ".TXT\" into " + base + ".RAR\r\n") ||
        !StartAndWait(argv + 4) ||
        !Append(log, std::string("File ") + base + ".TXT kept: archive " + base + ".RAR\r\n")) {
      std::perror(base);
      return 1;
    }
  }
  return 0;
}
