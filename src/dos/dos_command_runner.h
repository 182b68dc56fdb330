#pragma once
// Child programs on the host: COMMAND.COM is the built-in interpreter, any
// other program a host process.
#include <string>

#include "platform/command_runner.h"

namespace kalvrex::dos {

class DosCommandRunner : public platform::CommandRunner {
 public:
  platform::ChildOutcome Run(std::string_view program, std::string_view arguments) override;

 private:
  // The host path the last program found, from the directory it was found
  // in: every archiver runs through the same COMSPEC, so it is looked up
  // once, and again only when a start from it fails.
  std::string found_program_;
  std::string found_from_;
  std::string found_path_;
};

}  // namespace kalvrex::dos
