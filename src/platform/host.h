#pragma once
// The services the program runs on. main installs the POSIX ones; unit
// tests install the fakes. Everything else reaches the host only through here.
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace kalvrex::platform {

struct Host {
  FileSystem* files = nullptr;
  CommandRunner* commands = nullptr;
  Console* console = nullptr;
  Clock* clock = nullptr;
  Environment* environment = nullptr;
};

void InstallHost(const Host& host);
const Host& CurrentHost();

inline FileSystem& Files() { return *CurrentHost().files; }
inline CommandRunner& Commands() { return *CurrentHost().commands; }
inline Console& TheConsole() { return *CurrentHost().console; }
inline Clock& TheClock() { return *CurrentHost().clock; }
inline Environment& Env() { return *CurrentHost().environment; }

}  // namespace kalvrex::platform
