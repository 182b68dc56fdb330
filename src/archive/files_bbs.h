#pragma once
// files.bbs entries built from file_id.diz of the current directory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/text_file.h"
#include "text/bounded_text.h"
#include "text/described_name.h"

namespace kalvrex {

// A listed name: room for a long name of 100 characters without a "."
// followed by ".RAR", so that the list never names a file that is not there.
using ListedName = Text<DescribedName::kCapacity + 4>;

// files.bbs as the writable check opened it, kept open for the header's
// entry and its cut, so that neither opens it again; closed as it goes.
struct CheckedList {
  CheckedList() = default;
  ~CheckedList();
  CheckedList(const CheckedList&) = delete;
  CheckedList& operator=(const CheckedList&) = delete;

  // Where the next entry will begin (after a closing Ctrl-Z is cut; 0 when
  // there is no list): the record of the work under way needs it next.
  std::uint64_t next_entry() const { return later.at; }

  dos::LaterAppend later;
  bool appended = false;  // the entry went in through it
};

// The name an entry lists for a described file: a plain file under the
// archive it is packed into.
ListedName ArchiveNameFor(Text<100> name);
// Appends the entry of file NAME (of which the part UsedName gives is used),
// built from file_id.diz, to files.bbs in one write, on a fresh line.
// Returns the length files.bbs had before, for CutFilesBbs. A write that
// fails cuts files.bbs back, then stops the run; a files.bbs refused for
// want of permission leaves the directory (platform::DirectoryLeft).
std::uint64_t AppendFilesBbs(Text<100> name);
// Takes back the entry that AppendFilesBbs or AppendEntry appended: its
// file was kept. With the checked list the entry went in through, by it.
void CutFilesBbs(std::uint64_t length, CheckedList* list = nullptr);

// The entry AppendFilesBbs would write for NAME from file_id.diz as it
// stands, not written; nothing when the description does not open. A run
// records it before the step that cannot be undone, and writes just these
// bytes (AppendEntry), so a rerun after a kill writes the same ones.
std::optional<std::string> EntryFromDescription(Text<100> name);
// The same from the description's bytes as they were just written.
std::string EntryFromWrittenDescription(Text<100> name, std::string written);

// Appends an entry built before, as AppendFilesBbs appends one: logged,
// in one write, on a fresh line. Returns files.bbs's length before. With
// the header's checked list, through it while nobody else has written to
// files.bbs since the check.
std::uint64_t AppendEntry(Text<100> name, std::string_view entry, CheckedList* list = nullptr);
// Leaves the directory, as the append would, when files.bbs is there but
// refused for writing; changes nothing. Asked before a header's first
// write, so such a directory keeps its files, headers and list as they were.
void CheckFilesBbsWritable(CheckedList* list);
// Cuts files.bbs back to length when it is longer (a rerun taking back
// what a killed run appended).
void CutFilesBbsBackTo(std::uint64_t length);

}  // namespace kalvrex
