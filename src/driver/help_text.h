#pragma once
// --help and --version: GNU-style texts on standard output.

namespace kalvrex {

void ShowHelp();
void ShowVersion();

}  // namespace kalvrex
