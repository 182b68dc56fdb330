#pragma once
// The services the program runs on. main installs the POSIX ones; unit
// tests install the fakes. The rest of the program reaches the host through
// here, but for child starts (common/child_start), the archive check's
// locale (utf8_locale) and the SIGPIPE setting at start (dos/posix_host).
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/system_log.h"

namespace kalvrex::platform {

struct Host {
  FileSystem* files = nullptr;
  CommandRunner* commands = nullptr;
  Console* console = nullptr;
  Clock* clock = nullptr;
  Environment* environment = nullptr;
  SystemLog* system_log = nullptr;
};

void InstallHost(const Host& host);
const Host& CurrentHost();

inline FileSystem& HostFiles() { return *CurrentHost().files; }
inline CommandRunner& HostCommands() { return *CurrentHost().commands; }
inline Console& HostConsole() { return *CurrentHost().console; }
inline Clock& HostClock() { return *CurrentHost().clock; }
inline Environment& HostEnv() { return *CurrentHost().environment; }
inline SystemLog& HostSystemLog() { return *CurrentHost().system_log; }

}  // namespace kalvrex::platform
