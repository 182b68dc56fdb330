#include "kit/cli/kit_main.h"

#include <clocale>
#include <csignal>
#include <exception>
#include <iostream>

#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

int RunKitProgram(std::string_view program, int argc, char** argv, ProgramBody body) {
  // A full disk must show as a failed write, not end the program half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  // Host names are UTF-8; libarchive converts member names to the locale's.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return body(args);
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
