#include "dos/dos_command_runner.h"

#include <string>
#include <vector>

#include "dos/command_interpreter.h"
#include "dos/dos_path.h"
#include "platform/child_process.h"
#include "platform/dos_error.h"

namespace kalvrex::dos {

platform::ChildOutcome DosCommandRunner::Run(std::string_view program, std::string_view arguments) {
  platform::ChildOutcome outcome;
  // An empty COMSPEC names no program: DOS fails the start with "not found".
  if (program.empty()) {
    outcome.start_error = platform::kDosFileNotFound;
    return outcome;
  }
  if (IsBuiltInInterpreter(program)) return RunBuiltInInterpreter(arguments);

  std::string host_path;
  if (const int err = ToHostPath(program, PathUse::kExisting, &host_path); err != 0) {
    outcome.start_error = err;
    return outcome;
  }
  // A DOS child gets its command tail as one text; here it is one argument.
  const std::vector<std::string> argv = {host_path, std::string(arguments)};
  return platform::RunHostProgram(host_path, argv, platform::ChildStdout::kInherit);
}

}  // namespace kalvrex::dos
