#pragma once
// files.bbs entries built from file_id.diz of the current directory.
#include <cstdint>

#include "text/bounded_text.h"
#include "text/described_name.h"

namespace kalvrex {

// A listed name: room for a long name of 100 characters without a "."
// followed by ".RAR", so that the list never names a file that is not there.
using ListedName = Text<DescribedName::kCapacity + 4>;

// The name an entry lists for a described file: a plain file under the
// archive it is packed into.
ListedName ArchiveNameFor(Text<100> name);
// Appends the entry of file NAME (of which the part UsedName gives is used),
// built from file_id.diz, to files.bbs in one write, on a fresh line.
// Returns the length files.bbs had before, for CutFilesBbs. A write that
// fails cuts files.bbs back, then stops the run.
std::uint64_t AppendFilesBbs(Text<100> name);
// Takes back the entry that AppendFilesBbs appended: its file was kept.
void CutFilesBbs(std::uint64_t length);

}  // namespace kalvrex
