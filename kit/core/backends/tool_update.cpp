#include "kit/backends/tool_update.h"

namespace kalvrex::kit {

// The copy keeps the archive's own name, so the tool adds no extension of
// its own and records the name it would have recorded.
ToolUpdate::ToolUpdate(const ArchiveTarget& target)
    : target_(target),
      work_(DirectoryOf(target.path), BaseNameOf(target.path)),
      working_copy_(work_.Inside(BaseNameOf(target.path))) {}

}  // namespace kalvrex::kit
