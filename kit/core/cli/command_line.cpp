/*
 * Turns a program's arguments into an action, switches, an archive and names, guided by the
 * grammar it is given. The command word, if the grammar has any, must come first; after it
 * switches and operands may mix, and the first operand is the archive. Whatever does not fit ends
 * in a usage failure that carries the usage line.
 */
#include "kit/cli/command_line.h"

#include "kit/base/kit_failure.h"
#include "kit/names/member_name.h"

namespace kalvrex::kit {

namespace {

// For a program "p" with commands a and e and switch -y this gives "usage: p {a|e} [-y] ARCHIVE
// [NAME...]".
std::string UsageLine(const Grammar& grammar) {
  std::string line = "usage: " + std::string(grammar.program);
  if (!grammar.commands.empty()) {
    line += " {";
    for (std::size_t i = 0; i < grammar.commands.size(); ++i) {
      line += (i ? "|" : "") + std::string(grammar.commands[i].word);
    }
    line += "}";
  }
  for (std::string_view sw : grammar.switches) line += " [" + std::string(sw) + "]";
  return line + " ARCHIVE [NAME...]";
}

Action ParseCommandWord(const Grammar& grammar, const std::string& word) {
  for (const CommandWord& command : grammar.commands) {
    if (SameNameCaseBlind(word, command.word)) return command.action;
  }
  FailUsage("unknown command \"" + word + "\"; " + UsageLine(grammar));
}

std::string ParseSwitch(const Grammar& grammar, const std::string& word) {
  for (std::string_view sw : grammar.switches) {
    // The grammar's spelling is returned, not the user's: -Y is stored as -y, which lets Has
    // compare exactly.
    if (SameNameCaseBlind(word, sw)) return std::string(sw);
  }
  FailUsage("unknown switch \"" + word + "\"; " + UsageLine(grammar));
}

}  // namespace

bool CommandLine::Has(std::string_view sw) const {
  for (const std::string& s : switches) {
    if (s == sw) return true;
  }
  return false;
}

CommandLine ParseCommandLine(const Grammar& grammar, const std::vector<std::string>& args) {
  CommandLine line;
  std::size_t next = 0;
  if (grammar.commands.empty()) {
    line.action = grammar.implied;
  } else {
    if (args.empty()) FailUsage(UsageLine(grammar));
    line.action = ParseCommandWord(grammar, args[next++]);
  }
  std::vector<std::string> operands;
  for (; next < args.size(); ++next) {
    const std::string& word = args[next];
    // The empty test must come first, as word[0] is looked at next; an empty argument counts as an
    // operand.
    bool is_switch = !word.empty() && grammar.switch_leads.find(word[0]) != std::string_view::npos;
    if (is_switch) {
      line.switches.push_back(ParseSwitch(grammar, word));
    } else {
      operands.push_back(word);
    }
  }
  if (operands.empty()) FailUsage("no archive named; " + UsageLine(grammar));
  line.archive = operands.front();
  // Operands x, f1, f2 give archive x and names f1, f2; with x alone the names are empty.
  line.names.assign(operands.begin() + 1, operands.end());
  return line;
}

}  // namespace kalvrex::kit
