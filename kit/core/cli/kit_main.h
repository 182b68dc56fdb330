#pragma once
// The entry shared by the kit programs: argv in, a failure's message on
// standard error, the exit code out.
#include <string>
#include <string_view>
#include <vector>

namespace kalvrex::kit {

using ProgramBody = int (*)(const std::vector<std::string>& args);

int RunKitProgram(std::string_view program, int argc, char** argv, ProgramBody body);

}  // namespace kalvrex::kit
