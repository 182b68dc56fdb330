#pragma once
// What every extracting kit program shares: the named members are taken
// out one by one, each only from the archive's top level, first match, and
// written under the name asked for.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvrex::kit {

// Fails when no member is named (the kit never takes out a whole archive)
// or a name is not a plain one.
void CheckMembersNamed(const std::vector<std::string>& names);

// An archive without the member asked for: most archives hold no
// description, so this is an outcome, not a fault (Declined).
[[noreturn]] void DeclineMissingMember(std::string_view archive, std::string_view asked);
[[noreturn]] void FailNotAFile(std::string_view archive, std::string_view member,
                               std::string_view kind);

// The message for a compressed member that the kit cannot decode itself.
[[noreturn]] void FailCannotDecode(std::string_view program, std::string_view archive,
                                   std::string_view member, std::string_view method);

// Refuses a member whose recorded size is over kMaxMemberSize before
// anything is written.
void CheckMemberSize(std::string_view archive, std::string_view member, std::uint64_t size);

void ReportTakenOut(std::string_view member, std::string_view written_as);

}  // namespace kalvrex::kit
