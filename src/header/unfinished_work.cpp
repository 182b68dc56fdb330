#include "header/unfinished_work.h"

#include <string>
#include <utility>

#include "archive/archive_check.h"
#include "archive/archive_kind.h"
#include "archive/files_bbs.h"
#include "dos/dos_file.h"
#include "platform/dos_error.h"
#include "run/run_log.h"
#include "run/settings.h"
#include "text/cp866.h"
#include "text/described_name.h"

namespace kalvrex {

namespace {

// The plain file is gone: proven inside the archive it was packed into,
// its work is finished as the killed run would have finished it.
void FinishPacked(const IntentRecord& record) {
  if (!ArchiveHoldsSum(record.archive, record.file, record.sum)) {
    LogLine(Cat("Файл "_cp, record.file, " не найден и нет в архиве "_cp, record.archive,
                ": прерванная работа не закончена."_cp));
    return;
  }
  dos::RespellDosFile(record.archive, record.archive);
  CutFilesBbsBackTo(record.bbs_length);
  if (!record.entry.empty()) AppendEntry(record.file, record.entry);
  if (!record.header.empty() && IsYes(Settings.DelHdr)) {
    const int error = dos::EraseDosFile(record.header);
    if (error != 0 && error != platform::kDosFileNotFound) {
      ReportError(Cat("ERROR : нет доступа к файлу : "_cp, record.header));
    }
  }
  LogLine(Cat("Файл "_cp, record.file, ": прерванная работа закончена."_cp));
}

}  // namespace

void FinishUnfinishedWork() {
  // A directory entered again, where no run was killed: asked in one look.
  if (NoIntentRecordHere()) return;
  const std::optional<IntentRecord> record = ReadIntentRecord();
  if (record) {
    std::string path;
    if (record->plain && !dos::IsDosFile(record->file, &path)) {
      FinishPacked(*record);
    } else if (record->header.empty() || dos::IsDosFile(record->header, &path) ||
               !IsYes(Settings.DelHdr)) {
      // Nothing that cannot be undone happened: back to the start.
      CutFilesBbsBackTo(record->bbs_length);
    }
    // Else the header is erased: its work was done, only the record stayed.
  }
  RemoveIntentRecord();
}

bool MayListOwnDescription(const Text<100>& file) {
  if (!IsYes(Settings.FilBBS) || !IsNo(Settings.OverwriteDIZ)) return false;
  const DescribedName name = UsedName(file);
  for (const ArchiveKind kind : kExtractionOrder) {
    if (HasArchiveExtension(name, kind)) return true;
  }
  return false;
}

IntentRecord IntentFor(std::string_view header, const Text<100>& file, std::uint64_t bbs_length,
                       std::string entry, platform::FileHandle open_file) {
  IntentRecord record;
  const DescribedName name = UsedName(file);
  record.header = std::string(header);
  record.file = name.str();
  record.archive = ArchiveNameFor(name).str();
  record.bbs_length = bbs_length;
  record.entry = std::move(entry);
  record.plain = NeedsNewArchive(name);
  if (record.plain) record.sum = SumOfFile(name, open_file).value_or(FileSum{});
  return record;
}

}  // namespace kalvrex
