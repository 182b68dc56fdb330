/*
 * Prints the runtime error line and throws, so a stop unwinds to whichever caller catches it,
 * carrying the DOS error as exit code.
 */
#include "platform/run_stop.h"

#include <string>

#include "platform/dos_error.h"
#include "platform/host.h"

namespace kalvrex::platform {

namespace {

void ShowStopLine(int dos_error, std::string_view location) {
  std::string line = "Runtime error " + std::to_string(dos_error) + " at ";
  line += location;
  line += '.';
  HostConsole().WriteLine(line);
}

}  // namespace

void EndRun(int exit_code) { throw RunEnded{exit_code}; }

void LeaveDirectory(int exit_code) { throw DirectoryLeft{{exit_code}}; }

void IoStop(int dos_error, std::string_view location) {
  ShowStopLine(dos_error, location);
  EndRun(dos_error);
}

void IoStopOrLeave(int dos_error, std::string_view location) {
  // IoStop never returns, so the lines below run for access denied alone and the message is
  // printed once.
  if (dos_error != kDosAccessDenied) IoStop(dos_error, location);
  ShowStopLine(dos_error, location);
  LeaveDirectory(dos_error);
}

}  // namespace kalvrex::platform
