#pragma once
// The DOS command lines of the kit programs: a command word (or a switch
// that is the command), switches, the archive, and the names after it.
// Anything the kit does not know is refused, never ignored.
#include <string>
#include <string_view>
#include <vector>

namespace kalvrex::kit {

enum class Action { kExtract, kAdd };

struct CommandWord {
  std::string_view word;  // lower case; matched without regard to case
  Action action;
};

struct Grammar {
  std::string_view program;
  // The first word names the command; when empty, `implied` is the action.
  std::vector<CommandWord> commands;
  Action implied = Action::kExtract;
  std::vector<std::string_view> switches;  // lower case, with their lead
  std::string_view switch_leads = "-";
};

struct CommandLine {
  Action action = Action::kExtract;
  std::vector<std::string> switches;  // as listed in the grammar
  std::string archive;
  std::vector<std::string> names;

  bool Has(std::string_view sw) const;
};

CommandLine ParseCommandLine(const Grammar& grammar, const std::vector<std::string>& args);

}  // namespace kalvrex::kit
