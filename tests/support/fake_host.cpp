/*
 * Puts the fakes in as the platform host and turns a RunEnded into a plain number.
 */
#include "support/fake_host.h"

#include "platform/run_stop.h"

namespace kalvrex::fakes {

FakeHost::FakeHost() : previous_(platform::CurrentHost()) {
  platform::InstallHost(platform::Host{&files, &commands, &console, &clock, &env, &system_log});
}

// Runs before the members are destroyed, so the host is switched while its fakes still exist.
FakeHost::~FakeHost() { platform::InstallHost(previous_); }

int ExitCodeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const platform::RunEnded& ended) {
    return ended.exit_code;
  }
  return -1;
}

}  // namespace kalvrex::fakes
