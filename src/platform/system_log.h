#pragma once
// The system log (journald, rsyslog): a copy of the run log's lines for a
// sysop who reads the node's history there. Texts are CP866; the
// implementation decides how they reach the host.
#include <string_view>

namespace kalvrex::platform {

enum class SystemLogLevel { kInfo, kError };

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  // One line, CP866 text without a line end. The run never stops for the
  // system log: the log file is the record, this is a copy.
  virtual void Write(SystemLogLevel level, std::string_view text) = 0;
};

}  // namespace kalvrex::platform
