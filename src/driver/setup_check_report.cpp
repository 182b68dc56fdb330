/*
 * Prints console lines at once and gathers each problem with its fix into one string, converting
 * host names to CP866 so that both can be shown.
 */
#include "driver/setup_check_report.h"

#include "common/codepage.h"
#include "platform/host.h"
#include "text/bounded_text.h"

namespace kalvrex::check {

void Say(std::string_view text) { platform::HostConsole().WriteLine(text); }

void Problem(Problems& problems, std::string_view what, std::string_view fix) {
  problems.push_back(Cat(what, "; fix: ", fix));
}

std::string FromHost(const std::string& utf8) { return common::Utf8ToCp866(utf8).value_or(utf8); }

std::string Quoted(std::string_view text) { return Cat("\"", text, "\""); }

}  // namespace kalvrex::check
