/*
 * Copies a fuzz input into an anonymous in-memory file, going on after a partial write and
 * aborting on a failed one, then gives the descriptor to a FileHandle.
 */
#include "memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace kalvrex::fuzzing {

kit::FileHandle MemoryFile(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("fuzz-archive", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = write(fd, data + done, size - done);
    if (wrote <= 0) std::abort();
    done += static_cast<std::size_t>(wrote);
  }
  return kit::FileHandle(fd, "fuzz-archive");
}

}  // namespace kalvrex::fuzzing
