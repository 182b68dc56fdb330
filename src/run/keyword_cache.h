#pragma once
// The keyword files one run has read, kept while one look shows each
// unchanged, so a walk's thousands of filebox lookups read the file once.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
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
};

// By host path; a few at most: kalvrex.cfg and autouue.cfg.
using KeywordCache = std::map<std::string, ReadKeywordFile>;

}  // namespace kalvrex
