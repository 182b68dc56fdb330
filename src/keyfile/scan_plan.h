#pragma once
// The scan plan of "kalvrex /h", written once for the run and for --check:
// MainBox, then OutDir (with UseAUUEcfg "YES"), then the directory of each
// filebox line of the active keyword file, in file order.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "text/bounded_text.h"

namespace kalvrex {

// The keyword file whose filebox lines count, and the directory that holds it.
struct BoxSource {
  std::string_view dir;
  Text<12> file;
};
BoxSource ActiveBoxSource();

// The head of the plan, read from the active keyword file: OutDir (with
// UseAUUEcfg "YES", from autouue.cfg in AUUEPath, which is current) and
// BoxCount, the number of its filebox lines. Without UseAUUEcfg enter makes
// HomeDir current first, with a lock for a run and without one for --check.
void ReadPlanHead(const std::function<void(std::string_view)>& enter);
// Whether OutDir is scanned: only beside filebox lines; with none, MainBox
// is the whole plan.
bool PlanScansOutDir();

struct PlannedBox {
  Text<100> line;  // the box line: "TAG DIR", upper-cased, leading blanks gone
  Text<100> tag;   // its first word
  Text<100> dir;
};

// The n-th filebox line (from 1) of the active keyword file and the
// directory it names, read now: a line is read when the walk reaches it, as
// the keyword file may change while earlier directories are scanned. enter
// makes the keyword file's directory current first (the one scanned before
// is current), with a lock for a run and without one for --check.
PlannedBox NthPlannedBox(std::int16_t n, const std::function<void(std::string_view)>& enter);

}  // namespace kalvrex
