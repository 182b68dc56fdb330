#pragma once
// Writing RAR 5 headers and stored members: what the kit's rar adds to an
// archive that came as RAR 5.
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/io/host_file.h"
#include "kit/io/source_files.h"

namespace kalvrex::kit {

// A whole header from its fields (type on): the CRC-32 and size put before.
std::string SealRar5Header(std::string_view fields);

// The main header with the given flags and extra records.
std::string Rar5MainHeader(std::uint64_t header_flags, std::uint64_t main_flags,
                           std::string_view extra);

// The header that ends an archive (not a volume).
std::string Rar5ArchiveEnd();

// Appends one stored member at the end of `out`: its header, the file's
// bytes, and the header again with the CRC-32 of those bytes.
void AppendRar5Member(const FileHandle& out, const SourceFile& source);

}  // namespace kalvrex::kit
