/*
 * Shows an error on the console first, then logs the same bytes.
 */
#include "header/error_line.h"

#include "driver/run_log.h"

namespace kalvrex {

void ReportError(std::string_view cp866_text) {
  ConsoleBlank();
  ConsoleRed(cp866_text);
  LogLine(cp866_text);
}

}  // namespace kalvrex
