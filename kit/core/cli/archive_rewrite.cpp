/*
 * Writes a new archive in a fixed order, kept or rewritten parts, then added members, then the
 * format's end, and puts it in place with a final commit. A write that throws on the way skips
 * that commit.
 */
#include "kit/cli/archive_rewrite.h"

#include <iostream>

#include "kit/cli/add_request.h"
#include "kit/io/replacement_file.h"

namespace kalvrex::kit {

// The pointers refer into sources, which must outlive the result and not be resized meanwhile.
std::vector<const SourceFile*> EveryFile(const std::vector<SourceFile>& sources) {
  std::vector<const SourceFile*> every;
  for (const SourceFile& source : sources) every.push_back(&source);
  return every;
}

void RewriteArchive(const ArchiveTarget& target, const FileHandle& old,
                    const ArchiveRewrite& rewrite) {
  if (rewrite.to_add.empty()) {
    std::cout << "Nothing new to add to " << target.path << '\n';
    return;
  }
  ReportUpdate(target);
  ReplacementFile out(target.path, target.mode);
  for (const ArchivePart& part : rewrite.parts) {
    if (const OldBytes* kept = std::get_if<OldBytes>(&part)) {
      // Offsets count in the old archive, whatever has been written to the new one.
      CopyRange(old, kept->offset, kept->size, out.file());
    } else {
      WriteAll(out.file(), std::get<std::string>(part));
    }
  }
  for (const SourceFile* source : rewrite.to_add) {
    rewrite.write_member(out.file(), *source);
    ReportAdded(source->name);
  }
  WriteAll(out.file(), rewrite.end);
  out.Commit(true);
}

}  // namespace kalvrex::kit
