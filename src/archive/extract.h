#pragma once
// Taking an archive's own file_id.diz out into the current directory.
#include <cstdint>

#include "base/bounded_text.h"

namespace kalvrex {

// 0 when file_id.diz opens after the extraction rows ran, else the DOS error.
std::int16_t ExtractDescription(Text<12> name);

}  // namespace kalvrex
