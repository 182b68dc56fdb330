#pragma once
// Ending the run. Every stop goes through EndRun, which throws RunEnded;
// only main (and the tests) catch it and turn it into the exit code.
#include <string_view>

namespace kalvrex::platform {

struct RunEnded {
  int exit_code;
};

[[noreturn]] void EndRun(int exit_code);

// A directory of a walk that the run cannot work in (a file there refused
// for want of permission): its message has been given, and the walk leaves
// the rest of that directory for a later run and goes on with the next one,
// owing exit_code. Thrown from deep in a header's road; only the walks catch
// it, and anywhere else it ends the run as any stop does.
struct DirectoryLeft : RunEnded {};

[[noreturn]] void LeaveDirectory(int exit_code);

// The unchecked-I/O stop: "Runtime error N at LOC." on the console, then the
// run ends with N as its exit code. Open files are not closed, as on DOS.
[[noreturn]] void IoStop(int dos_error, std::string_view location);

// For the operations the program does not test: any failure stops the run.
inline void StopOnError(int dos_error, std::string_view location) {
  if (dos_error != 0) IoStop(dos_error, location);
}

// The same for a file a walk writes in its directory: the same line, but
// access denied (a read-only file, a directory without write permission)
// leaves the directory rather than the run. A full disk or an I/O error
// still stops the run.
[[noreturn]] void IoStopOrLeave(int dos_error, std::string_view location);
inline void StopOrLeaveOnError(int dos_error, std::string_view location) {
  if (dos_error != 0) IoStopOrLeave(dos_error, location);
}

}  // namespace kalvrex::platform
