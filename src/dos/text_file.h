#pragma once
// DOS text files as a Linux box has them too: a CR, a CR LF or a bare LF
// ends a line (files saved by Linux editors and tools), the first Ctrl-Z ends the text, a
// line longer than its receiving text is cut and the rest of it skipped.
// Names are DOS path texts, relative to the current directory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kalvrex::dos {

struct TextFile {
  platform::FileHandle handle = platform::kNoFile;
  bool for_input = false;
  bool ended = false;  // end of data or Ctrl-Z seen
  std::string buffer;  // read-ahead
  std::size_t pos = 0;
  bool read_before = false;
  bool whole = false;      // the buffer holds every byte: the first read ended short
  bool in_memory = false;  // no file behind it (OpenMemoryText)
  // Where an append goes and whether the text before it ends a line, as
  // opening for appending found them; nothing when it did not see.
  std::optional<std::uint64_t> append_at;
  bool append_at_line_start = true;
};

// Each returns 0 or a DOS error number; on error the TextFile stays closed.
int OpenText(std::string_view dos_name, TextFile* file);  // read
// The bytes of a file open for reading when one read has taken them all.
std::optional<std::string> WholeText(const TextFile& file);
// Lines read from those bytes again, as from the file, with no file open.
void OpenMemoryText(std::string bytes, TextFile* file);
int CreateText(std::string_view dos_name, TextFile* file);  // create or empty
// Open an existing file for appending; first cuts it at the first Ctrl-Z
// within its last 128 bytes, so a closing end-of-file mark is overwritten.
int AppendText(std::string_view dos_name, TextFile* file);
// A text file kept open between appends (the run log), and which file it
// is, to know whether its path still leads there.
struct HeldText {
  TextFile file;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
// The same for a file whose host path is known already, kept open in *held
// between appends: while the path still leads to the file held, an append
// costs one look at the path; else (the file renamed away, as a log
// rotation does, or none held) the held one is closed and the path opened.
// *end is where the appended text starts. own_end: the length the caller's
// own last append left the file at; while the file still has it, the tail
// is not read again. On error nothing stays held.
int AppendHostText(const std::string& host_path, std::optional<std::uint64_t> own_end,
                   HeldText* held, std::uint64_t* end);

// A file opened now for an append that comes later (a header's entry),
// told as AppendText would find it and left unchanged meanwhile: where the
// text will start (a closing Ctrl-Z is cut only then) and whether the text
// before it ends a line.
struct LaterAppend {
  TextFile file;           // not open: the file was not there
  std::uint64_t size = 0;  // the size that these were told of
  std::uint64_t at = 0;
  std::optional<bool> line_start;  // nothing when the tail read does not show it
  bool at_size = false;            // positioned at its end
};
// 0 (the file missing included: nothing is open then) or the DOS error of
// the open for writing, or of the look at the tail.
int OpenForLaterAppend(std::string_view dos_name, LaterAppend* later);
// Readies later->file for appending as AppendText leaves a file, while it
// is as long as the open found it. *ready false (and the file closed) when
// it was not open, or has changed since (written to, made read-only): the
// caller then appends through an open of its own, which sees the change.
// On error the file is closed.
int ReadyLaterAppend(LaterAppend* later, bool* ready);
// Cuts back to length what was appended through later->file. *cut false
// when nothing is held, or the file has been made read-only since: the
// caller then cuts through an open of its own, which reports that.
int CutLaterAppend(LaterAppend* later, std::uint64_t length, bool* cut);

// Reads the next line, at most capacity characters of it. 104 when the file
// is not open for input. At the end of the text the line is empty.
int ReadLine(TextFile& file, std::string* line, std::size_t capacity);
// True at the end of the data or before a Ctrl-Z (the DOS reader's Eof).
// A read error on the look-ahead is returned through *error when given.
bool AtEnd(TextFile& file, int* error = nullptr);

// 105 when the file is not open for output. Each call is one write to the
// file system, so a write that fails is the failure of that one line.
int WriteText(TextFile& file, std::string_view text);
int WriteLine(TextFile& file, std::string_view text);  // text, then CR LF

// Where an append goes: the file's length, and whether its text ends in a
// CR LF (true for an empty file), so a new entry can start on a fresh line.
// Told without a look when the open for appending (or the create) saw it.
int AppendPoint(TextFile& file, std::uint64_t* length, bool* at_line_start);
// Cuts the file back to length: a text that was appended and must not stay.
int CutText(TextFile& file, std::uint64_t length);
int CutTextFile(std::string_view dos_name, std::uint64_t length);
// The length the file will have once opened for appending (its closing
// Ctrl-Z cut), told without changing it; 0 for a file that is not there.
int AppendLength(std::string_view dos_name, std::uint64_t* length);
int CloseText(TextFile& file);

}  // namespace kalvrex::dos
