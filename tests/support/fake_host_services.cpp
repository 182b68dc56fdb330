/*
 * Keeps what the program shows, looks up and runs in plain containers that a test reads
 * afterwards. Screen output goes both to a list of lines and to one ordered list of events, while
 * host text is gathered apart, one string per stream. Screen text is stored as CP866 and turned
 * into UTF-8 only when a test asks for it.
 */
#include "support/fake_host_services.h"

#include <algorithm>

#include "common/codepage.h"

namespace kalvrex::fakes {

void FakeConsole::Clear() { events_.push_back({EventKind::kClear, color_, {}}); }

void FakeConsole::SetColor(int color) {
  color_ = color;
  events_.push_back({EventKind::kColor, color, {}});
}

void FakeConsole::WriteLine(std::string_view text) {
  lines_.push_back({std::string(text), color_});
  events_.push_back({EventKind::kLine, color_, std::string(text)});
}

void FakeConsole::WriteHostLine(std::string_view text, bool to_stderr) {
  host_text_[to_stderr ? 1 : 0] += std::string(text) + "\n";
}

int FakeConsole::clears() const {
  return static_cast<int>(std::count_if(
      events_.begin(), events_.end(), [](const Event& e) { return e.kind == EventKind::kClear; }));
}

std::vector<std::string> FakeConsole::Utf8Lines() const {
  std::vector<std::string> out;
  for (const auto& line : lines_) out.push_back(common::Cp866ToUtf8(line.text));
  return out;
}

std::string FakeConsole::Utf8Text() const {
  std::string out;
  for (const auto& line : lines_) out += common::Cp866ToUtf8(line.text) + "\n";
  return out;
}

void FakeEnvironment::Set(std::string_view name, std::string_view value) {
  variables[std::string(name)] = std::string(value);
}

void FakeEnvironment::Unset(std::string_view name) {
  // The map's std::less<> lets find take the string_view as it is; unsetting an unknown name does
  // nothing.
  if (auto it = variables.find(name); it != variables.end()) variables.erase(it);
}

std::optional<std::string> FakeEnvironment::Get(std::string_view name) {
  // Counted before the search, so a lookup of an unset variable counts too.
  ++lookups[std::string(name)];
  if (auto it = variables.find(name); it != variables.end()) return it->second;
  return std::nullopt;
}

ChildOutcome FakeCommandRunner::Run(std::string_view program, std::string_view arguments) {
  // Recorded before the effect runs, so an effect that reads calls finds its own start as the last
  // entry.
  calls.push_back({std::string(program), std::string(arguments)});
  if (effect) return effect(program, arguments);
  return outcome;
}

std::vector<std::string> FakeCommandRunner::Arguments() const {
  std::vector<std::string> out;
  for (const auto& call : calls) out.push_back(call.arguments);
  return out;
}

}  // namespace kalvrex::fakes
