#pragma once
// Values out of keyword files (kalvrex.cfg, autouue.cfg): one key and its
// value a line. Every call opens the file in the current directory, reads it
// from the top and closes it; nothing is kept between calls.
#include <cstdint>
#include <string>
#include <vector>

#include "base/bounded_text.h"

namespace kalvrex {

// 0 when the file opens for reading, else the DOS error of the open.
std::int16_t CfgFileOpenError(Text<12> file_name);

// Latin a to z to capitals, in place; every other byte stays.
void CfgUpper(std::string& text);

Text<80> CfgGetValue(Text<100> key, Text<12> file_name, Text<100> default_value);
Text<80> CfgGetNth(Text<100> key, Text<12> file_name, std::int16_t n, Text<100> default_value);
std::int16_t CfgCountKey(Text<100> key, Text<12> file_name);

// The lines that are neither empty nor comments, as read (first 100
// characters, not upper-cased), with their line numbers from 1. For a look
// at the file as a whole, such as the setup check's unknown keys.
struct CfgLine {
  int number = 0;
  std::string text;
};
std::vector<CfgLine> CfgLines(Text<12> file_name);

}  // namespace kalvrex
