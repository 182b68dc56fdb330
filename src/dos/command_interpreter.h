#pragma once
// The built-in COMMAND.COM: "/c" and one command, words split at blanks,
// ">nul", the built-in copy, programs from the kit and then PATH (or
// KALVREX_PATH). No character but the blank has a meaning; no shell is used.
#include <string_view>

#include "platform/command_runner.h"

namespace kalvrex::platform {

ChildOutcome RunBuiltInInterpreter(std::string_view arguments);

// True when the program text names COMMAND.COM (any case, any directory).
bool IsBuiltInInterpreter(std::string_view program);

}  // namespace kalvrex::platform
