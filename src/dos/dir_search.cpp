#include "dos/dir_search.h"

#include "common/codepage.h"
#include "platform/dos_error.h"
#include "platform/host.h"

namespace kalvrex::dos {

namespace {

bool EndsInHdr(const std::string& name) {
  if (name.size() < 4) return false;
  const std::string_view ext = std::string_view(name).substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 'h' && (ext[2] | 0x20) == 'd' &&
         (ext[3] | 0x20) == 'r';
}

}  // namespace

int FindHeaderFiles(std::vector<std::string>* names) {
  names->clear();
  const std::string cwd = platform::HostFiles().CurrentDir();
  if (cwd.empty()) return platform::kDosPathNotFound;
  std::vector<platform::DirEntry> entries;
  if (const int err = platform::HostFiles().ListDir(cwd, &entries)) return err;
  for (const auto& entry : entries) {
    // Every kind of entry counts, directories too, as the DOS search with
    // all attributes set finds them.
    const auto cp866 = common::Utf8ToCp866(entry.name);
    if (cp866 && EndsInHdr(*cp866)) names->push_back(*cp866);
  }
  return platform::kDosOk;
}

}  // namespace kalvrex::dos
