#pragma once
// The POSIX implementations of the host services, owned by main.
#include <memory>

#include "common/child_start.h"
#include "common/ending_signals.h"
#include "dos/dos_command_runner.h"
#include "platform/file_system.h"
#include "platform/host.h"
#include "platform/posix_clock.h"
#include "platform/posix_console.h"
#include "platform/posix_environment.h"
#include "platform/posix_system_log.h"

namespace kalvrex::dos {

// Made once in main and installed while it lives; the one before comes
// back after. A closed pipe on standard output becomes a failed write (the
// unchecked-I/O stop), not a silent death by signal. SIGTERM, SIGINT and
// SIGHUP still end the program, and the archiver it is running with it.
class PosixHost {
 public:
  PosixHost();
  ~PosixHost();
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

 private:
  std::unique_ptr<platform::FileSystem> files_;
  DosCommandRunner commands_;
  platform::PosixConsole console_;
  platform::PosixClock clock_;
  platform::PosixEnvironment environment_;
  platform::PosixSystemLog system_log_{platform::SystemLogSocketPath()};
  platform::Host before_;
  common::EndingSignals ending_{common::kChildTermGrace, nullptr};
};

}  // namespace kalvrex::dos
