#pragma once
// The run: from the command line to the exit code.
#include <string>
#include <vector>

namespace kalvrex {

// args: the words after the program name, CP866. Returns the exit code;
// every stop of the run ends here.
int RunProgram(const std::vector<std::string>& args);

}  // namespace kalvrex
