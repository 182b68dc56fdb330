#pragma once
// What the setup check says: lines on the console as it goes, and the
// problems, each with its fix, listed at the end. Texts are CP866, as
// everything the console is given.
#include <string>
#include <string_view>
#include <vector>

namespace kalvrex::check {

using Problems = std::vector<std::string>;

void Say(std::string_view text);
void Problem(Problems& problems, std::string_view what, std::string_view fix);

// A host name (UTF-8) as the console shows it; one without a CP866 form as
// its bytes.
std::string FromHost(const std::string& utf8);
std::string Quoted(std::string_view text);

}  // namespace kalvrex::check
