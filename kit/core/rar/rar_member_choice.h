#pragma once
// Which of the named files an update of a RAR archive (4.x or 5) adds, which
// old members they replace, and what it keeps of the old archive: the same
// rules for both formats.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/cli/archive_rewrite.h"
#include "kit/io/source_files.h"

namespace kalvrex::kit {

struct MemberChoice {
  std::vector<const SourceFile*> to_add;
  std::vector<bool> drop;  // one per old block: the replaced members and what goes with them
};

// holds(i, name): old block i is a file stored under that name at the top
// level (any case). goes_with(i): block i belongs to the member before it,
// and is dropped with it. keep_existing (-o-) leaves such a member and skips
// the file; otherwise it is replaced, which a solid archive does not allow.
MemberChoice ChooseMembers(std::string_view archive, std::size_t block_count,
                           const std::function<bool(std::size_t, std::string_view)>& holds,
                           const std::function<bool(std::size_t)>& goes_with,
                           const std::vector<SourceFile>& sources, bool keep_existing, bool solid);

// The old bytes up to the main header, the main header (or changed_main in
// its place), then every block after it that is not dropped.
template <typename Block>
std::vector<ArchivePart> KeptRarParts(std::uint64_t main_offset, std::uint64_t main_size,
                                      std::optional<std::string> changed_main,
                                      const std::vector<Block>& blocks,
                                      const std::vector<bool>& drop) {
  std::vector<ArchivePart> parts;
  if (changed_main) {
    parts.push_back(OldBytes{0, main_offset});
    parts.push_back(std::move(*changed_main));
  } else {
    parts.push_back(OldBytes{0, main_offset + main_size});
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!drop[i]) parts.push_back(OldBytes{blocks[i].offset, blocks[i].total_size});
  }
  return parts;
}

}  // namespace kalvrex::kit
