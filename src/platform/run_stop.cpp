#include "platform/run_stop.h"

#include <string>

#include "platform/host.h"

namespace kalvrex::platform {

void EndRun(int exit_code) { throw RunEnded{exit_code}; }

void IoStop(int dos_error, std::string_view location) {
  std::string line = "Runtime error " + std::to_string(dos_error) + " at ";
  line += location;
  line += '.';
  HostConsole().WriteLine(line);
  EndRun(dos_error);
}

}  // namespace kalvrex::platform
