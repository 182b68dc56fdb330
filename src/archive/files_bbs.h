#pragma once
// files.bbs entries built from file_id.diz of the current directory.
#include <cstdint>

#include "base/bounded_text.h"

namespace kalvrex {

// The name an entry lists for a described file: a plain file under the
// archive it is packed into.
Text<100> ArchiveNameFor(Text<100> name);
// Appends the entry of file NAME, built from file_id.diz, to files.bbs in
// one write, on a fresh line. Returns the length files.bbs had before, for
// CutFilesBbs. A write that fails cuts files.bbs back, then stops the run.
std::uint64_t AppendFilesBbs(Text<12> name);
// Takes back the entry that AppendFilesBbs appended: its file was kept.
void CutFilesBbs(std::uint64_t length);

}  // namespace kalvrex
