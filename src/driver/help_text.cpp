/*
 * Prints the program's fixed texts on the host console, one WriteLine for each line, through the
 * single helper Line. The usage lines are a table apart because they are needed twice: ShowHelp
 * opens with them, and RunProgram prints them alone when it refuses --check among other arguments.
 * The exit status list is built from kExitCodes at run time, so a row added there shows up in the
 * help without an edit here.
 */
#include "driver/help_text.h"

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/host.h"
#include "text/exit_codes.h"

#ifndef KALVREX_VERSION
// Must be a string literal: ShowVersion joins it to "kalvrex " by literal concatenation, so a bare
// number or word would not compile.
#define KALVREX_VERSION "unknown"
#endif

namespace kalvrex {

namespace {

constexpr std::string_view kUsage[] = {
    "Usage: kalvrex [FILE] [/f | /h]",
    "  or:  kalvrex --check | --help | --version",
};

// Has to end on the "Exit status:" heading, since ShowHelp prints the kExitCodes rows directly
// after the last line.
constexpr std::string_view kHelp[] = {
    "For every file that arrived in a file echo with its header (*.hdr): take or",
    "write its file_id.diz, list it in files.bbs and pack it with the archivers.",
    "",
    "  /h, /H       scan the header directories only: MainBox, the OutDir of",
    "               autouue.cfg and every filebox directory",
    "  /f, /F       the same scan (after FILE: the scan, then FILE)",
    "  FILE         walk the saved-headers file FILE, found in the home",
    "  FILE /f      both, the scan first",
    "  FILE /h      the scan only",
    "  /?, -?       the DOS usage text (exit status 2)",
    "  --check      look at the setup (home, kalvrex.cfg, drives, directories,",
    "               archivers) and print each problem with its fix; writes nothing",
    "  --help       show this help and exit",
    "  --version    show the version and exit",
    "Any other first word is the name of a saved-headers file.",
    "",
    "The home is KALVREX_HOME, or else the program's directory (an installed",
    "program has none: it needs KALVREX_HOME); kalvrex.cfg is read there and",
    "kalvrex.log is written anew there on every run.",
    "Environment: KALVREX_HOME, KALVREX_DRIVE_A .. KALVREX_DRIVE_Z (DOS drives),",
    "KALVREX_PATH (where archivers are looked for), KALVREX_CHILD_TIMEOUT,",
    "KALVREX_SYSLOG=1 (the log's lines to the system log too),",
    "COMSPEC (unset: the built-in interpreter), NO_COLOR.",
    "",
    "Exit status:",
};

void Line(std::string_view text) { platform::HostConsole().WriteLine(text); }

}  // namespace

void ShowUsageLines() {
  for (const std::string_view line : kUsage) Line(line);
}

void ShowHelp() {
  ShowUsageLines();
  for (const std::string_view line : kHelp) Line(line);
  for (const ExitCodeRow& row : kExitCodes) {
    Line("  " + std::to_string(row.code) + "  " + std::string(row.meaning));
  }
  Line("  other  \"Runtime error N\": a DOS error N stopped the run");
  // These numbers are typed in, not taken from kExitCodes: renumbering a code there means changing
  // this line too.
  Line("Codes 5 to 7 end the run only after all its other work is done.");
  Line("");
  Line("Full documentation: man kalvrex, /usr/share/doc/kalvrex/README.md");
}

void ShowVersion() {
  Line("kalvrex " KALVREX_VERSION);
  Line("Archiver kit: rar, arj, lha, ha, pkzip, pkunzip.");
}

}  // namespace kalvrex
