#pragma once
// The rights a run needs, judged for the user the check runs as: the host's
// rights for its effective ids, as every open of the run is judged, and the
// owner-write bit, which stands for DOS's read-only and stops root too. A
// home or an inbound that root made, checked as the mailer's user, fails
// here as the run would.
#include <string>
#include <string_view>

#include "driver/setup_check_report.h"
#include "platform/file_system.h"

namespace kalvrex::check {

// Whether the run can use the directory or file so (kChange of a
// directory: make, rewrite and erase files in it); a problem with its fix
// for label when not. A path that is not there is not this look's.
bool RightsHold(std::string_view label, const std::string& host_path, platform::Use use,
                Problems& problems);

// The file of that DOS name in the current directory, found as the run
// finds it, when there is one: whether the run can read and rewrite it.
void CheckRewrittenFile(std::string_view label, std::string_view name, Problems& problems);

}  // namespace kalvrex::check
