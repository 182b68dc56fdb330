#pragma once
// One host process, started without a shell and waited for.
#include <string>
#include <vector>

#include "platform/command_runner.h"

namespace kalvrex::platform {

enum class ChildStdout {
  kInherit,  // the program's own standard output
  kNull,     // the null device (the interpreter's ">nul")
};

// Starts the file at host_path with argv as its arguments (argv[0] first),
// standard input from the null device, the current directory and the
// environment inherited, and waits for its end. A start that fails gives its
// DOS error number; a death by a signal gives exit code 128 + the signal.
// A child running past KALVREX_CHILD_TIMEOUT seconds is ended by a signal,
// and the outcome says so.
ChildOutcome RunHostProgram(const std::string& host_path, const std::vector<std::string>& argv,
                            ChildStdout out);

}  // namespace kalvrex::platform
