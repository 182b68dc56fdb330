#pragma once
// The built-in COMMAND.COM: "/c" and one command, words split at blanks,
// ">nul", the built-in copy, programs from the kit and then PATH (or
// KALVREX_PATH). No character but the blank has a meaning; no shell is used.
#include <string>
#include <string_view>

#include "platform/command_runner.h"

namespace kalvrex::dos {

platform::ChildOutcome RunBuiltInInterpreter(std::string_view arguments);

// True when the program text names COMMAND.COM (any case, any directory).
bool IsBuiltInInterpreter(std::string_view program);

// The host path of the program that a command's first word would start
// (a path as given, else the kit, then PATH or KALVREX_PATH); empty when none.
std::string ProgramFor(std::string_view cp866_name);

}  // namespace kalvrex::dos
