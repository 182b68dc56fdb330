#pragma once
// The keyword files one run has read, kept while one look shows each
// unchanged, so a walk's thousands of filebox lookups read the file once.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"

namespace kalvrex {

// A line that carries a key, and where the key first occurs in it.
struct KeyLine {
  const std::string* line;
  std::size_t key_pos;
};

// One keyword file as it was read: its upper-cased lines that are neither
// empty nor comments, and for each key asked about, the lines carrying it.
struct ReadKeywordFile {
  platform::FileStatus status;
  bool racy = true;
  std::vector<std::string> lines;
  std::map<std::string, std::vector<KeyLine>, std::less<>> by_key;
  // For each key asked about by first word: each first word of the values
  // (leading blanks dropped, a blank after it), and the first of the key's
  // lines that has it.
  std::map<std::string, std::unordered_map<std::string, std::size_t>, std::less<>> first_words;
};

// By host path; a few at most: kalvrex.cfg and autouue.cfg.
using KeywordCache = std::map<std::string, ReadKeywordFile>;

}  // namespace kalvrex
