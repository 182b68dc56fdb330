#include "dos/posix_host.h"

#include <signal.h>
#include <unistd.h>

#include <memory>

#include "dos/dos_command_runner.h"
#include "platform/posix_clock.h"
#include "platform/posix_console.h"
#include "platform/posix_environment.h"
#include "platform/posix_file_system.h"

namespace kalvrex::dos {

void InstallPosixHost() {
  // A closed pipe on standard output is a failed write (the unchecked-I/O
  // stop), not a silent death by signal.
  ::signal(SIGPIPE, SIG_IGN);
  static const std::unique_ptr<platform::FileSystem> files = platform::MakePosixFileSystem();
  static DosCommandRunner commands;
  static platform::PosixConsole console(STDOUT_FILENO, platform::DetectConsoleMode());
  static platform::PosixClock clock;
  static platform::PosixEnvironment environment;
  platform::InstallHost(platform::Host{files.get(), &commands, &console, &clock, &environment});
}

}  // namespace kalvrex::dos
