/*
 * Finds the directory entry a name stands for, through an index kept for as long as the DirLookup
 * lives. Find and NameToCreate share that index; neither calls CheckPlainName, so that check is
 * the caller's to make.
 */
#include "kit/io/dir_lookup.h"

#include <sys/stat.h>

#include <utility>

#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

namespace {

common::IndexedDirAccess KitDirAccess() {
  common::IndexedDirAccess access = common::HostDirAccess();
  // A link counts as the entry it is, even when it leads nowhere.
  access.exists = [](const std::string& entry) {
    struct stat st {};
    return ::lstat(entry.c_str(), &st) == 0;
  };
  return access;
}

}  // namespace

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

DirLookup::DirLookup()
    : watcher_(common::MakeHostDirWatcher()),
      index_(watcher_.get(), KitDirAccess(), 64, 128, common::MissPolicy::kSpellingsFirst) {}

std::optional<std::string> DirLookup::Find(std::string_view name) {
  return index_.LookUp(".", name).entry;
}

std::string DirLookup::NameToCreate(std::string_view name) {
  // With README on disk, readme gives README, so a write lands on the old file instead of beside
  // it; a name with no match comes back unchanged.
  return Find(name).value_or(std::string(name));
}

}  // namespace kalvrex::kit
