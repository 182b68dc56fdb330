#pragma once
// The system log as syslog(3) reaches it: one datagram a line to the local
// syslog socket, in the BSD syslog format (RFC 3164) that journald and
// rsyslog read, the text in UTF-8.
#include <ctime>
#include <string>
#include <string_view>

#include "platform/system_log.h"

namespace kalvrex::platform {

// The identifier the lines carry (journalctl -t kalvrex).
inline constexpr std::string_view kSystemLogIdent = "kalvrex";

// /dev/log, unless KALVREX_SYSLOG_SOCKET names another socket: for tests,
// which read the lines back through a socket of their own.
std::string SystemLogSocketPath();

// "<PRI>Mmm dd hh:mm:ss kalvrex[PID]: TEXT", PRI of the user facility.
std::string SystemLogDatagram(SystemLogLevel level, const std::tm& local_time, int pid,
                              std::string_view utf8_text);

class PosixSystemLog : public SystemLog {
 public:
  explicit PosixSystemLog(std::string socket_path) : socket_path_(std::move(socket_path)) {}
  ~PosixSystemLog() override;
  PosixSystemLog(const PosixSystemLog&) = delete;
  PosixSystemLog& operator=(const PosixSystemLog&) = delete;

  void Write(SystemLogLevel level, std::string_view text) override;

 private:
  bool Connect();
  void Disconnect();

  std::string socket_path_;
  int fd_ = -1;
  bool stream_ = false;    // a syslog daemon that listens on a stream socket
  bool given_up_ = false;  // no daemon, or one that stopped reading
};

}  // namespace kalvrex::platform
