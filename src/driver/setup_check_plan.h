#pragma once
// The scan plan of "kalvrex /h" as the run would walk it: each directory
// entered from where the run would stand, with the rights the run needs
// there, and each filebox line as the reader reads it.
#include <string_view>

#include "driver/setup_check_lines.h"
#include "driver/setup_check_report.h"
#include "platform/file_system.h"

namespace kalvrex::check {

// Enters the directory as the run would, from the current directory, and
// says where it lands; judge false only shows it. False where the run
// cannot enter it either (exit code 4).
bool CheckDir(std::string_view label, std::string_view dos_dir, std::string_view where,
              platform::Use use, Problems& problems, bool judge = true);

// With the settings read and HomeDir current.
void CheckScanPlan(const KeywordFileLook& config, const KeywordFileLook& autouue,
                   Problems& problems);

}  // namespace kalvrex::check
