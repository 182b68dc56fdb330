#pragma once
// Operand names looked up in the current directory as DOS looks them up:
// the exact name first, then the first case-blind match in byte order.
#include <optional>
#include <string>
#include <string_view>

namespace kalvrex::kit {

// Refuses what is not a plain name in the current directory: an empty name,
// "." or "..", a path, or a wildcard (DOS archivers would expand it).
void CheckPlainName(std::string_view name);

// The existing directory entry the name stands for, if any.
std::optional<std::string> FindInCurrentDir(std::string_view name);

// The entry a file of this name is written to: an existing case-blind
// match (on DOS the same file), or the name as written.
std::string NameToCreate(std::string_view name);

}  // namespace kalvrex::kit
