#pragma once
// The console on standard output. What reaches the terminal depends on two
// facts about the host, found once at start: whether the locale speaks UTF-8
// and whether escapes may be sent (a terminal, and NO_COLOR unset or empty).
#include <string>
#include <string_view>

#include "platform/console.h"

namespace kalvrex::platform {

struct ConsoleMode {
  bool utf8 = false;     // CP866 text converted to UTF-8; else the raw bytes
  bool escapes = false;  // colour and clear-screen sequences
};

// The mode for standard output of this process.
ConsoleMode DetectConsoleMode();

// True when a locale codeset name means CP866 ("CP866", "IBM866"): the only
// codeset that gets the raw bytes; every other one, C and POSIX included
// (as under cron), gets UTF-8.
bool IsCp866Codeset(std::string_view codeset);

// The ANSI SGR parameter of a palette colour: 3 gives 36 (cyan).
int AnsiColorOf(int color);

// The bytes of one console line: colour (when escapes are on and a colour
// has been set), the text, the reset, LF.
std::string FormatConsoleLine(std::string_view cp866, int color, bool color_set, ConsoleMode mode);

// The bytes that clear the screen: empty when escapes are off.
std::string ClearScreenBytes(ConsoleMode mode);

class PosixConsole : public Console {
 public:
  PosixConsole(int fd, ConsoleMode mode) : fd_(fd), mode_(mode) {}

  void Clear() override;
  void SetColor(int color) override;
  void WriteLine(std::string_view text) override;
  void WriteHostLine(std::string_view text, bool to_stderr) override;

 private:
  // Every byte goes straight to the descriptor, so a child's output that
  // follows appears after it. A failure is the unchecked-I/O stop.
  void Send(const std::string& bytes);

  int fd_;
  ConsoleMode mode_;
  int color_ = kLightGrey;
  bool color_set_ = false;  // until the program sets one, the terminal's own
  bool failing_ = false;    // the stop's own line must not fail into a loop
};

}  // namespace kalvrex::platform
