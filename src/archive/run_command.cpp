#include "archive/run_command.h"

#include <optional>

#include "common/codepage.h"
#include "platform/host.h"

namespace kalvrex {

CommandOutcome RunCommand(std::string_view program, std::string_view arguments) {
  const platform::ChildOutcome outcome = platform::HostCommands().Run(program, arguments);
  if (outcome.start_error != 0) return {static_cast<std::uint16_t>(outcome.start_error), -1};
  return {0, outcome.exit_code};
}

std::string ComSpec() {
  const std::optional<std::string> value = platform::HostEnv().Get("COMSPEC");
  if (!value) return "COMMAND.COM";
  // A value with no CP866 form goes on as its raw bytes: the host lookup of
  // a name tries those too.
  return common::Utf8ToCp866(*value).value_or(*value);
}

}  // namespace kalvrex
