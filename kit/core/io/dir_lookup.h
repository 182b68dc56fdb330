#pragma once
// Operand names looked up in the current directory as DOS looks them up:
// the exact name first, then the first case-blind match in byte order.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/dir_watch.h"
#include "common/name_index.h"

namespace kalvrex::kit {

// Refuses what is not a plain name in the current directory: an empty name,
// "." or "..", a path, or a wildcard (DOS archivers would expand it).
void CheckPlainName(std::string_view name);

// The same lookup as the program's. A kit program makes one at its start
// and hands it to whatever looks a name up. A command looks up one or two
// missing names in its life, so each spelling is asked for when that is
// cheaper than a listing; past that, a command that looks up several names
// missing from a full inbound lists it once, and this keeps the index made.
class DirLookup {
 public:
  DirLookup();
  DirLookup(const DirLookup&) = delete;
  DirLookup& operator=(const DirLookup&) = delete;

  // The existing directory entry the name stands for, if any.
  std::optional<std::string> Find(std::string_view name);

  // The entry a file of this name is written to: an existing case-blind
  // match (on DOS the same file), or the name as written.
  std::string NameToCreate(std::string_view name);

 private:
  std::unique_ptr<common::DirWatcher> watcher_;  // before index_, which uses it
  common::CaseBlindIndex index_;
};

}  // namespace kalvrex::kit
