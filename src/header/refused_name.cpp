/*
 * Tests names by their characters and against the program's own files, ignoring blanks at either
 * end. IsRefusedFileName joins both tests for described files; a header's own name gets
 * IsRefusedName alone, because IsOwnFileName refuses whatever ends in ".hdr".
 */
#include "header/refused_name.h"

#include <string>

#include "archive/intent_record.h"
#include "common/case_blind.h"
#include "common/codepage.h"
#include "platform/host.h"
#include "run/run_log.h"
#include "run/settings.h"
#include "text/bounded_text.h"
#include "text/cp866.h"

namespace kalvrex {

namespace {

bool IsControl(char c) {
  // Without the cast, a signed char would make CP866 Cyrillic letters (0x80 and up) negative, and
  // they would pass for control characters.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Characters that change what a command line or a path means: separators,
// the drive colon, the blank that splits words, the wildcards archivers
// expand, and what DOS allows in no name.
bool IsForbidden(char c) {
  constexpr std::string_view kForbidden = "\\/: *?<>|\"";
  return IsControl(c) || kForbidden.find(c) != std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view name) {
  const auto first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = name.find_last_not_of(' ');
  return name.substr(first, last - first + 1);
}

}  // namespace

bool IsRefusedName(std::string_view name) {
  const std::string_view trimmed = TrimBlanks(name);
  // A command could read a leading hyphen as a switch; trimming first also catches " -x".
  if (trimmed.empty() || trimmed == "." || trimmed == ".." || trimmed.front() == '-') return true;
  for (char c : trimmed) {
    if (IsForbidden(c)) return true;
  }
  return false;
}

bool IsOwnFileName(std::string_view name) {
  const std::string_view trimmed = TrimBlanks(name);
  constexpr std::string_view kOwn[] = {"file_id.diz",       "files.bbs",   "kalvrex.cfg",
                                       "kalvrex.log",       "autouue.cfg", kIntentRecordName,
                                       kIntentRecordScratch};
  for (const std::string_view own : kOwn) {
    if (common::SameNameCaseBlind(trimmed, own)) return true;
  }
  // The saved-headers file may be named with its directory; a described
  // name never holds one.
  const std::string_view saved = SavedHeadersName.view();
  // With no separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
  // compared.
  const std::string_view saved_name = TrimBlanks(saved.substr(saved.find_last_of("/\\") + 1));
  if (!saved_name.empty() && common::SameNameCaseBlind(trimmed, saved_name)) return true;
  const std::string program = platform::HostEnv().ExecutablePath();
  const std::string program_name = program.substr(program.find_last_of('/') + 1);
  // A program name that does not convert to CP866 is compared as it stands.
  if (!program_name.empty() &&
      common::SameNameCaseBlind(trimmed,
                                common::Utf8ToCp866(program_name).value_or(program_name))) {
    return true;
  }
  // The length test comes first because size() - 4 would wrap for a shorter name and make substr
  // throw.
  return trimmed.size() >= 4 &&
         common::SameNameCaseBlind(trimmed.substr(trimmed.size() - 4), ".hdr");
}

bool IsRefusedFileName(std::string_view name) { return IsRefusedName(name) || IsOwnFileName(name); }

void ReportRefusedName(std::string_view name) {
  ReportError(Cat("ERROR : Недопустимое имя файла : "_cp, name));
}

}  // namespace kalvrex
