#include "archive/extract.h"

#include <optional>
#include <string>
#include <utility>

#include "archive/archive_kind.h"
#include "archive/command_table.h"
#include "archive/files_bbs.h"
#include "archive/run_command.h"
#include "dos/dos_file.h"
#include "platform/dos_error.h"
#include "platform/host.h"
#include "platform/run_stop.h"
#include "run/run_log.h"
#include "run/settings.h"
#include "text/cp866.h"

namespace kalvrex {

namespace {

constexpr std::string_view kDescription = "file_id.diz";
constexpr std::string_view kWhere = "UseArchiveDescription";

// Opened for reading and writing, as the test always is: a read-only
// description fails it, and is then neither deleted nor taken as found.
int OpenDescription(platform::FileHandle* handle) {
  return dos::OpenDosFile(kDescription, platform::OpenMode::kReadWrite, handle);
}

// A directory that refuses the erase is left, not the run.
void DeleteDescription() { platform::StopOrLeaveOnError(dos::EraseDosFile(kDescription), kWhere); }

// A description left by the previous header must never pass for this one's.
// True when none is there now. Erased at once, as it nearly always can be;
// only a refusal looks closer: a description that does not open for writing
// (read-only, a link) stays and fails the test, one that opens but does not
// go stops the run.
bool RemoveOldDescription() {
  const int erased = dos::EraseDosFile(kDescription);
  if (erased == platform::kDosOk || erased == platform::kDosFileNotFound) return true;
  platform::FileHandle handle;
  if (OpenDescription(&handle) != 0) return false;
  platform::StopOnError(platform::HostFiles().Close(handle), kWhere);
  DeleteDescription();
  return true;
}

std::int16_t TestDescription() {
  platform::FileHandle handle;
  const int error = OpenDescription(&handle);
  if (error == 0) platform::StopOnError(platform::HostFiles().Close(handle), kWhere);
  return static_cast<std::int16_t>(error);
}

}  // namespace

ArchiveDescription UseArchiveDescription(Text<100> value) {
  const DescribedName name = UsedName(value);
  bool none_there = RemoveOldDescription();
  for (const ArchiveKind kind : kExtractionOrder) {
    if (HasArchiveExtension(name, kind)) {
      RunCommand(ComSpec(), ExtractionCommandFor(kind, name));
      none_there = false;
    }
  }

  ArchiveDescription found;
  // Erased, and no extraction since: nothing of this run can have made one.
  found.result =
      none_there ? static_cast<std::int16_t>(platform::kDosFileNotFound) : TestDescription();
  if (found.result == 0 && IsNo(Settings.OverwriteDIZ)) {
    LogLine(Cat("Файл "_cp, name, " уже содержит file_id.diz - пропущен."_cp));
    if (IsYes(Settings.FilBBS)) {
      if (std::optional<std::string> entry = EntryFromDescription(name)) {
        found.entry = std::move(*entry);
        found.listed_from = AppendEntry(name, found.entry);
      } else {
        found.listed_from = AppendFilesBbs(name);  // logs the description's failure, then stops
      }
      DeleteDescription();
    }
  } else if (found.result == 0 && IsYes(Settings.OverwriteDIZ)) {
    LogLine(Cat("Файл "_cp, name, " уже содержит file_id.diz - пеpезаписан."_cp));
  }
  return found;
}

}  // namespace kalvrex
