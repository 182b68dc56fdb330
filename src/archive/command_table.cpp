/*
 * Builds the archivers' command lines as plain strings and runs nothing. Each function joins a
 * fixed start for the kind with the caller's operands, so blanks between operands must come from
 * those pieces themselves.
 */
#include "archive/command_table.h"

namespace kalvrex {

std::string ExtractionCommandFor(ArchiveKind kind, std::string_view name) {
  switch (kind) {
    case ArchiveKind::RAR:
      return Cat(" /c rar x -o+ -c- -std -av- ", name, " file_id.diz >nul");
    case ArchiveKind::HA:
      return Cat(" /c ha e ", name, " file_id.diz >nul");
    case ArchiveKind::ARJ:
      return Cat(" /c arj x -y ", name, " file_id.diz >nul");
    case ArchiveKind::LZH:
      return Cat(" /c lha e /m ", name, " file_id.diz >nul");
    case ArchiveKind::ZIP:
      return Cat(" /c pkunzip -e -o ", name, " file_id.diz >nul");
  }
  // Reached only by a value outside the five enumerators, which gives an empty command.
  return {};
}

// With ADD " file_id.diz " the description goes in too, with " " only the
// file and the header. No redirection: the archiver's output shows on the
// console.
std::string NewArchiveCommand(std::string_view name, std::string_view add,
                              std::string_view header) {
  // NEWS.TXT with kAddHeaderOnly and header A.HDR ends in "NEWS.rar NEWS.TXT A.HDR ".
  return Cat(" /c rar a -o- -av- -c- -std ", BaseName(name), ".rar ", name, add, header, " ");
}

std::string AddingCommandFor(ArchiveKind kind, std::string_view name, std::string_view add,
                             std::string_view header) {
  std::string_view start;
  switch (kind) {
    case ArchiveKind::RAR:
      start = " /c rar a -o- -av- -c- -std ";
      break;
    case ArchiveKind::ARJ:
      start = " /c arj a ";
      break;
    case ArchiveKind::HA:
      start = " /c ha a ";
      break;
    case ArchiveKind::ZIP:
      start = " /c pkzip -a ";
      break;
    case ArchiveKind::LZH:
      start = " /c lha a ";
      break;
  }
  // No blank is put between name and add: add brings its own on both sides, as in "T.ARJ
  // file_id.diz T.HDR >nul".
  return Cat(start, name, add, header, " >nul");
}

}  // namespace kalvrex
