#pragma once
// An error after which the walk goes on: a blank line, the text in red,
// white again, then the same text in the log.
#include <string_view>

namespace kalvrex {

void ReportError(std::string_view cp866_text);

}  // namespace kalvrex
