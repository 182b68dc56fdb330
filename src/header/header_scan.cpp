#include "header/header_scan.h"

#include <optional>
#include <string>
#include <vector>

#include "archive/archive_kind.h"
#include "archive/extract.h"
#include "archive/files_bbs.h"
#include "archive/pack.h"
#include "dos/dir_search.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "header/described_file.h"
#include "header/header_file.h"
#include "header/refused_name.h"
#include "header/unfinished_work.h"
#include "header/walk_dir.h"
#include "platform/run_stop.h"
#include "run/run_log.h"
#include "run/settings.h"
#include "text/cp866.h"
#include "text/exit_codes.h"

namespace kalvrex {

namespace {

void EraseHeader(const std::string& header_name) {
  if (dos::EraseDosFile(header_name) != 0) {
    ReportError(Cat("ERROR : нет доступа к файлу : "_cp, header_name));
  }
}

// The checks on the part of the described file's name that the commands
// use. Nothing: the road goes on. Else it ends there, owing that exit code:
// 6 for a refused name, none for a file that is not ready (the header waits).
// A ready file's read lease is held in lease until the header is done.
std::optional<int> WhyNotProcessed(const Text<100>& file, const std::string& header_name,
                                   HeldLease& lease) {
  switch (CheckDescribedFile(UsedName(file), header_name, &lease)) {
    case DescribedFile::kReady:
      return std::nullopt;
    case DescribedFile::kRefused:
      return exit_code::kBadHeader;
    case DescribedFile::kWaiting:
      break;
  }
  return 0;
}

// One header's road: name, description, packing, listing, erasing. Returns
// the exit code the run owes for it (0 when none). A header that goes
// wrong stays for the sysop or a later run; the scan goes on without it.
int ProcessHeader(const std::string& header_name) {
  if (IsRefusedName(header_name)) {
    ReportRefusedName(header_name);
    return exit_code::kBadHeader;
  }
  const HeaderFileLine file_line = HeaderFileName(header_name);
  if (file_line.problem != 0) return file_line.problem;
  Text<100> file = file_line.name;
  HeldLease lease;
  if (const std::optional<int> end = WhyNotProcessed(file, header_name, lease)) return *end;
  // The file may go before it is listed: a list it cannot be written to
  // leaves the directory before anything is written or lost.
  // Nothing reaches files.bbs before the archive's own description is
  // listed, so the length told here holds till then.
  CheckedList list;
  CheckFilesBbsWritable(&list);
  const std::uint64_t bbs_length = list.next_entry();
  PendingIntent intent;
  if (MayListOwnDescription(file)) {
    intent.Write(IntentFor(header_name, file, bbs_length, "", lease.handle()));
  }
  bool packed = true;
  LeaseAtErase at_erase = lease.AtErase(header_name);
  const ArchiveDescription own = UseArchiveDescription(file);
  if (own.result != 0 || IsYes(Settings.OverwriteDIZ)) {
    const Text<100> checked = file;
    std::string written;
    file = WriteDescription(header_name, Settings.From, file, file_line.text, &written);
    // The file line the description reader took may name another file;
    // the same name has just passed the checks.
    if (file.view() != checked.view()) {
      if (const std::optional<int> end = WhyNotProcessed(file, header_name, lease)) {
        return intent.Done(*end);
      }
    }
    at_erase = lease.AtErase(header_name);  // the lease of the name the description gave
    // The entry is settled before the file may go: a rerun after a kill
    // lists these very bytes.
    const std::optional<std::string> entry = EntryFromWrittenDescription(file, written);
    // Taken without the archive's description listed (or this branch is
    // not), so files.bbs is as long as it was at the check.
    if (entry) intent.Write(IntentFor(header_name, file, bbs_length, *entry, lease.handle()));
    packed = PackWithDescription(file, header_name, &at_erase);
    // A kept file is not listed: files.bbs names only what is there.
    if (packed && entry) {
      AppendEntry(file, *entry, &list);
    } else if (packed) {
      AppendFilesBbs(file);  // logs the description that does not open, then stops
    }
  } else {
    // A plain file whose archive gave the description goes next.
    if (NeedsNewArchive(UsedName(file))) {
      intent.Write(IntentFor(header_name, file, own.listed_from.value_or(bbs_length), own.entry,
                             lease.handle()));
    }
    packed = PackHeaderOnly(file, header_name, &at_erase);
    // The archive's own description was listed first; a kept file is
    // listed by the run that packs it, and only then.
    if (!packed && own.listed_from) CutFilesBbs(*own.listed_from);
  }
  // A late writer keeps the file without a code: the header waits.
  if (!packed) return intent.Done(at_erase.broken ? 0 : exit_code::kFileKept);
  if (IsYes(Settings.DelHdr)) EraseHeader(header_name);
  return intent.Done(0);
}

}  // namespace

int ScanHeaderDir(Text<100> dir) {
  if (const int not_entered = EnterWalkDir(dir)) return not_entered;
  int first_problem = 0;
  try {
    FinishUnfinishedWork();
    // A search that fails, or finds nothing, ends the scan without a word.
    std::vector<std::string> header_names;
    dos::FindHeaderFiles(&header_names);
    for (const std::string& header_name : header_names) {
      const int problem = ProcessHeader(header_name);
      if (first_problem == 0) first_problem = problem;
    }
  } catch (const platform::DirectoryLeft& left) {
    // Reported where it failed; the headers from there on wait, as they are.
    if (first_problem == 0) first_problem = left.exit_code;
  }
  return first_problem;
}

}  // namespace kalvrex
