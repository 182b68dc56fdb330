#pragma once
// Values out of keyword files (kalvrex.cfg, autouue.cfg): one key and its
// value a line, the file named relative to the current directory. Every
// call answers from the file as it is at that moment: its lines are read
// once and used again while one look shows the same file unchanged (device,
// inode, size, modification time); a file modified within two seconds of
// being read is read again, since a change in the same tick would not show.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/bounded_text.h"

namespace kalvrex {

// 0 when the file opens for reading, else the DOS error of the open. The
// name is taken whole: the saved-headers file named on the command line is
// tested by it, and a Linux name is often longer than 8.3.
std::int16_t CfgFileOpenError(Text<255> file_name);

// Latin a to z to capitals, in place; every other byte stays.
void CfgUpper(std::string& text);

Text<80> CfgGetValue(Text<100> key, Text<12> file_name, Text<100> default_value);
Text<80> CfgGetNth(Text<100> key, Text<12> file_name, std::int16_t n, Text<100> default_value);
// The search of CfgGetNth's values for n = 1 to last in one call, so one
// look at the file serves them all: the first n whose value (default
// empty) is accepted, or 0.
std::int16_t CfgFindNth(Text<100> key, Text<12> file_name, std::int16_t last,
                        const std::function<bool(std::string_view value)>& accept);
// What that search finds when it accepts the first value whose first word
// (leading blanks dropped, a blank after it) is word, a word without a
// blank: that value goes to take; false when none of the first last has it.
// The words are indexed once per reading of the file.
bool CfgFindFirstWord(Text<100> key, Text<12> file_name, std::int16_t last, std::string_view word,
                      const std::function<void(std::string_view value)>& take);
std::int16_t CfgCountKey(Text<100> key, Text<12> file_name);

// How the reader sees one line, shared by every reading call and by the
// setup check, so the check says what the reader does.
// A line is a comment when one of its first kCommentColumns characters is
// ";": a ";" further right, after blanks too, is part of the line.
inline constexpr std::size_t kCommentColumns = 3;
bool IsCommentOrEmpty(std::string_view line);
// A line of this length or more carries its key but never gives a value.
inline constexpr std::size_t kValueLineLimit = 80;
// What the reader does with such a line: the value search skips it.
inline bool GivesNoValue(std::string_view line) { return line.size() >= kValueLineLimit; }
// Where the key first occurs in the line, letter case aside: anywhere, in
// another word or a value too; nothing when the line does not carry it.
std::optional<std::size_t> CfgKeyAt(std::string_view line, std::string_view key);
// The value the line gives for a key found at key_at, in the line's own
// letters: from the first blank at or after the key to the end, one blank
// when there is none; nothing for a line too long to give one.
std::optional<std::string_view> CfgValueAt(std::string_view line, std::size_t key_at);

// The lines that are neither empty nor comments, as read (first 100
// characters, not upper-cased), with their line numbers from 1. For a look
// at the file as a whole, such as the setup check's unknown keys.
struct CfgLine {
  int number = 0;
  std::string text;
};
std::vector<CfgLine> CfgLines(Text<12> file_name);

}  // namespace kalvrex
