#include "run/run_log.h"

#include <array>
#include <cstdlib>
#include <string>

#include "dos/dos_path.h"
#include "dos/text_file.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/run_stop.h"
#include "run/log_level.h"
#include "run/run_context.h"
#include "run/settings.h"
#include "text/cp866.h"
#include "text/exit_codes.h"

namespace kalvrex {

namespace {

constexpr std::array<std::string_view, 7> kDayNames = {
    "Воскр."_cp, "Понед."_cp, "Вторник"_cp, "Среда"_cp, "Четверг"_cp, "Пятница"_cp, "Субота"_cp,
};

const std::string kRuleLine(80, '\xC4');
constexpr std::string_view kTitleLine =
    "========================<< Log работы KALVREX v. 1.2.2>>========================"_cp;

// Names, area tags and subjects come from the network: a control character
// in them could move the cursor, recolour the terminal or forge a line, so
// the console and the log show each as "?".
std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

// The copy of a line in the system log, when the sysop asked for one.
void CopyToSystemLog(std::string_view line) {
  if (SystemLogOn) platform::HostSystemLog().Write(LogLineLevel(line), line);
}

// The rule lines only frame the log file; the journal has lines of its own.
void WriteHeaderLine(dos::TextFile& log, std::string_view line) {
  platform::StopOnError(dos::WriteLine(log, line), "StartRunLog");
  if (line != kRuleLine) CopyToSystemLog(line);
}

}  // namespace

void FailRunLog(std::string_view note) {
  ConsoleBlank();
  ConsoleBlank();
  ConsoleRed("ERROR : Не могу создать файл kalvrex.log "_cp);
  if (!note.empty()) ConsoleLine(note);
  platform::EndRun(exit_code::kNoLogOrConfig);
}

namespace {

// The run's own: a log is written only by a run, and --check makes none.
RunContext& LoggingRun() {
  RunContext* run = CurrentRun();
  if (run == nullptr) std::abort();
  return *run;
}

}  // namespace

void StartRunLog() {
  const std::string log_path = Cat(HomeDir, "kalvrex.log");
  dos::TextFile log;
  if (dos::ToHostPath(log_path, dos::PathUse::kCreate, &LoggingRun().log_host_path) != 0 ||
      dos::CreateText(log_path, &log) != 0) {
    FailRunLog();
  }
  const platform::DateTime now = platform::HostClock().Now();
  WriteHeaderLine(log, kRuleLine);
  WriteHeaderLine(log, kTitleLine);
  WriteHeaderLine(log, kRuleLine);
  const auto day_name = kDayNames[static_cast<std::size_t>(now.day_of_week) % kDayNames.size()];
  WriteHeaderLine(log, Cat("Дата запуска : "_cp, day_name, ", ", std::to_string(now.month), "-",
                           std::to_string(now.day), "-", std::to_string(now.year)));
  WriteHeaderLine(log, Cat("Время запуска : "_cp, TimeString()));
  WriteHeaderLine(log, kRuleLine);
  platform::StopOnError(dos::CloseText(log), "StartRunLog");
}

void LogLine(Text<100> text) {
  RunContext& run = LoggingRun();
  std::uint64_t end = 0;
  const std::optional<std::uint64_t> own_end = run.log_end;
  run.log_end.reset();  // until this line is known written whole
  // Kept open from line to line: a line costs a look at the path and the
  // write, where an open for each line cost four calls. A log rotated away
  // is let go at the next line, as an open per line would let it go.
  platform::StopOnError(dos::AppendHostText(run.log_host_path, own_end, &run.log, &end), "LogLine");
  const std::string shown = Shown(text);
  platform::StopOnError(dos::WriteLine(run.log.file, shown), "LogLine");
  run.log_end = end + shown.size() + 2;  // the line and its CR LF
  CopyToSystemLog(shown);
}

Text<2> TwoDigits(std::uint16_t number) {
  Text<2> digits(std::to_string(number));
  if (digits.size() == 1) digits = Text<2>(Cat("0", digits));
  return digits;
}

Text<255> TimeString() {
  const platform::DateTime now = platform::HostClock().Now();
  const auto part = [](int v) { return TwoDigits(static_cast<std::uint16_t>(v)); };
  return Text<255>(Cat(part(now.hour), ":", part(now.minute), ":", part(now.second)));
}

void ShowBanner() {
  ConsoleBlank();
  ConsoleLine("KALVREX  Version 1.2.2  (C) The Kalvrex developers");
  SetConsoleColor(platform::kCyan);
  ConsoleLine("              Visit us https://kalvrex.example/");
}

void ConsoleBlank() { platform::HostConsole().WriteLine(""); }

void ConsoleLine(std::string_view cp866_text) {
  platform::HostConsole().WriteLine(Shown(cp866_text));
}

void ConsoleRed(std::string_view cp866_text) {
  SetConsoleColor(platform::kRed);
  ConsoleLine(cp866_text);
  SetConsoleColor(platform::kWhite);
}

void ReportError(std::string_view cp866_text) {
  ConsoleBlank();
  ConsoleRed(cp866_text);
  LogLine(cp866_text);
}

void SetConsoleColor(int color) { platform::HostConsole().SetColor(color); }

}  // namespace kalvrex
