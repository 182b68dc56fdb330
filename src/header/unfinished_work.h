#pragma once
// What a killed run left unfinished in a directory, and the intent record
// the walks write before a header's first step that cannot be undone.
#include <cstdint>
#include <string_view>

#include "archive/intent_record.h"
#include "platform/file_system.h"
#include "text/bounded_text.h"

namespace kalvrex {

// Run first in every directory a walk enters. With an intent record there:
// a plain file that is gone and proven inside its archive is finished
// (files.bbs cut back to the recorded length and the entry appended once,
// the archive in its listed spelling, the header erased with DelHdr "YES");
// a header that DelHdr "YES" already erased was done; otherwise files.bbs is
// cut back, so the header is handled again from the start. Then the record
// goes.
void FinishUnfinishedWork();

// Whether the description extraction may list the archive's own
// description, the first write a header may make.
bool MayListOwnDescription(const Text<100>& file);

// The record of a header (empty for a saved record) whose entry is about to
// be written at bbs_length: the file's name as the commands use it, its
// listed archive, and for a plain file its sum, to know it inside its
// archive once erased.
// A header's (or record's) intent, written before each step that cannot be
// undone; removed only on the way out of one that went its whole way (a
// stop keeps it for the next run).
class PendingIntent {
 public:
  void Write(const IntentRecord& record) {
    WriteIntentRecord(record);
    written_ = true;
  }
  int Done(int result) {
    // Its write put the scratch copy in place, or ended the run.
    if (written_) RemoveIntentRecord(false);
    return result;
  }

 private:
  bool written_ = false;
};

// open_file: the described file, open for reading (the walk's lease), if it is.
IntentRecord IntentFor(std::string_view header, const Text<100>& file, std::uint64_t bbs_length,
                       std::string entry, platform::FileHandle open_file = platform::kNoFile);

}  // namespace kalvrex
