#pragma once
// What every adding kit program starts from: the files, each found and
// opened, and the archive to update or create.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/archive_target.h"
#include "kit/io/source_files.h"

namespace kalvrex::kit {

struct AddRequest {
  std::vector<SourceFile> sources;
  ArchiveTarget target;
};

// Nothing when no file is named: the kit then changes nothing, where a real
// archiver would take the whole directory (*.*). A file named to add that
// is the archive itself is skipped with a warning; when nothing else is
// left, nothing changes either. A new archive gets the permission bits of
// the first file to add; an existing one keeps its own.
std::optional<AddRequest> PrepareAdd(DirLookup& lookup, std::string_view archive,
                                     const std::vector<std::string>& names);

// The lines the adding programs show on the console.
void ReportUpdate(const ArchiveTarget& target);
void ReportAdded(std::string_view name);

}  // namespace kalvrex::kit
