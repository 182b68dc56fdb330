#pragma once
// A fresh fake host for one fuzz input, laid out as a sysop's: /home holds
// the run log, /in is current, the settings are the usual ones. Nothing of
// one input reaches the next.
#include <functional>

#include "support/fake_home.h"
#include "support/fake_host.h"

namespace kalvrex::fuzzing {

struct FuzzHome {
  FuzzHome();
  fakes::FakeHost host;
  fakes::FakeRun run;
};

// Runs body; a stop of the run (RunEnded) is an ordinary outcome for bad
// input, anything else escaping is a fault and ends the fuzzer.
void RunGuarded(const std::function<void()>& body);

}  // namespace kalvrex::fuzzing
