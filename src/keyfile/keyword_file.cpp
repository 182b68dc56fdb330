#include "keyfile/keyword_file.h"

#include <functional>
#include <string>

#include "platform/run_stop.h"
#include "dos/text_file.h"

namespace kalvrex {

namespace {

constexpr std::size_t kLineCapacity = 100;
// A line of this length or more carries its key but never gives a value.
constexpr std::size_t kValueLineLimit = 80;

// Empty lines and lines with ";" in one of the first three columns.
bool IsCommentOrEmpty(std::string_view line) {
  return line.empty() || line.substr(0, 3).find(';') != std::string_view::npos;
}

// Where the key first occurs in the upper-cased line, or npos.
std::size_t KeyPosition(const std::string& upper_line, const std::string& upper_key) {
  if (upper_key.empty()) return std::string::npos;
  return upper_line.find(upper_key);
}

// From the first blank at or after the key to the end; one blank when none.
std::string ExtractedText(const std::string& upper_line, std::size_t key_pos) {
  const auto blank = upper_line.find(' ', key_pos);
  return blank == std::string::npos ? std::string(" ") : upper_line.substr(blank);
}

// Calls visit(upper-cased line, key position) for every line that carries
// the key, in file order, until visit returns false. Opening, reading and
// closing are unchecked: the callers test the file beforehand.
void ForEachKeyLine(const Text<100>& key, const Text<12>& file_name,
                    const std::function<bool(const std::string&, std::size_t)>& visit) {
  std::string upper_key = key.str();
  CfgUpper(upper_key);
  platform::TextFile file;
  platform::StopOnError(platform::OpenText(file_name, &file), "CfgReader");
  std::string line;
  int error = 0;
  while (!platform::AtEnd(file, &error)) {
    platform::StopOnError(platform::ReadLine(file, &line, kLineCapacity), "CfgReader");
    if (IsCommentOrEmpty(line)) continue;
    CfgUpper(line);
    const auto pos = KeyPosition(line, upper_key);
    if (pos == std::string::npos) continue;
    if (!visit(line, pos)) break;
  }
  platform::StopOnError(error, "CfgReader");
  platform::StopOnError(platform::CloseText(file), "CfgReader");
}

}  // namespace

std::int16_t CfgFileOpenError(Text<12> file_name) {
  platform::TextFile file;
  const int error = platform::OpenText(file_name, &file);
  if (error != 0) return static_cast<std::int16_t>(error);
  platform::StopOnError(platform::CloseText(file), "CfgFileOpenError");
  return 0;
}

void CfgUpper(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

Text<80> CfgGetValue(Text<100> key, Text<12> file_name, Text<100> default_value) {
  Text<80> result = default_value;
  ForEachKeyLine(key, file_name, [&](const std::string& line, std::size_t pos) {
    // Too long to give a value: the search goes on as if the key were absent.
    if (line.size() >= kValueLineLimit) return true;
    const std::string value = ExtractedText(line, pos);
    if (!value.empty() && value != " ") result = Text<80>(value);
    return false;
  });
  return result;
}

Text<80> CfgGetNth(Text<100> key, Text<12> file_name, std::int16_t n, Text<100> default_value) {
  Text<80> result = default_value;
  if (n < 1) return result;
  std::int16_t seen = 0;
  ForEachKeyLine(key, file_name, [&](const std::string& line, std::size_t pos) {
    if (++seen < n) return true;
    if (line.size() < kValueLineLimit) result = Text<80>(ExtractedText(line, pos));
    return false;
  });
  return result;
}

std::int16_t CfgCountKey(Text<100> key, Text<12> file_name) {
  std::int16_t count = 0;
  ForEachKeyLine(key, file_name, [&](const std::string&, std::size_t) {
    ++count;
    return true;
  });
  return count;
}

}  // namespace kalvrex

namespace kalvrex {

std::vector<CfgLine> CfgLines(Text<12> file_name) {
  std::vector<CfgLine> lines;
  platform::TextFile file;
  platform::StopOnError(platform::OpenText(file_name, &file), "CfgReader");
  std::string line;
  int error = 0;
  for (int number = 1; !platform::AtEnd(file, &error); ++number) {
    platform::StopOnError(platform::ReadLine(file, &line, kLineCapacity), "CfgReader");
    if (!IsCommentOrEmpty(line)) lines.push_back({number, line});
  }
  platform::StopOnError(error, "CfgReader");
  platform::StopOnError(platform::CloseText(file), "CfgReader");
  return lines;
}

}  // namespace kalvrex
