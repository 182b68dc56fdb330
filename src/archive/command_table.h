#pragma once
// The archiver command lines, formed byte for byte. NAME is the described
// file's name (at most 12 characters), HDR the header operand (a header
// name or one blank), ADD " file_id.diz " or " ".
#include <string>
#include <string_view>

#include "archive/archive_kind.h"

namespace kalvrex {

inline constexpr std::string_view kAddWithDescription = " file_id.diz ";
inline constexpr std::string_view kAddHeaderOnly = " ";

std::string ExtractionRow(ArchiveKind kind, std::string_view name);  // E1..E5
std::string NewArchiveRow(std::string_view name, std::string_view add,
                          std::string_view header);  // N1, N2
std::string AddingRow(ArchiveKind kind, std::string_view name, std::string_view add,
                      std::string_view header);  // A1..A5

}  // namespace kalvrex
