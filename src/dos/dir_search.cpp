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
  // Every kind of entry counts, directories too, as the DOS search with
  // all attributes set finds them.
  return platform::HostFiles().ForEachName(cwd, [&](const std::string& name) {
    if (!EndsInHdr(name)) return;  // UTF-8 and CP866 spell ".hdr" alike
    if (auto cp866 = common::Utf8ToCp866(name)) names->push_back(*std::move(cp866));
  });
}

}  // namespace kalvrex::dos
