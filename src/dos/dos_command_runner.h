#pragma once
// Child programs on the host: COMMAND.COM is the built-in interpreter, any
// other program a host process.
#include "platform/command_runner.h"

namespace kalvrex::dos {

class DosCommandRunner : public platform::CommandRunner {
 public:
  platform::ChildOutcome Run(std::string_view program, std::string_view arguments) override;
};

}  // namespace kalvrex::dos
