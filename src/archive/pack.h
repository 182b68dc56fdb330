#pragma once
// Packing a described file: a plain file into a new BASE.rar, an archive
// gets file_id.diz and the header added.
#include "driver/bounded_text.h"

namespace kalvrex {

void PackWithDescription(Text<100> file, Text<100> header);
void PackHeaderOnly(Text<100> file, Text<100> header);

}  // namespace kalvrex
