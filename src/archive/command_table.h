#pragma once
// The archiver command lines, formed byte for byte. NAME is the described
// file's name as the commands use it (a DOS name's first 12 characters, a
// long name whole), HDR the header operand (a header name or one blank),
// ADD " file_id.diz " or " ".
#include <string>
#include <string_view>

#include "archive/archive_kind.h"

namespace kalvrex {

inline constexpr std::string_view kAddWithDescription = " file_id.diz ";
inline constexpr std::string_view kAddHeaderOnly = " ";

// Takes file_id.diz out of archive NAME of KIND.
std::string ExtractionCommandFor(ArchiveKind kind, std::string_view name);
// Makes a new RAR archive of a plain file NAME (its base name + ".rar").
std::string NewArchiveCommand(std::string_view name, std::string_view add, std::string_view header);
// Adds to the existing archive NAME of KIND.
std::string AddingCommandFor(ArchiveKind kind, std::string_view name, std::string_view add,
                             std::string_view header);

}  // namespace kalvrex
