#pragma once
// Writing LZH members the simplest way every LHa reads: method lh0 (stored)
// under a level-2 header.
#include "kit/io/host_file.h"
#include "kit/io/source_files.h"

namespace kalvrex::kit {

// Appends one member at the end of `out`: header, the file's bytes, and the
// header again with the data's CRC-16 and its own.
void AppendLzhMember(const FileHandle& out, const SourceFile& source);

// The byte that ends an LZH archive.
inline constexpr char kLzhEndMark = '\0';

}  // namespace kalvrex::kit
