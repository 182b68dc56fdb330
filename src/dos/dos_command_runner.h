#pragma once
// Child programs on the host: COMMAND.COM is the built-in interpreter, any
// other program a host process.
#include "platform/command_runner.h"

namespace kalvrex::platform {

class DosCommandRunner : public CommandRunner {
 public:
  ChildOutcome Run(std::string_view program, std::string_view arguments) override;
};

}  // namespace kalvrex::platform
