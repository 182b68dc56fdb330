/*
 * Turns a name given by the user into an entry of the current directory, as DOS would: the exact
 * spelling is tried first, and the directory is listed only when that fails.
 */
#include "core/dir_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "core/kit_failure.h"
#include "core/member_name.h"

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
  std::string exact(name);
  struct stat st {};
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("."), ::closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view candidate(entry->d_name);
    if (!SameNameCaseBlind(candidate, name)) continue;
    // readdir promises no order, so the lowest spelling in byte order is kept: asked for readme,
    // with Readme and README present, it returns README, because E sorts before e.
    if (!best || candidate < *best) best = std::string(candidate);
  }
  return best;
}

std::string NameToCreate(std::string_view name) {
  return FindInCurrentDir(name).value_or(std::string(name));
}

}  // namespace kalvrex::kit
