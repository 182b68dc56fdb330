#pragma once
// The lines of a keyword file as the reader reads them, not as they look:
// an indented ";" line is read, a key is found anywhere in a line (in
// another word, in a value), the first line that carries a key decides, and
// a key the program does not know is passed over without a word.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/setup_check_report.h"
#include "text/bounded_text.h"

namespace kalvrex::check {

struct KeywordFileLook {
  Text<12> file;
  std::span<const std::string_view> keys;  // what the program reads from it
  // kalvrex.cfg is the program's alone, so any other key is a mistake;
  // autouue.cfg is the uudecoder's too, so only a near miss of a key is.
  bool every_key_ours = true;
  // Its filebox lines are the scan plan's and the echo areas': an area
  // given twice is named.
  bool areas_active = false;
};

// A problem for each line the reader takes otherwise than it looks, each
// key given twice and each line too long to give its value.
void CheckKeywordLines(const KeywordFileLook& look, Problems& problems);

// The lines that carry "filebox", in the reader's order: the n-th is the
// line that the scan plan reads as its n-th filebox line.
struct BoxLineOrigin {
  int number = 0;
  std::string text;  // as read
  // The line is another key's ("OutDir C:\FILEBOX"): its key, else empty.
  std::string other_key;
};
std::vector<BoxLineOrigin> FileboxLineOrigins(const KeywordFileLook& look);

}  // namespace kalvrex::check
