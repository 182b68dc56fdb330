#pragma once
// --help and --version: GNU-style texts on standard output.

namespace kalvrex {

void ShowHelp();
// The usage lines that open the help, for a command line that is refused.
void ShowUsageLines();
void ShowVersion();

}  // namespace kalvrex
