#include "kit/names/member_name.h"

#include "common/case_blind.h"

namespace kalvrex::kit {

bool SameNameCaseBlind(std::string_view a, std::string_view b) {
  return common::SameNameCaseBlind(a, b);
}

bool IsTopLevelName(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos;
}

bool IsAskedMember(std::string_view stored, std::string_view asked) {
  return IsTopLevelName(stored) && SameNameCaseBlind(stored, asked);
}

}  // namespace kalvrex::kit
