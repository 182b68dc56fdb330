#pragma once
// Child programs: start one with a DOS command tail, wait for its end.
#include <string_view>

namespace kalvrex::platform {

struct ChildOutcome {
  int start_error = 0;      // 0 when the child started, else a DOS error number
  int exit_code = 0;        // the child's own exit code, when it started
  int timed_out_after = 0;  // the time limit in seconds when that ended it, else 0
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // program: a DOS path text (CP866), as COMSPEC gives it. A program whose
  // file name is COMMAND.COM is the built-in interpreter; any other is a host
  // program started with its name and the argument text as one argument,
  // byte for byte. The child inherits the current directory; stdin is null.
  virtual ChildOutcome Run(std::string_view program, std::string_view arguments) = 0;
};

}  // namespace kalvrex::platform
