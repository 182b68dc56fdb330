#pragma once
// Names from the network that would change what a command or a path does
// are refused: nothing is run, written, packed or deleted for them.
#include <string_view>

namespace kalvrex {

// The test on the part of a described-file name that the commands use (its
// first 12 characters), and on a header's own name.
bool IsRefusedName(std::string_view name);

// The error line on the console (blank line, red, then white) and in the log.
void ReportRefusedName(std::string_view name);

}  // namespace kalvrex
