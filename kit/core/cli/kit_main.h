#pragma once
// The entry shared by the kit programs: argv in, a failure's message on
// standard error, the exit code out.
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/dir_lookup.h"

namespace kalvrex::kit {

// lookup: the one the program finds its operands with, for its whole life.
using ProgramBody = int (*)(const std::vector<std::string>& args, DirLookup& lookup);

int RunKitProgram(std::string_view program, int argc, char** argv, ProgramBody body);

}  // namespace kalvrex::kit
