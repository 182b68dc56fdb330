#include "platform/posix_console.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>

#include "common/codepage.h"
#include "platform/descriptor_write.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"

namespace kalvrex::platform {

namespace {

// The locale's codeset, read without leaving the process in that locale:
// the rest of the program keeps the "C" rules for its bytes.
std::string LocaleCodeset() {
  const char* current = std::setlocale(LC_ALL, nullptr);
  const std::string saved = current ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_ALL, "") != nullptr) {
    const char* name = nl_langinfo(CODESET);
    codeset = name ? name : "";
  }
  std::setlocale(LC_ALL, saved.c_str());
  return codeset;
}

bool WantsNoColor() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

std::string Sgr(int parameter) { return "\x1b[" + std::to_string(parameter) + "m"; }

}  // namespace

bool IsCp866Codeset(std::string_view codeset) {
  std::string folded;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return folded == "cp866" || folded == "ibm866";
}

ConsoleMode DetectConsoleMode() {
  ConsoleMode mode;
  mode.utf8 = !IsCp866Codeset(LocaleCodeset());
  mode.escapes = ::isatty(STDOUT_FILENO) == 1 && !WantsNoColor();
  return mode;
}

int AnsiColorOf(int color) {
  // The text palette orders blue, green, red as bits 0, 1, 2; ANSI orders
  // red, green, blue. Bit 3 is the bright half.
  static constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int c = color & 0x0F;  // the blink bit and above have no meaning here
  return (c < 8 ? 30 : 90) + kAnsiOfDos[c & 7];
}

std::string FormatConsoleLine(std::string_view cp866, int color, bool color_set, ConsoleMode mode) {
  std::string out;
  const bool coloured = mode.escapes && color_set;
  if (coloured) out += Sgr(AnsiColorOf(color));
  out += mode.utf8 ? common::Cp866ToUtf8(cp866) : std::string(cp866);
  // Reset before the line end, so a child's output and the shell after the
  // run get the terminal's own colour.
  if (coloured) out += Sgr(0);
  out += '\n';
  return out;
}

std::string ClearScreenBytes(ConsoleMode mode) {
  return mode.escapes ? std::string("\x1b[H\x1b[2J") : std::string();
}

void PosixConsole::Clear() { Send(ClearScreenBytes(mode_)); }

void PosixConsole::SetColor(int color) {
  color_ = color;
  color_set_ = true;
}

void PosixConsole::WriteLine(std::string_view text) {
  Send(FormatConsoleLine(text, color_, color_set_, mode_));
}

void PosixConsole::WriteHostLine(std::string_view text, bool to_stderr) {
  std::string line(text);
  line += '\n';
  WriteWhole(to_stderr ? STDERR_FILENO : fd_, line, -1);
}

void PosixConsole::Send(const std::string& bytes) {
  if (WriteWhole(fd_, bytes, -1)) return;
  // The stop writes its own line through here; if that fails too, the run
  // simply ends with the first failure's number.
  if (failing_) return;
  failing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{failing_};
  IoStop(kDosDiskWrite, "console");
}

}  // namespace kalvrex::platform
