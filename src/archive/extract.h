#pragma once
// Taking an archive's own file_id.diz out into the current directory.
#include <cstdint>
#include <optional>
#include <string>

#include "text/bounded_text.h"

namespace kalvrex {

struct ArchiveDescription {
  // 0 when the archive had a description, else the DOS error of opening it.
  std::int16_t result = 0;
  // The length files.bbs had before the entry this call appended, for
  // CutFilesBbs when the file is kept after all; nothing when none.
  std::optional<std::uint64_t> listed_from;
  std::string entry;  // the bytes of that entry
};

// Takes archive NAME's own file_id.diz out into the current directory (of
// NAME the part UsedName gives is used). When it is there and is kept
// (OverwriteDIZ "NO"), it is also listed in files.bbs (with FilBBS "YES")
// and deleted again.
ArchiveDescription UseArchiveDescription(Text<100> name);

}  // namespace kalvrex
