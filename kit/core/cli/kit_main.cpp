#include "kit/cli/kit_main.h"

#include <csignal>
#include <exception>
#include <iostream>

#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

int RunKitProgram(std::string_view program, int argc, char** argv, ProgramBody body) {
  // A full disk must show as a failed write, not end the program half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    DirLookup lookup;
    return body(args, lookup);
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
