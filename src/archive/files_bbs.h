#pragma once
// files.bbs entries built from file_id.diz of the current directory.
#include "base/bounded_text.h"

namespace kalvrex {

// The name an entry lists for a described file: a plain file under the
// archive it is packed into.
Text<100> ArchiveNameFor(Text<100> name);
void AppendFilesBbs(Text<12> name);

}  // namespace kalvrex
