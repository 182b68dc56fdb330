#include "fuzz_home.h"

#include "run/settings.h"
#include "support/fake_home.h"

namespace kalvrex::fuzzing {

FuzzHome::FuzzHome() {
  fakes::LayOutSysopHome(host);
  // What the readers consult; a harness sets the rest it needs.
  Settings.Counter = "NO";
  Settings.WriteFr = "YES";
  Settings.From = "From:";
  Settings.MainBox = "/in/";
}

void RunGuarded(const std::function<void()>& body) { (void)fakes::ExitCodeOf(body); }

}  // namespace kalvrex::fuzzing
