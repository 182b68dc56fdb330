#include "archive/files_bbs.h"

#include <optional>
#include <string>
#include <utility>

#include "archive/archive_kind.h"
#include "dos/dos_file.h"
#include "dos/text_file.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"
#include "run/run_log.h"
#include "run/settings.h"
#include "text/cp866.h"

namespace kalvrex {

namespace {

constexpr std::size_t kListedNameWidth = 11;
constexpr std::size_t kDescriptionLine = 255;
constexpr std::string_view kCounterField = " [000] ";
constexpr std::string_view kWhere = "AppendFilesBbs";

Text<255> ReadDescriptionLine(dos::TextFile& diz) {
  std::string line;
  platform::StopOnError(dos::ReadLine(diz, &line, kDescriptionLine), kWhere);
  return Text<255>(line);
}

bool DescriptionEnded(dos::TextFile& diz) {
  int error = 0;
  const bool ended = dos::AtEnd(diz, &error);
  platform::StopOnError(error, kWhere);
  return ended;
}

void AddEntryLine(std::string& entry, std::string_view lead, std::string_view text) {
  entry.append(lead);
  entry.append(text);
  entry.append("\r\n");
}

// The whole entry in one write: a reader of files.bbs, or a full disk,
// never meets half an entry. One that fails is taken back before the stop.
std::uint64_t WriteEntry(dos::TextFile& bbs, const std::string& entry) {
  std::uint64_t length = 0;
  bool at_line_start = true;
  platform::StopOnError(dos::AppendPoint(bbs, &length, &at_line_start), kWhere);
  const std::string text = at_line_start ? entry : "\r\n" + entry;
  if (const int error = dos::WriteText(bbs, text)) {
    // Best effort: the stop that follows reports the write's own error.
    dos::CutText(bbs, length);
    platform::IoStop(error, kWhere);
  }
  return length;
}

// files.bbs open for appending, made when there is none yet: 0 or the
// DOS error of the create.
int OpenListForAppend(dos::TextFile* bbs) {
  if (dos::AppendText("files.bbs", bbs) == 0) return 0;
  return dos::CreateText("files.bbs", bbs);
}

// A list refused for want of permission leaves the directory; the open
// description is closed first, as the walk goes on.
dos::TextFile OpenListOrLeave(dos::TextFile* diz) {
  dos::TextFile bbs;
  if (const int error = OpenListForAppend(&bbs)) {
    if (diz != nullptr && diz->handle != platform::kNoFile) dos::CloseText(*diz);
    platform::IoStopOrLeave(error, kWhere);
  }
  return bbs;
}

// The entry of a file, its lines built from the description as it stands.
std::string BuildEntry(dos::TextFile& diz, const DescribedName& name) {
  const Text<255> first = ReadDescriptionLine(diz);
  ListedName listed = ArchiveNameFor(name);
  while (listed.size() < kListedNameWidth) listed += ' ';

  const bool counter = IsYes(Settings.Counter);
  std::string entry;
  AddEntryLine(entry, Cat(listed, counter ? kCounterField : " "), first);
  // Continuation lines sit one column right of the first line's text.
  const std::string indent(counter ? 19 : 13, ' ');
  while (!DescriptionEnded(diz)) AddEntryLine(entry, indent, ReadDescriptionLine(diz));
  return entry;
}

}  // namespace

ListedName ArchiveNameFor(Text<100> name) {
  return NeedsNewArchive(name) ? ListedName(Cat(BaseName(name), ".RAR")) : ListedName(name);
}

std::uint64_t AppendFilesBbs(Text<100> value) {
  const DescribedName name = UsedName(value);
  LogLine(Cat("Записываю в files.bbs описание файла "_cp, name));

  // A description that does not open is logged here; the first read below
  // then ends the run with 104, before anything reaches files.bbs.
  dos::TextFile diz;
  if (dos::OpenText("file_id.diz", &diz) != 0) {
    LogLine("ERROR: Hе могу откpыть file_id.diz пpи создании files.bbs"_cp);
  }
  dos::TextFile bbs = OpenListOrLeave(&diz);

  const std::string entry = BuildEntry(diz, name);
  const std::uint64_t length = WriteEntry(bbs, entry);
  platform::StopOnError(dos::CloseText(diz), kWhere);
  platform::StopOnError(dos::CloseText(bbs), kWhere);
  return length;
}

std::optional<std::string> EntryFromDescription(Text<100> value) {
  dos::TextFile diz;
  if (dos::OpenText("file_id.diz", &diz) != 0) return std::nullopt;
  const std::string entry = BuildEntry(diz, UsedName(value));
  platform::StopOnError(dos::CloseText(diz), kWhere);
  return entry;
}

std::string EntryFromWrittenDescription(Text<100> value, std::string written) {
  dos::TextFile diz;
  dos::OpenMemoryText(std::move(written), &diz);
  return BuildEntry(diz, UsedName(value));
}

std::uint64_t AppendEntry(Text<100> value, std::string_view entry, CheckedList* list) {
  LogLine(Cat("Записываю в files.bbs описание файла "_cp, UsedName(value)));
  bool ready = false;
  if (list != nullptr) platform::StopOnError(dos::ReadyLaterAppend(&list->later, &ready), kWhere);
  if (ready) {
    list->appended = true;
    return WriteEntry(list->later.file, std::string(entry));
  }
  dos::TextFile bbs = OpenListOrLeave(nullptr);
  const std::uint64_t length = WriteEntry(bbs, std::string(entry));
  platform::StopOnError(dos::CloseText(bbs), kWhere);
  return length;
}

CheckedList::~CheckedList() { dos::CloseText(later.file); }

void CheckFilesBbsWritable(CheckedList* list) {
  dos::CloseText(list->later.file);
  list->appended = false;
  // Not there yet: made by the append, in a directory just written to.
  const int error = dos::OpenForLaterAppend("files.bbs", &list->later);
  if (error == platform::kDosAccessDenied) platform::IoStopOrLeave(error, kWhere);
  platform::StopOnError(error, kWhere);
}

void CutFilesBbs(std::uint64_t length, CheckedList* list) {
  constexpr std::string_view kCut = "CutFilesBbs";
  if (list != nullptr && list->appended) {
    bool cut = false;
    platform::StopOnError(dos::CutLaterAppend(&list->later, length, &cut), kCut);
    if (cut) return;
  }
  platform::StopOnError(dos::CutTextFile("files.bbs", length), kCut);
}

void CutFilesBbsBackTo(std::uint64_t length) {
  std::uint64_t now = 0;
  platform::StopOnError(dos::AppendLength("files.bbs", &now), "CutFilesBbs");
  // Shorter already: a cut would make the list longer, with zeros.
  if (now > length) CutFilesBbs(length);
}

}  // namespace kalvrex
