#pragma once
// Entering the directory of an echo area for a saved header record.
#include "text/bounded_text.h"

namespace kalvrex {

// Finds the area's filebox line in the keyword file (current directory),
// copies HomeDir's file_id.diz there, logs the move and makes it current.
void EnterEchoDir(Text<100> area_tag, Text<12> keyword_file_name);

}  // namespace kalvrex
