#pragma once
// Where the program lives: its home (KALVREX_HOME or the executable's
// directory) and its archiver kit (beside the executable).
#include <string>

namespace kalvrex::platform {

// The home directory as a host path ending in '/'.
std::string HomeDirectory();

// The kit directory: "<exe dir>/kit" in the build tree, or the installed
// "<exe dir>/../lib/kalvrex" (or "../libexec/kalvrex"); empty when none exists.
std::string KitDirectory();

// An installed program (its kit in ../lib/kalvrex, as the package lays it
// out in /usr/bin) with KALVREX_HOME unset or empty: the executable's
// directory is the system's, no home, so the run must not write there.
bool InstalledWithoutHome();

}  // namespace kalvrex::platform
