#pragma once
// Processing every *.hdr of one directory.
#include "base/bounded_text.h"

namespace kalvrex {

// Makes Dir current (exit 4 when it cannot) and processes each header in it.
void ScanHeaderDir(Text<100> dir);

}  // namespace kalvrex
