#include "keyfile/box_line.h"

#include "run/settings.h"
#include "text/text_ops.h"

namespace kalvrex {

void RemoveFirstHyphen(Text<100>& text) {
  const auto hyphen = text.view().find('-');
  if (hyphen != std::string_view::npos) text.Erase(hyphen, 1);
}

void TreatExclamationMarks(Text<100>& text) {
  std::string out;
  const std::string_view in = text.view();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '!') {
      // The mark goes; the character after it stays, whatever it is.
      if (++i < in.size()) out += in[i];
    } else {
      out += in[i];
    }
  }
  text = Text<100>(out);
}

Text<100> BoxLineOf(std::string_view value) {
  Text<100> line(value);
  UpperCase(line);
  TrimLeft(line);
  return line;
}

Text<100> BoxLineDir(Text<100> box_line) {
  Text<100> dir = box_line;
  // The area tag goes, the blank after it stays. A line without a blank
  // names no directory: everything goes, and the root is what is left.
  const auto blank = dir.view().find(' ');
  dir.Erase(0, blank == std::string_view::npos ? dir.size() : blank);
  RemoveFirstHyphen(dir);
  TrimLeft(dir);
  AddBackslash(dir);
  if (IsYes(Settings.UseAUUEcfg)) TreatExclamationMarks(dir);
  return dir;
}

}  // namespace kalvrex
