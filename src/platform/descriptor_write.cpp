/*
 * Writes until no bytes are left, polling whenever the descriptor is full.
 */
#include "platform/descriptor_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kalvrex::platform {

namespace {

bool WaitWritable(int fd, int wait_ms) {
  pollfd p{fd, POLLOUT, 0};
  int r;
  do {
    r = ::poll(&p, 1, wait_ms);
  } while (r < 0 && errno == EINTR);
  // An error or hang-up reported without POLLOUT counts as not writable.
  return r > 0 && (p.revents & POLLOUT) != 0;
}

}  // namespace

bool WriteWhole(int fd, std::string_view bytes, int wait_ms) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      // A write may take only part; the rest goes round again.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // wait_ms limits each stall, not the whole call.
      if (!WaitWritable(fd, wait_ms)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace kalvrex::platform
