#pragma once
// Reading archives through libarchive: RAR 2.9 to 5 and the LZH methods it
// decodes.
#include "kit/backends/libarchive_api.h"

#include <memory>
#include <string>
#include <string_view>

#include "kit/io/member_output.h"

namespace kalvrex::kit {

using ArchiveReader = std::unique_ptr<struct archive, int (*)(struct archive*)>;

enum class ReaderFormat { kRar, kLzh };

// Messages name the archive as `shown` (the path, unless the kit reads a
// copy of its own).
ArchiveReader OpenArchiveReader(const std::string& path, ReaderFormat format,
                                const std::string& shown = {});

// The next entry, or nullptr after the last; a damaged header fails.
archive_entry* NextEntry(struct archive* reader, const std::string& path);

// The entry's name in UTF-8 where libarchive can give it.
std::string EntryName(archive_entry* entry);

// Refuses what is not a file: a directory, a link, a special or an
// encrypted member. (Some Unix RAR programs store no type: that is a file.)
void RefuseNonFile(const std::string& path, const std::string& name, archive_entry* entry);

// Writes the current entry's bytes into out; libarchive checks the CRC.
void CopyEntryData(struct archive* reader, archive_entry* entry, const std::string& path,
                   std::string_view member, MemberOutput& out);

}  // namespace kalvrex::kit
