#pragma once
// files.bbs entries built from file_id.diz of the current directory.
#include "base/bounded_text.h"

namespace kalvrex {

inline Text<100> ArchiveName;  // the name the last entry listed

void ArchiveNameFor(Text<100> name);
void AppendFilesBbs(Text<12> name);

}  // namespace kalvrex
