#pragma once
// The run log, kalvrex.log in HomeDir, and the console conventions.
#include <cstdint>
#include <string_view>

#include "text/bounded_text.h"

namespace kalvrex {

// Recreates the log and writes its six header lines; ends the run with
// exit code 1 when the log cannot be created. Binds the log to its full path.
void StartRunLog();
// The report of a home whose log cannot be made, then the note, if any, on
// a line of its own; ends the run with exit code 1.
[[noreturn]] void FailRunLog(std::string_view note = {});

// Appends one line (at most 100 characters) to the log; unchecked I/O.
void LogLine(Text<100> text);

Text<255> TimeString();
Text<2> TwoDigits(std::uint16_t number);

// A blank line and the two banner lines; cyan stays in force.
void ShowBanner();

// Console helpers for the recurring shapes of messages.
void ConsoleBlank();
void ConsoleLine(std::string_view cp866_text);
// Red text, then white, as every error line does.
void ConsoleRed(std::string_view cp866_text);
void SetConsoleColor(int color);
// An error after which the work goes on, or a stop's report: a blank line,
// the text in red, white again, then the same text in the log.
void ReportError(std::string_view cp866_text);

}  // namespace kalvrex
