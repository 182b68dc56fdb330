/*
 * Reports a failed directory change in one CP866 message to both log and console, and keeps the
 * directories left behind as a plain list searched from the front.
 */
#include "header/walk_dir.h"

#include <algorithm>

#include "common/case_blind.h"
#include "run/run_context.h"
#include "run/run_log.h"
#include "text/bounded_text.h"
#include "text/cp866.h"
#include "text/exit_codes.h"

namespace kalvrex {

int EnterWalkDir(std::string_view dir) {
  if (EnterWorkDir(dir) == 0) return 0;
  const std::string message = Cat("ERROR : Не могу перейти в каталог : "_cp, dir);
  LogLine(message);
  ConsoleLine(message);
  return exit_code::kDirNotEntered;
}

void LeftDirs::Add(std::string_view dir) {
  // Testing first keeps one entry per directory: after "OUT", adding "out" changes nothing.
  if (!Holds(dir)) dirs_.emplace_back(dir);
}

bool LeftDirs::Holds(std::string_view dir) const {
  return std::any_of(dirs_.begin(), dirs_.end(), [dir](const std::string& left) {
    return common::SameNameCaseBlind(left, dir);
  });
}

}  // namespace kalvrex
