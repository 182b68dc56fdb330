#include "dos/posix_host.h"

#include <signal.h>
#include <unistd.h>

#include "platform/posix_file_system.h"

namespace kalvrex::dos {

PosixHost::PosixHost()
    : files_(platform::MakePosixFileSystem()),
      console_(STDOUT_FILENO, platform::DetectConsoleMode()),
      before_(platform::CurrentHost()) {
  ::signal(SIGPIPE, SIG_IGN);
  // A writer opening a file the run holds a lease on sends this; its
  // default would end the run. The run asks the lease instead.
  ::signal(SIGIO, SIG_IGN);
  platform::InstallHost(
      platform::Host{files_.get(), &commands_, &console_, &clock_, &environment_, &system_log_});
}

PosixHost::~PosixHost() { platform::InstallHost(before_); }

}  // namespace kalvrex::dos
