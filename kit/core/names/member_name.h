#pragma once
// Names compared as DOS compares them: Latin letters without regard to case,
// every other byte as it is.
#include <string_view>

namespace kalvrex::kit {

bool SameNameCaseBlind(std::string_view a, std::string_view b);

// A member stored under no directory: DOS archives separate with '\', Unix
// ones with '/' (the LZH and HA readers turn their 0xFF separator into '/').
bool IsTopLevelName(std::string_view name);

// The member an extraction or an update means by `asked`: one stored at the
// top level under that name in any letter case.
bool IsAskedMember(std::string_view stored, std::string_view asked);

}  // namespace kalvrex::kit
