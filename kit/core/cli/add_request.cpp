#include "kit/cli/add_request.h"

#include <algorithm>
#include <iostream>

namespace kalvrex::kit {

namespace {

// An archive named among its own files to add would be read while it is
// rewritten and end up inside itself; archivers skip it with a warning, on
// standard output with the rest of what they say: the command goes on.
void SkipTheArchiveItself(AddRequest& request) {
  if (!request.target.exists) return;
  const ArchiveTarget& target = request.target;
  std::erase_if(request.sources, [&](const SourceFile& source) {
    const bool itself = source.device == target.device && source.inode == target.inode;
    if (itself) std::cout << "WARNING: " << source.name << " is the archive itself; skipped\n";
    return itself;
  });
}

// A new archive is the received file in another form: it gets that file's
// rights, not what the umask would give, so a file its sender or the mailer
// kept private does not become readable by all in its archive. The first
// file named is the received one; the set-id and sticky bits never pass.
void GiveNewArchiveTheRightsOf(const SourceFile& first, ArchiveTarget& target) {
  if (!target.exists) target.mode = first.mode & 0777;
}

}  // namespace

std::optional<AddRequest> PrepareAdd(DirLookup& lookup, std::string_view archive,
                                     const std::vector<std::string>& names) {
  if (names.empty()) {
    std::cout << "Nothing to add\n";
    return std::nullopt;
  }
  AddRequest request;
  request.sources = OpenFilesToAdd(lookup, names);
  request.target = FindArchiveToUpdate(lookup, archive);
  SkipTheArchiveItself(request);
  if (request.sources.empty()) {
    std::cout << "Nothing to add\n";
    return std::nullopt;
  }
  GiveNewArchiveTheRightsOf(request.sources.front(), request.target);
  return request;
}

void ReportUpdate(const ArchiveTarget& target) {
  std::cout << (target.exists ? "Updating archive " : "Creating archive ") << target.path << '\n';
}

void ReportAdded(std::string_view name) { std::cout << "Adding    " << name << "  OK\n"; }

}  // namespace kalvrex::kit
