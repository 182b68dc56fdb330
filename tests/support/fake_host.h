#pragma once
// One whole fake host: a test makes a FakeHost and the program under test
// sees only the fakes until it goes; the host before it comes back then.
#include <functional>

#include "platform/host.h"
#include "support/fake_file_system.h"
#include "support/fake_host_services.h"

namespace kalvrex::fakes {

struct FakeHost {
  FakeHost();
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  FakeFileSystem files;
  FakeConsole console;
  FakeClock clock;
  FakeEnvironment env;
  FakeCommandRunner commands;
  FakeSystemLog system_log;

 private:
  platform::Host previous_;
};

// The exit code with which body ended the run (RunEnded), or -1 when body
// returned normally.
int ExitCodeOf(const std::function<void()>& body);

}  // namespace kalvrex::fakes
