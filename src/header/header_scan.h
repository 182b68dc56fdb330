#pragma once
// Processing every *.hdr of one directory.
#include "text/bounded_text.h"

namespace kalvrex {

// Makes Dir current (exit 4 when it cannot) and processes each header in it.
// Returns the exit code of the first header that went wrong (5 it does not
// open, 6 no file line or a refused name, 7 its file was kept), else 0.
int ScanHeaderDir(Text<100> dir);

}  // namespace kalvrex
