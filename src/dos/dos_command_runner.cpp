#include "dos/dos_command_runner.h"

#include <string>
#include <vector>

#include "dos/command_interpreter.h"
#include "dos/dos_path.h"
#include "platform/child_process.h"
#include "platform/dos_error.h"
#include "platform/host.h"

namespace kalvrex::dos {

namespace {

// A path from the host's root or from a drive's root leads to the same
// file from every directory; any other is found from the current one.
bool SameFromEveryDir(std::string_view program) {
  if (program.starts_with('/')) return true;
  return program.size() >= 3 && program[1] == ':' && (program[2] == '\\' || program[2] == '/');
}

}  // namespace

platform::ChildOutcome DosCommandRunner::Run(std::string_view program, std::string_view arguments) {
  platform::ChildOutcome outcome;
  // An empty COMSPEC names no program: DOS fails the start with "not found".
  if (program.empty()) {
    outcome.start_error = platform::kDosFileNotFound;
    return outcome;
  }
  if (IsBuiltInInterpreter(program)) return RunBuiltInInterpreter(arguments);

  const std::string from = platform::HostFiles().CurrentDir();
  const bool known = !found_path_.empty() && found_program_ == program &&
                     (found_from_ == from || SameFromEveryDir(program));
  std::string host_path = known ? found_path_ : "";
  if (!known) {
    found_path_.clear();
    if (const int err = ToHostPath(program, PathUse::kExisting, &host_path); err != 0) {
      outcome.start_error = err;
      return outcome;
    }
  }
  // A DOS child gets its command tail as one text; here it is one argument.
  const std::vector<std::string> argv = {host_path, std::string(arguments)};
  outcome = platform::RunHostProgram(host_path, argv, platform::ChildStdout::kInherit);
  if (outcome.start_error != 0) {
    found_path_.clear();
    // Gone or respelled since it was found: looked up afresh, once.
    if (known) return Run(program, arguments);
    return outcome;
  }
  found_program_ = program;
  found_from_ = from;
  found_path_ = host_path;
  return outcome;
}

}  // namespace kalvrex::dos
