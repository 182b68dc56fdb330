#pragma once
// Which of the named files an update of a RAR archive (4.x or 5) adds, and
// which old members they replace: the same rules for both formats.
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "kit/io/source_files.h"

namespace kalvrex::kit {

struct MemberChoice {
  std::vector<const SourceFile*> to_add;
  std::vector<std::size_t> replaced;  // indices of old blocks to drop
};

// holds(i, name): old block i is a file stored under that name at the top
// level (any case). keep_existing (-o-) leaves such a member and skips the
// file; otherwise it is replaced, which a solid archive does not allow.
MemberChoice ChooseMembers(std::string_view archive, std::size_t block_count,
                           const std::function<bool(std::size_t, std::string_view)>& holds,
                           const std::vector<SourceFile>& sources, bool keep_existing, bool solid);

}  // namespace kalvrex::kit
