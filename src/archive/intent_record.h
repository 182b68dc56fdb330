#pragma once
// A header's unfinished work. Before the first step of a header that cannot
// be undone (erasing a packed plain file, writing its files.bbs entry), the
// run writes and syncs this record in the file's directory; once the header
// is done it is removed. A run killed in between leaves it, and the next
// run that enters the directory finishes that work or takes it back.
//
// The record is a text of fields, each "NAME LENGTH", a line end, then
// LENGTH bytes and a line end, after a first line that names the format:
// written beside its name and renamed into place once synced, so it is
// whole or not there.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_check.h"

namespace kalvrex {

// Refused as a described name, like the program's other working files.
inline constexpr std::string_view kIntentRecordName = "kalvrex.int";
inline constexpr std::string_view kIntentRecordScratch = "kalvrex.int.new";

struct IntentRecord {
  std::string header;            // the header file; empty for a saved record
  std::string file;              // the described file, as the commands name it
  std::string archive;           // the archive files.bbs lists it under
  std::uint64_t bbs_length = 0;  // files.bbs's length before this header's entry
  std::string entry;             // the entry's bytes; empty when it writes none
  bool plain = false;            // packed into a new archive and erased
  FileSum sum;                   // the plain file's, to know it in its archive
};

// Written beside, synced, renamed into place, the directory synced; a
// failure is unchecked I/O and stops the run before anything is undone.
void WriteIntentRecord(const IntentRecord& record);
// True only when the host's exact index of the current directory says that
// neither the record nor its scratch is there: nothing to read or remove.
bool NoIntentRecordHere();
// Nothing when there is none, or when it cannot be read as one.
std::optional<IntentRecord> ReadIntentRecord();
// The record (and a scratch copy a kill left) goes; none there is fine.
// A run that wrote the record itself leaves no scratch (scratch_too false).
void RemoveIntentRecord(bool scratch_too = true);

}  // namespace kalvrex
