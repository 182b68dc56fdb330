#pragma once
// Archives built and read in memory with libarchive, for tests of the
// program and of the kit alike.
#include <string>
#include <utility>
#include <vector>

namespace kalvrex::testing_support {

using Members = std::vector<std::pair<std::string, std::string>>;

// An archive of the given regular files, names as given (twins allowed), in
// a format libarchive writes by name ("zip", "7zip", "pax").
std::string MakeArchive(const Members& members, const char* format = "zip");

// The bytes of the first member named NAME, as libarchive reads them; empty
// when there is none.
std::string MemberBytes(const std::string& archive_bytes, const std::string& name);

}  // namespace kalvrex::testing_support
