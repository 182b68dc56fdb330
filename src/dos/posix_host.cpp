#include "dos/posix_host.h"

#include <signal.h>
#include <unistd.h>

#include <memory>

#include "dos/dos_command_runner.h"
#include "platform/posix_clock.h"
#include "platform/posix_console.h"
#include "platform/posix_environment.h"
#include "platform/posix_file_system.h"

namespace kalvrex::platform {

void InstallPosixHost() {
  // A closed pipe on standard output is a failed write (the unchecked-I/O
  // stop), not a silent death by signal.
  ::signal(SIGPIPE, SIG_IGN);
  static const std::unique_ptr<FileSystem> files = MakePosixFileSystem();
  static DosCommandRunner commands;
  static PosixConsole console(STDOUT_FILENO, DetectConsoleMode());
  static PosixClock clock;
  static PosixEnvironment environment;
  InstallHost(Host{files.get(), &commands, &console, &clock, &environment});
}

}  // namespace kalvrex::platform
