#include "kit/io/dir_lookup.h"

#include <sys/stat.h>

#include <memory>
#include <utility>

#include "common/name_index.h"
#include "kit/base/kit_failure.h"
#include "kit/names/member_name.h"

namespace kalvrex::kit {

void CheckPlainName(std::string_view name) {
  std::string shown(name);
  if (name.empty() || name == "." || name == "..") Fail("refused name \"" + shown + "\"");
  if (name.find_first_of("/\\") != std::string_view::npos) {
    Fail("refused name " + shown + ": the kit works on plain names in the current directory");
  }
  if (name.find_first_of("*?") != std::string_view::npos) {
    Fail("refused name " + shown + ": wildcards are not taken");
  }
}

std::optional<std::string> FindInCurrentDir(std::string_view name) {
  // The same lookup as the program's. A kit command looks up one or two
  // missing names in its life, so each spelling is asked for when that is
  // cheaper than a listing; past that, a command that looks up several
  // names missing from a full inbound lists it once.
  static const std::unique_ptr<common::DirWatcher> watcher = common::MakeHostDirWatcher();
  static common::CaseBlindIndex index = [] {
    common::IndexedDirAccess access = common::HostDirAccess();
    // A link counts as the entry it is, even when it leads nowhere.
    access.exists = [](const std::string& entry) {
      struct stat st {};
      return ::lstat(entry.c_str(), &st) == 0;
    };
    return common::CaseBlindIndex(watcher.get(), std::move(access), 64, 128,
                                  common::MissPolicy::kSpellingsFirst);
  }();
  return index.LookUp(".", name).entry;
}

std::string NameToCreate(std::string_view name) {
  return FindInCurrentDir(name).value_or(std::string(name));
}

}  // namespace kalvrex::kit
