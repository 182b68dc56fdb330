#pragma once
// Processing every *.hdr of one directory.
#include "text/bounded_text.h"

namespace kalvrex {

// Makes Dir current and processes each header in it. Returns the exit code
// the run owes for the directory, else 0: 4 when it cannot be entered; that
// of the first header that went wrong (5 it does not open, 6 no file line or
// a refused name, 7 its file was kept); or, for file_id.diz or files.bbs
// refused for want of permission, 3 or the DOS error, the rest of the
// directory then left as it is for a later run.
int ScanHeaderDir(Text<100> dir);

}  // namespace kalvrex
