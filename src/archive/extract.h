#pragma once
// Taking an archive's own file_id.diz out into the current directory.
#include <cstdint>

#include "base/bounded_text.h"

namespace kalvrex {

// Takes archive NAME's own file_id.diz out into the current directory. When
// it is there and is kept (OverwriteDIZ "NO"), it is also listed in
// files.bbs (with FilBBS "YES") and deleted again. 0 when the archive had a
// description, else the DOS error of opening it.
std::int16_t UseArchiveDescription(Text<12> name);

}  // namespace kalvrex
