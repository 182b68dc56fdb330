#pragma once
// Recording stand-ins for the console, the clock, the environment and the
// command runner, so a unit test can read what the program showed and ran.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/system_log.h"

namespace kalvrex::fakes {

using platform::ChildOutcome;
using platform::DateTime;
using platform::kLightGrey;

// Every line with the colour in force when it was written, and every clear
// and colour change in the order they came.
class FakeConsole : public platform::Console {
 public:
  struct Line {
    std::string text;  // CP866, as written
    int color = kLightGrey;
  };
  enum class EventKind { kClear, kColor, kLine };
  struct Event {
    EventKind kind;
    int color = kLightGrey;  // set (kColor) or in force (kLine)
    std::string text;        // kLine only
  };

  void Clear() override;
  void SetColor(int color) override;
  void WriteLine(std::string_view text) override;
  void WriteHostLine(std::string_view text, bool to_stderr) override;

  const std::vector<Line>& lines() const { return lines_; }
  // Host lines sent to standard output (to_stderr false) or standard error.
  std::string HostText(bool to_stderr) const { return host_text_[to_stderr ? 1 : 0]; }
  void ClearHostText() { host_text_[0].clear(), host_text_[1].clear(); }
  const std::vector<Event>& events() const { return events_; }
  int color() const { return color_; }
  int clears() const;

  // The lines as a UTF-8 terminal would show them.
  std::vector<std::string> Utf8Lines() const;
  // All lines, each ended by '\n', in UTF-8.
  std::string Utf8Text() const;

 private:
  int color_ = kLightGrey;  // the DOS screen starts light grey
  std::vector<Line> lines_;
  std::vector<Event> events_;
  std::string host_text_[2];
};

class FakeClock : public platform::Clock {
 public:
  DateTime now{1999, 12, 1, 3, 9, 5, 3};  // Wednesday 1 December 1999, 09:05:03
  DateTime Now() override { return now; }
  // Far past the fake file system's modification times, so none is recent.
  std::int64_t epoch_ns = 944'039'103'000'000'000;
  std::int64_t EpochNanoseconds() override { return epoch_ns; }
};

class FakeEnvironment : public platform::Environment {
 public:
  std::map<std::string, std::string, std::less<>> variables;
  std::string executable_path = "/opt/kalvrex/kalvrex";
  std::string user_name = "ftn";
  // How often each variable was asked for.
  std::map<std::string, int, std::less<>> lookups;

  void Set(std::string_view name, std::string_view value);
  void Unset(std::string_view name);

  std::optional<std::string> Get(std::string_view name) override;
  std::string ExecutablePath() override { return executable_path; }
  std::string UserName() override { return user_name; }
};

// Every line sent to the system log, as sent (CP866), with its level.
class FakeSystemLog : public platform::SystemLog {
 public:
  struct Line {
    platform::SystemLogLevel level;
    std::string text;
  };
  std::vector<Line> lines;

  void Write(platform::SystemLogLevel level, std::string_view text) override {
    lines.push_back({level, std::string(text)});
  }
};

// Records every child start. A test sets the outcome, or an effect that
// plays the child (an archiver leaving file_id.diz in the fake disk).
class FakeCommandRunner : public platform::CommandRunner {
 public:
  struct Call {
    std::string program;
    std::string arguments;
  };
  using Effect = std::function<ChildOutcome(std::string_view program, std::string_view arguments)>;

  std::vector<Call> calls;
  ChildOutcome outcome;  // returned when there is no effect
  Effect effect;

  ChildOutcome Run(std::string_view program, std::string_view arguments) override;

  // Just the argument texts, in the order of the starts.
  std::vector<std::string> Arguments() const;
};

}  // namespace kalvrex::fakes
