#pragma once
// Ending the run. Every stop goes through EndRun, which throws RunEnded;
// only main (and the tests) catch it and turn it into the exit code.
#include <string_view>

namespace kalvrex::platform {

struct RunEnded {
  int exit_code;
};

[[noreturn]] void EndRun(int exit_code);

// The unchecked-I/O stop: "Runtime error N at LOC." on the console, then the
// run ends with N as its exit code. Open files are not closed, as on DOS.
[[noreturn]] void IoStop(int dos_error, std::string_view location);

// For the operations the program does not test: any failure stops the run.
inline void StopOnError(int dos_error, std::string_view location) {
  if (dos_error != 0) IoStop(dos_error, location);
}

}  // namespace kalvrex::platform
