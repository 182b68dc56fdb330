#include "archive/pack.h"

#include <string>

#include "archive/archive_check.h"
#include "archive/archive_kind.h"
#include "archive/command_table.h"
#include "archive/run_command.h"
#include "dos/dos_file.h"
#include "run/run_log.h"
#include "run/settings.h"
#include "text/cp866.h"

namespace kalvrex {

namespace {

constexpr std::string_view kBlank = " ";

bool IsBlank(std::string_view operand) {
  return operand.find_first_not_of(' ') == std::string_view::npos;
}

// Deleted only once BASE.rar is known to hold the very bytes: an archiver
// that failed, or an older BASE.rar that kept its own member of that name,
// must not cost the sysop the file.
// The proven archive then takes the spelling files.bbs lists (BASE.RAR).
bool DeletePackedFile(const DescribedName& file, const DescribedName& base,
                      const CommandOutcome& archiver) {
  if (!archiver.Succeeded() || !ArchiveHoldsFile(Cat(base, ".rar"), file)) {
    LogLine(Cat("Файл "_cp, file, " оставлен: архив "_cp, base, ".RAR его не содержит."_cp));
    return false;
  }
  if (dos::EraseDosFile(file) != 0) {
    LogLine(Cat("Не могу удалить "_cp, file, " - возможно отсутствует. (все сделано раньше?)"_cp));
  }
  dos::RespellDosFile(Cat(base, ".rar"), Cat(base, ".RAR"));
  return true;
}

bool PackIntoNewArchive(const DescribedName& file, std::string_view add, const Text<255>& header) {
  const DescribedName base = BaseName(file);
  LogLine(Cat("Архивирование файлa \""_cp, file, "\" в файл : "_cp, base, ".RAR"));
  return DeletePackedFile(file, base, RunCommand(ComSpec(), NewArchiveCommand(file, add, header)));
}

// A command with nothing to add is never run: an archiver takes an empty
// list as every file of the directory. Nor is one for an archive that is
// not there: after tools.zip went into tools.rar, an adding command would
// make a new tools.zip that holds none of the received file.
void AddToArchives(const DescribedName& file, std::string_view add, const Text<255>& header) {
  bool exists = false;
  bool looked = false;
  for (const ArchiveKind kind : kAddingOrder) {
    if (!HasArchiveExtension(file, kind)) continue;
    if (IsBlank(add) && IsBlank(header)) continue;
    if (!looked) {
      std::string path;
      exists = dos::IsDosFile(file, &path);
      looked = true;
    }
    if (!exists) continue;
    RunCommand(ComSpec(), AddingCommandFor(kind, file, add, header));
  }
}

bool Pack(const DescribedName& file, Text<255> header, std::string_view add,
          std::string_view archive_line) {
  // The header goes in only with HDRinARC "YES"; the caller's text stays.
  if (!IsYes(Settings.HDRinARC)) header = kBlank;
  bool packed = true;
  if (NeedsNewArchive(file)) {
    packed = PackIntoNewArchive(file, add, header);
  } else {
    LogLine(Cat(archive_line, file));
  }
  AddToArchives(file, add, header);
  return packed;
}

}  // namespace

bool PackWithDescription(Text<100> file, Text<255> header) {
  return Pack(UsedName(file), header, kAddWithDescription, "Архивирование в файл : "_cp);
}

bool PackHeaderOnly(Text<100> file, Text<255> header) {
  return Pack(UsedName(file), header, kAddHeaderOnly, "Архивирование только HDR в файл : "_cp);
}

}  // namespace kalvrex
