#include "platform/posix_system_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/codepage.h"
#include "platform/descriptor_write.h"

namespace kalvrex::platform {

namespace {

// A syslog daemon that does not read gets this long; then the run goes on
// without the system log rather than be held up.
constexpr int kSendWaitMs = 1000;

int PriorityOf(SystemLogLevel level) {
  return LOG_USER | (level == SystemLogLevel::kError ? LOG_ERR : LOG_INFO);
}

}  // namespace

std::string SystemLogSocketPath() {
  const char* path = std::getenv("KALVREX_SYSLOG_SOCKET");
  return path != nullptr && *path != '\0' ? std::string(path) : std::string("/dev/log");
}

std::string SystemLogDatagram(SystemLogLevel level, const std::tm& local_time, int pid,
                              std::string_view utf8_text) {
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local_time) == 0) stamp[0] = '\0';
  std::string datagram = "<" + std::to_string(PriorityOf(level)) + ">" + stamp + " ";
  datagram += kSystemLogIdent;
  datagram += "[" + std::to_string(pid) + "]: ";
  datagram += utf8_text;
  return datagram;
}

PosixSystemLog::~PosixSystemLog() { Disconnect(); }

bool PosixSystemLog::Connect() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path_.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socket_path_.data(), socket_path_.size());
  // Datagrams first, as syslog(3) does; a daemon on a stream socket refuses
  // them with EPROTOTYPE.
  for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
    fd_ = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return false;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      stream_ = type == SOCK_STREAM;
      return true;
    }
    const int err = errno;
    Disconnect();
    if (err != EPROTOTYPE) return false;
  }
  return false;
}

void PosixSystemLog::Disconnect() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void PosixSystemLog::Write(SystemLogLevel level, std::string_view text) {
  if (given_up_) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::string datagram =
      SystemLogDatagram(level, local, static_cast<int>(::getpid()), common::Cp866ToUtf8(text));
  // A daemon restarted since the last line closed the old connection: one
  // new one is tried. A daemon that is gone or does not read gets no more
  // lines in this run, so it costs the run one wait, not one a line.
  for (int attempt = 0; attempt < 2 && !given_up_; ++attempt) {
    if (fd_ < 0 && !Connect()) break;
    // On a stream each message ends in a NUL, as syslog(3) sends it.
    if (WriteWhole(fd_, std::string_view(datagram.c_str(), datagram.size() + (stream_ ? 1 : 0)),
                   kSendWaitMs)) {
      return;
    }
    Disconnect();
  }
  given_up_ = true;
}

}  // namespace kalvrex::platform
