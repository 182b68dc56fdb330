#pragma once
// Writing RAR 4.x archives with the stored method: what the kit's rar makes
// and adds, readable by every RAR reader since RAR 2.0.
#include <string>
#include <string_view>

#include "kit/io/host_file.h"
#include "kit/io/source_files.h"

namespace kalvrex::kit {

// The marker and main header that open a new archive.
std::string RarArchiveStart();

// The block that ends an archive.
std::string RarArchiveEnd();

// Appends one member at the end of `out`: its header, the file's bytes, and
// the header again with the CRC-32 of those bytes.
void AppendRarMember(const FileHandle& out, const SourceFile& source);

// The name field of a file header; `unicode` tells whether it carries the
// Unicode form after the OEM name (names that are not plain ASCII).
std::string RarNameField(std::string_view utf8, bool& unicode);

// Sets the header CRC (the low 16 bits of the CRC-32 of all after it).
void SealRarHeader(std::string& header);

}  // namespace kalvrex::kit
