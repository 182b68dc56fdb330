#pragma once
// The process environment and the program's own file.
#include <optional>
#include <string>
#include <string_view>

namespace kalvrex::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // The host's value (UTF-8 bytes) of a variable, nothing when unset.
  virtual std::optional<std::string> Get(std::string_view name) = 0;
  // Absolute host path of the running executable, links followed.
  virtual std::string ExecutablePath() = 0;
  // The name of the user the process runs as (its effective id), as a fix
  // names it; the number when the host has no name for it.
  virtual std::string UserName() = 0;
};

}  // namespace kalvrex::platform
