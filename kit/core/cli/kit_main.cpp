#include "kit/cli/kit_main.h"

#include <csignal>
#include <exception>
#include <iostream>

#include "common/child_start.h"
#include "common/ending_signals.h"
#include "common/scratch_list.h"
#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

namespace {

// A kit program ended by a signal gives its back end this long before it
// kills its group: its whole end must fit in the grace the run gives the
// kit program itself, or the run's SIGKILL comes before its scratch is gone.
constexpr std::chrono::seconds kBackEndGrace{2};
static_assert(kBackEndGrace < common::kChildTermGrace);

}  // namespace

int RunKitProgram(std::string_view program, int argc, char** argv, ProgramBody body) {
  // A full disk must show as a failed write, not end the program half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  // Its scratch files and work directories, for a signal that ends it.
  common::ScratchList scratch;
  const common::EndingSignals ending(kBackEndGrace, &scratch);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    DirLookup lookup;
    return body(args, lookup);
  } catch (const Declined& outcome) {
    std::cout << program << ": " << outcome.what() << '\n';
    return kExitFailed;
  } catch (const UsageFailure& failure) {
    std::cerr << program << ": " << failure.what() << '\n';
    return kExitBadUsage;
  } catch (const KitFailure& failure) {
    std::cerr << program << ": " << failure.what() << '\n';
    return kExitFailed;
  } catch (const std::exception& failure) {
    std::cerr << program << ": " << failure.what() << '\n';
    return kExitFailed;
  }
}

}  // namespace kalvrex::kit
