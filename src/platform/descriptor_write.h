#pragma once
// Writing a whole text to a descriptor that may be non-blocking (a console
// the parent left so, a socket opened so). SIGPIPE is ignored by the
// program (dos/posix_host), so a closed peer is a failed write.
#include <string_view>

namespace kalvrex::platform {

// Every byte, or false: a failed write, or, while the descriptor takes no
// more, a wait longer than wait_ms (-1: no limit).
bool WriteWhole(int fd, std::string_view bytes, int wait_ms);

}  // namespace kalvrex::platform
