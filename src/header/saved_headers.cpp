#include "header/saved_headers.h"

#include <cstdint>
#include <optional>
#include <string>

#include "archive/extract.h"
#include "archive/files_bbs.h"
#include "archive/pack.h"
#include "dos/dos_path.h"
#include "dos/text_file.h"
#include "header/described_file.h"
#include "header/echo_route.h"
#include "header/header_file.h"
#include "header/header_lines.h"
#include "header/refused_name.h"
#include "header/unfinished_work.h"
#include "header/walk_dir.h"
#include "platform/run_stop.h"
#include "run/run_context.h"
#include "run/run_log.h"
#include "run/settings.h"
#include "text/cp866.h"
#include "text/exit_codes.h"

namespace kalvrex {

namespace {

constexpr std::string_view kWhere = "ProcessSavedHeaders";

// What the walk has met so far. Nothing is reset between records: a record
// that lacks a line of some kind takes the previous record's value.
struct SavedWalk {
  Text<100> from_text;
  Text<100> area_tag;
  Text<100> area_line;
  Text<100> subject;
  Text<100> file_name;  // the record's file line, as read
  // Subject lines, file lines and descriptions written; a long file must
  // never wrap back below the end-of-file test's threshold.
  std::uint64_t found_count = 0;
  Text<255> saved_name;   // named in the log line of a record that waits
  int first_problem = 0;  // the exit code the run owes, of the first record
  // Areas that could not be entered or written to: their later records
  // wait for a later run with the rest of the directory.
  LeftDirs left_dirs;
};

void NoteProblem(SavedWalk& walk, int problem) {
  if (walk.first_problem == 0) walk.first_problem = problem;
}

// Between records the walk only reads there (the keyword file, the saved
// file; the log has the home's lock), so the directory lock stays on the
// area last worked in: a walk through one area's records keeps it, and a
// change of area moves it once.
void GoTo(std::string_view dir) { platform::StopOnError(dos::ChangeDosDir(dir, nullptr), kWhere); }

// The record's area, found with the keyword file's directory current.
// HomeDir is current as the walk starts and after each record.
EchoRoute RouteRecord(const SavedWalk& walk) {
  if (IsYes(Settings.UseAUUEcfg)) {
    GoTo(Settings.AUUEPath);
    return RouteEchoArea(walk.area_tag, "autouue.cfg");
  }
  return RouteEchoArea(walk.area_tag, "kalvrex.cfg");
}

// In one write; the bytes written are returned, for the entry.
std::string WriteRecordDescription(const SavedWalk& walk) {
  std::string description = Cat(walk.subject, "\r\n");
  if (IsYes(Settings.WriteFr)) description += Cat(walk.area_line, "\r\n");
  dos::TextFile diz;
  platform::StopOrLeaveOnError(dos::CreateText("file_id.diz", &diz), kWhere);
  platform::StopOnError(dos::WriteText(diz, description), kWhere);
  platform::StopOnError(dos::CloseText(diz), kWhere);
  return description;
}

// A record's name from the network is refused before the record is routed,
// so nothing is copied, entered or written for it. A record whose file is
// not there yet, or still being received, waits for a later run; one whose
// file could not be packed has its entry taken back.
void HandleRoutedRecord(SavedWalk& walk) {
  HeldLease lease;
  if (CheckDescribedFile(UsedName(walk.file_name), walk.saved_name, &lease) !=
      DescribedFile::kReady) {
    return;
  }
  LeaseAtErase at_erase = lease.AtErase(walk.saved_name.view());
  // A list that cannot be written leaves the area before anything is.
  CheckedList list;
  CheckFilesBbsWritable(&list);
  const std::uint64_t bbs_length = list.next_entry();
  // Each write below is preceded by the record's intent: a rerun after a
  // kill finishes it or takes it back (the saved-headers file is read again).
  PendingIntent intent;
  if (MayListOwnDescription(walk.file_name)) {
    intent.Write(IntentFor("", walk.file_name, bbs_length, "", lease.handle()));
  }
  // The archive's own description is listed only where this branch is not
  // taken, so files.bbs in it is as long as it was at the check.
  if (UseArchiveDescription(walk.file_name).result != 0 || IsYes(Settings.OverwriteDIZ)) {
    const std::optional<std::string> entry =
        EntryFromWrittenDescription(walk.file_name, WriteRecordDescription(walk));
    std::uint64_t listed_from = 0;
    if (entry) {
      intent.Write(IntentFor("", walk.file_name, bbs_length, *entry, lease.handle()));
      listed_from = AppendEntry(walk.file_name, *entry, &list);
    } else {
      listed_from = AppendFilesBbs(walk.file_name);  // logs the failure, then stops
    }
    if (!PackWithDescription(walk.file_name, " ", &at_erase)) {
      CutFilesBbs(listed_from, &list);
      if (!at_erase.broken) NoteProblem(walk, exit_code::kFileKept);
    }
    ++walk.found_count;
  }
  intent.Done(0);
}

// The record in its area. An area that cannot be entered, or refuses a
// write for want of permission, is reported once and left with the rest of
// its records for a later run.
void WorkInArea(SavedWalk& walk, const EchoRoute& route) {
  if (const int not_entered = EnterEchoDir(route)) {
    walk.left_dirs.Add(route.dir.view());
    NoteProblem(walk, not_entered);
    return;
  }
  try {
    FinishUnfinishedWork();
    HandleRoutedRecord(walk);
  } catch (const platform::DirectoryLeft& left) {
    walk.left_dirs.Add(route.dir.view());
    NoteProblem(walk, left.exit_code);
  }
}

void ProcessRecord(SavedWalk& walk) {
  const DescribedName used = UsedName(walk.file_name);
  if (IsRefusedFileName(used.view())) {
    ReportRefusedName(used.view());
    NoteProblem(walk, exit_code::kBadHeader);
    return;
  }
  const EchoRoute route = RouteRecord(walk);
  // A left area is not tried again by this walk: one message is enough.
  if (!walk.left_dirs.Holds(route.dir.view())) {
    WorkInArea(walk, route);
  }
  GoTo(HomeDir);
}

// The three tests in order, each on the line as the one before left it.
void TakeLine(SavedWalk& walk, Text<100> line) {
  if (line.Contains(kAreaLabel)) {
    line = LabelValue(line);
    walk.area_tag = line;
    walk.area_line = Text<100>(Cat(" ", walk.from_text, " ", line));
  }
  if (line.Contains(kSubjectLabel)) {
    ++walk.found_count;
    line = LabelValue(line);
    walk.subject = line.empty() ? Text<100>("file") : line;
  }
  if (line.Contains(kFileLabel)) {
    ++walk.found_count;
    walk.file_name = LabelValue(line);
    ProcessRecord(walk);
  }
}

// HomeDir gets an empty file_id.diz, which routing copies into each area.
void PrepareEmptyDescription() {
  dos::TextFile diz;
  if (dos::CreateText("file_id.diz", &diz) != 0) FailDizCreate();
  platform::StopOnError(dos::CloseText(diz), kWhere);
}

}  // namespace

int ProcessSavedHeaders(Text<255> saved_name, Text<100> from_text) {
  SavedWalk walk;
  walk.from_text = from_text;
  walk.saved_name = saved_name;
  dos::TextFile saved;
  platform::StopOnError(dos::OpenText(saved_name, &saved), kWhere);
  PrepareEmptyDescription();
  Text<100> line;
  while (NextLine(saved, line, kWhere)) TakeLine(walk, line);
  platform::StopOnError(dos::CloseText(saved), kWhere);
  if (walk.found_count < 2) {
    ReportError(Cat("ERROR : файл "_cp, saved_name, " не содержит записаных hdr файлов"_cp));
    NoteProblem(walk, exit_code::kNotOpened);
  }
  return walk.first_problem;
}

}  // namespace kalvrex
