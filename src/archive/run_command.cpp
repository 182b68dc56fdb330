#include "archive/run_command.h"

#include <optional>
#include <string>

#include "common/case_blind.h"
#include "common/codepage.h"
#include "platform/host.h"
#include "run/log_level.h"
#include "run/run_log.h"
#include "text/cp866.h"

namespace kalvrex {

namespace {

// "Команда arj прервана: работала дольше 3600 сек."
constexpr std::string_view kTimeLimitStart = "Команда "_cp;
constexpr std::string_view kTimeLimitEnd = " сек."_cp;

// The program a "/c" command tail starts (its first word after "/c"); the
// tails are the command table's, so this is the archiver's name.
std::string_view CommandProgram(std::string_view arguments) {
  std::size_t at = arguments.find_first_not_of(' ');
  if (at != std::string_view::npos && common::SameNameCaseBlind(arguments.substr(at, 2), "/c")) {
    at = arguments.find_first_not_of(' ', at + 2);
  }
  if (at == std::string_view::npos) return {};
  const std::string_view rest = arguments.substr(at);
  return rest.substr(0, rest.find(' '));
}

}  // namespace

CommandOutcome RunCommand(std::string_view program, std::string_view arguments) {
  const platform::ChildOutcome outcome = platform::HostCommands().Run(program, arguments);
  if (outcome.start_error != 0) return {static_cast<std::uint16_t>(outcome.start_error), -1};
  // The sysop learns why a child that hung left no trace in its archive.
  if (outcome.timed_out_after != 0) {
    const std::string_view name = CommandProgram(arguments);
    LogLine(Cat(kTimeLimitStart, name.empty() ? program : name, kTimeLimitWords,
                std::to_string(outcome.timed_out_after), kTimeLimitEnd));
  }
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
