#pragma once
// Every outside program runs through RunCommand, by COMSPEC.
#include <cstdint>
#include <string>
#include <string_view>

#include "text/bounded_text.h"

namespace kalvrex {

// Starts program with the argument text as its command tail and waits. The
// 79- and 126-character limits of DOS are the host's here, so nothing is cut.
// A child that its time limit ended is logged, naming the command's program.
struct CommandOutcome {
  std::uint16_t start_error = 0;  // 0 when the child started, else the DOS error
  int exit_code = -1;             // the child's exit code; -1 when it did not start
  bool Succeeded() const { return start_error == 0 && exit_code == 0; }
  // What a failed run's kept line reports: the exit code, else the DOS error.
  int Code() const { return start_error != 0 ? start_error : exit_code; }
};
CommandOutcome RunCommand(std::string_view program, std::string_view arguments);

// COMSPEC's value as a CP866 text; an unset variable is COMMAND.COM, the
// built-in interpreter, as DOS always has one; an empty one is empty.
std::string ComSpec();

}  // namespace kalvrex
