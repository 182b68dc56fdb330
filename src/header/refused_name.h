#pragma once
// Names from the network that would change what a command or a path does
// are refused: nothing is run, written, packed or deleted for them.
#include <string_view>

namespace kalvrex {

// The test on the part of a described-file name that the commands use (a
// DOS name's first 12 characters, a long name whole), and on a header's own
// name.
bool IsRefusedName(std::string_view name);

// A described name that is, case-blind, one of the program's own working
// files (its description, list, settings, log, the saved-headers file, the
// program itself) or a header: a header must never make the program pack
// away, overwrite or erase them. Refused like the names above.
bool IsOwnFileName(std::string_view name);

// Either test: what a described file's name must pass.
bool IsRefusedFileName(std::string_view name);

// The error line on the console (blank line, red, then white) and in the log.
void ReportRefusedName(std::string_view name);

}  // namespace kalvrex
