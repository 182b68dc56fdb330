#pragma once
// How the adding commands that write their format themselves (RAR, HA, LZH)
// change an archive: the new one is written beside it from the old bytes it
// keeps, the added members and the format's end, then synced and renamed
// over it. Until then the old archive is as it was.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "kit/io/archive_target.h"
#include "kit/io/host_file.h"
#include "kit/io/source_files.h"

namespace kalvrex::kit {

// Bytes of the old archive, copied as they are.
struct OldBytes {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// A piece of the new archive ahead of the added members: old bytes, or
// bytes the format writes anew (its start, a header it changes).
using ArchivePart = std::variant<OldBytes, std::string>;

// Appends one member at the end of out, in the format's own bytes.
using MemberWriter = void (*)(const FileHandle& out, const SourceFile& source);

struct ArchiveRewrite {
  std::vector<ArchivePart> parts;  // in order, before the added members
  std::vector<const SourceFile*> to_add;
  MemberWriter write_member = nullptr;
  std::string end;  // after the last member
};

// Every file of the request, in the order named.
std::vector<const SourceFile*> EveryFile(const std::vector<SourceFile>& sources);

// With nothing to add, says so and leaves the archive alone. Otherwise shows
// the adding lines and puts the new archive in place of target; the old
// bytes are read from `old`, which is not touched when there are none.
void RewriteArchive(const ArchiveTarget& target, const FileHandle& old,
                    const ArchiveRewrite& rewrite);

}  // namespace kalvrex::kit
