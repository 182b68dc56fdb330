#include "kit/io/dir_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "common/case_blind.h"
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
  common::DirectoryProbe probe;
  probe.exists = [](const std::string& entry) {
    struct stat st {};
    return ::lstat(entry.c_str(), &st) == 0;
  };
  probe.list = []() -> std::optional<std::vector<std::string>> {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("."), ::closedir);
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir.get())) names.emplace_back(entry->d_name);
    return names;
  };
  return common::LookUpCaseBlind(name, probe);
}

std::string NameToCreate(std::string_view name) {
  return FindInCurrentDir(name).value_or(std::string(name));
}

}  // namespace kalvrex::kit
