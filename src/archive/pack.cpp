#include "archive/pack.h"

#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive_check.h"
#include "archive/archive_kind.h"
#include "archive/command_table.h"
#include "archive/run_command.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "platform/host.h"
#include "run/run_log.h"
#include "run/settings.h"
#include "text/cp866.h"
#include "text/text_ops.h"

namespace kalvrex {

namespace {

constexpr std::string_view kBlank = " ";

bool IsBlank(std::string_view operand) {
  return operand.find_first_not_of(' ') == std::string_view::npos;
}

// Which file a name finds now, to know it again (platform::SameFile).
std::optional<platform::FileStatus> IdentityOf(std::string_view name) {
  platform::FileStatus status;
  const int error = dos::OnExistingFile(
      name, [&](const std::string& path) { return platform::HostFiles().Stat(path, &status); });
  if (error != 0 || status.is_dir || status.is_special) return std::nullopt;
  return status;
}

// Both there, and the same file unchanged.
bool StillThe(const std::optional<platform::FileStatus>& before,
              const std::optional<platform::FileStatus>& now) {
  return before && now && platform::SameFile(*before, *now);
}

void LogKept(const DescribedName& file, const DescribedName& base, std::string_view why) {
  LogLine(Cat("Файл "_cp, file, " оставлен: архив "_cp, base, why));
}

// Deleted only once BASE.rar is known to hold the very bytes: an archiver
// that failed, or an older BASE.rar that kept its own member of that name,
// must not cost the sysop the file. And only the file that was packed, from
// the archive that was read: a file or an archive a mailer renamed into
// place meanwhile is left alone, and the file counts as kept.
// The proven archive then takes the spelling files.bbs lists (BASE.RAR).
bool DeletePackedFile(const DescribedName& file, const DescribedName& base,
                      const std::optional<platform::FileStatus>& packed,
                      const CommandOutcome& archiver, LeaseAtErase* lease) {
  const std::string archive = Cat(base, ".rar");
  const std::optional<platform::FileStatus> read = IdentityOf(archive);
  // No archive there: nothing to read back.
  if (!archiver.Succeeded() || !read || !ArchiveHoldsFile(archive, file) ||
      !StillThe(packed, IdentityOf(file)) || !StillThe(read, IdentityOf(archive))) {
    LogKept(file, base, ".RAR его не содержит."_cp);
    return false;
  }
  // A writer that opened the file since its check: it is still coming in.
  if (lease != nullptr && lease->lease != platform::kNoFile &&
      platform::HostFiles().LeaseBroken(lease->lease)) {
    LogLine(Cat("Файл "_cp, WithoutTrailingBlanks(file), " еще принимается: "_cp,
                lease->waiting_for, " оставлен."_cp));
    lease->broken = true;
    return false;
  }
  if (dos::EraseDosFile(file) != 0) {
    LogLine(Cat("Не могу удалить "_cp, file, " - возможно отсутствует. (все сделано раньше?)"_cp));
  }
  dos::RespellDosFile(Cat(base, ".rar"), Cat(base, ".RAR"));
  return true;
}

bool PackIntoNewArchive(const DescribedName& file, std::string_view add, const Text<255>& header,
                        LeaseAtErase* lease) {
  const DescribedName base = BaseName(file);
  LogLine(Cat("Архивирование файлa \""_cp, file, "\" в файл : "_cp, base, ".RAR"));
  // A received NEWS.RAR is not NEWS.TXT's new archive: it is never changed
  // for it, unless it already holds these bytes (a rerun after a kill).
  const std::string archive = Cat(base, ".rar");
  if (IdentityOf(archive) && !ArchiveHoldsFile(archive, file)) {
    LogKept(file, base, ".RAR уже есть."_cp);
    return false;
  }
  // The check's look, where there was one: a file changed since is not
  // the one the walk means to pack.
  const std::optional<platform::FileStatus> packed =
      lease != nullptr && lease->checked ? lease->checked : IdentityOf(file);
  return DeletePackedFile(file, base, packed,
                          RunCommand(ComSpec(), NewArchiveCommand(file, add, header)), lease);
}

// A command with nothing to add is never run: an archiver takes an empty
// list as every file of the directory. Nor is one for an archive that is
// not there: after tools.zip went into tools.rar, an adding command would
// make a new tools.zip that holds none of the received file.
// The first adding command that fails ends the adding: the archive it
// left as it was is not handed to the next kind's archiver. Its outcome is returned.
std::optional<CommandOutcome> AddToArchives(const DescribedName& file, std::string_view add,
                                            const Text<255>& header) {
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
    const CommandOutcome outcome = RunCommand(ComSpec(), AddingCommandFor(kind, file, add, header));
    if (!outcome.Succeeded()) return outcome;
  }
  return std::nullopt;
}

bool Pack(const DescribedName& file, Text<255> header, std::string_view add,
          std::string_view archive_line, LeaseAtErase* lease) {
  // The header goes in only with HDRinARC "YES"; the caller's text stays.
  if (!IsYes(Settings.HDRinARC)) header = kBlank;
  bool packed = true;
  if (NeedsNewArchive(file)) {
    packed = PackIntoNewArchive(file, add, header, lease);
  } else {
    LogLine(Cat(archive_line, file));
  }
  // An archive its archiver could not add to is not done: the file is kept
  // and its header waits, as for a plain file whose archive was not made.
  if (const std::optional<CommandOutcome> failed = AddToArchives(file, add, header)) {
    LogLine(Cat("Файл "_cp, WithoutTrailingBlanks(file), " оставлен: архиватор вернул код "_cp,
                std::to_string(failed->Code()), "."));
    return false;
  }
  return packed;
}

}  // namespace

bool PackWithDescription(Text<100> file, Text<255> header, LeaseAtErase* lease) {
  return Pack(UsedName(file), header, kAddWithDescription, "Архивирование в файл : "_cp, lease);
}

bool PackHeaderOnly(Text<100> file, Text<255> header, LeaseAtErase* lease) {
  return Pack(UsedName(file), header, kAddHeaderOnly, "Архивирование только HDR в файл : "_cp,
              lease);
}

}  // namespace kalvrex
