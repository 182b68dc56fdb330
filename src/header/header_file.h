#pragma once
// Reading one header file: "Area:", "Subj:" and "File:" lines.
#include <optional>
#include <string>

#include "text/bounded_text.h"
#include "text/described_name.h"

namespace kalvrex {

struct HeaderFileLine {
  // Of the first line that holds "File:", characters 9 to 20 of a DOS name,
  // a long name whole (UsedName).
  DescribedName name;
  int problem = 0;  // 5: the header does not open; 6: it has no such line
  // The header's bytes, when its one read took them all: the description
  // is then written from what was checked, with no second read.
  std::optional<std::string> text;
};

// The described file's name. A header that does not open, or has no file
// line, is reported (the run's exit code is then 5 or 6) and stays; the
// caller goes on with the next one, since any stranger can send such a header.
HeaderFileLine HeaderFileName(std::string_view header_name);

// Writes file_id.diz in the current directory from the header's subject
// lines; file_name stands in for an empty one. Returns the file line's value
// (up to 100 characters), or file_name when the header has none. The header
// keeps its full host name: a cut to 8.3 would open another file, or none.
// header_text: the header's bytes as HeaderFileName kept them, else it is read.
// *written, when asked for: the bytes the description holds.
Text<100> WriteDescription(std::string_view header_name, Text<100> from_text, Text<100> file_name,
                           const std::optional<std::string>& header_text = std::nullopt,
                           std::string* written = nullptr);

[[noreturn]] void FailHdrOpen();
[[noreturn]] void FailDizCreate();
// The same for file_id.diz in a walk's directory: one refused for want of
// permission (DOS error 5) leaves that directory with exit code 3, and the
// walk goes on with the next; any other failure ends the run.
[[noreturn]] void FailDizCreateInWorkDir(int dos_error);

}  // namespace kalvrex
