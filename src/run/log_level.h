#pragma once
// How urgent a run-log line is to a sysop reading the system log: a line
// about a failure or a stop (an error message, a file kept unpacked, a
// command ended by the time limit, a file lost, a usage end) is an error;
// progress and per-file reports are not.
#include <string_view>

#include "platform/system_log.h"
#include "text/cp866.h"

namespace kalvrex {

// The words of the line that a command ended by its time limit gets ("Команда
// arj прервана: работала дольше 3600 сек."), kept once for the command
// runner that writes it and the level that reads it.
inline constexpr std::string_view kTimeLimitWords = " прервана: работала дольше "_cp;

// By the line's own words, so a line added anywhere gets its level from
// how it reads, as a sysop would read it. CP866 text.
platform::SystemLogLevel LogLineLevel(std::string_view line);

}  // namespace kalvrex
