#pragma once
// The line format that header files and saved-headers files share: a line
// is an area, subject or file line when it holds the label anywhere, and its
// value is the line without its first 8 characters, whatever they are.
#include <string_view>

#include "dos/text_file.h"
#include "platform/run_stop.h"
#include "text/bounded_text.h"

namespace kalvrex {

inline constexpr std::string_view kAreaLabel = "Area:";
inline constexpr std::string_view kSubjectLabel = "Subj:";
inline constexpr std::string_view kFileLabel = "File:";

template <std::size_t N>
Text<N> LabelValue(const Text<N>& line) {
  return Text<N>(line.From(8));
}

// Reads the next line into line, cut to its capacity; false at the end of
// the text. Reading is unchecked I/O: a failure stops the run.
template <std::size_t N>
bool NextLine(dos::TextFile& file, Text<N>& line, std::string_view where) {
  int error = 0;
  const bool at_end = dos::AtEnd(file, &error);
  platform::StopOnError(error, where);
  if (at_end) return false;
  std::string text;
  platform::StopOnError(dos::ReadLine(file, &text, N), where);
  line = Text<N>(text);
  return true;
}

}  // namespace kalvrex
