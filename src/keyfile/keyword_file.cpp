#include "keyfile/keyword_file.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/case_blind.h"
#include "dos/dos_path.h"
#include "dos/text_file.h"
#include "platform/dos_error.h"
#include "platform/host.h"
#include "platform/run_stop.h"
#include "run/keyword_cache.h"
#include "run/run_context.h"

namespace kalvrex {

namespace {

constexpr std::size_t kLineCapacity = 100;
// A file changed this shortly before it was read may change again within
// the same tick of its modification time: it is read again at the next call.
constexpr std::int64_t kRacyWindowNs = 2'000'000'000;

// Where an upper-cased key first occurs in an upper-cased line. An empty
// key is carried by no line.
std::optional<std::size_t> FindUpperKey(std::string_view upper_line, std::string_view upper_key) {
  if (upper_key.empty()) return std::nullopt;
  const auto pos = upper_line.find(upper_key);
  if (pos == std::string_view::npos) return std::nullopt;
  return pos;
}

// The value a key line gives, nothing for a line too long to give one.
std::optional<std::string_view> ValueOf(const KeyLine& key_line) {
  return CfgValueAt(*key_line.line, key_line.key_pos);
}

// Every line that is neither empty nor a comment, as read, with its number
// from 1; opening, reading and closing are unchecked: the callers test the
// file beforehand.
template <typename Visit>
void ForEachCfgLine(const Text<12>& file_name, Visit visit) {
  dos::TextFile file;
  platform::StopOnError(dos::OpenText(file_name, &file), "CfgReader");
  std::string line;
  int error = 0;
  for (int number = 1; !dos::AtEnd(file, &error); ++number) {
    platform::StopOnError(dos::ReadLine(file, &line, kLineCapacity), "CfgReader");
    if (!IsCommentOrEmpty(line)) visit(number, line);
  }
  platform::StopOnError(error, "CfgReader");
  platform::StopOnError(dos::CloseText(file), "CfgReader");
}

void ReadLines(const Text<12>& file_name, std::vector<std::string>* lines) {
  lines->clear();
  ForEachCfgLine(file_name, [&](int, std::string& line) {
    CfgUpper(line);
    lines->push_back(line);
  });
}

// The file in its present state: the lines the run read before while the
// file is the same one, unchanged (one look at it), else read afresh. Outside
// a run (--check) every look reads it into scratch.
ReadKeywordFile& Current(const Text<12>& file_name, ReadKeywordFile& scratch) {
  std::string host_path;
  platform::FileStatus status;
  const bool found = dos::OnExistingFile(file_name, [&](const std::string& path) {
                       host_path = path;
                       return platform::HostFiles().Stat(path, &status);
                     }) == platform::kDosOk;
  RunContext* run = CurrentRun();
  if (!found || run == nullptr) {
    // Not there: the open below fails and ends the run with its error.
    ReadLines(file_name, &scratch.lines);
    return scratch;
  }
  ReadKeywordFile& file = run->keyword_files[host_path];
  if (!file.racy && platform::SameFile(file.status, status)) return file;
  const std::int64_t read_at = platform::HostClock().EpochNanoseconds();
  ReadLines(file_name, &file.lines);
  file.by_key.clear();
  file.first_words.clear();
  file.status = status;
  file.racy = read_at - status.modified_ns < kRacyWindowNs;
  return file;
}

// The lines of the file as read that carry the upper-cased key, in file order.
const std::vector<KeyLine>& LinesCarrying(ReadKeywordFile& file, std::string upper_key) {
  if (const auto known = file.by_key.find(upper_key); known != file.by_key.end()) {
    return known->second;
  }
  std::vector<KeyLine> carrying;
  for (const auto& line : file.lines) {
    if (const auto pos = FindUpperKey(line, upper_key)) carrying.push_back({&line, *pos});
  }
  return file.by_key.emplace(std::move(upper_key), std::move(carrying)).first->second;
}

std::string UpperKey(const Text<100>& key) {
  std::string upper_key = key.str();
  CfgUpper(upper_key);
  return upper_key;
}

// The lines that carry the key, in file order; they live as long as scratch.
const std::vector<KeyLine>& KeyLines(const Text<100>& key, const Text<12>& file_name,
                                     ReadKeywordFile& scratch) {
  return LinesCarrying(Current(file_name, scratch), UpperKey(key));
}

// A value without its leading blanks.
std::string_view Unpadded(std::string_view value) {
  const auto start = value.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : value.substr(start);
}

// The value the n-th line carrying the key gives, counted from 1.
Text<80> NthValue(const std::vector<KeyLine>& carrying, std::size_t n,
                  const Text<100>& default_value) {
  if (n < 1 || n > carrying.size()) return Text<80>(default_value);
  const std::optional<std::string_view> value = ValueOf(carrying[n - 1]);
  return value ? Text<80>(*value) : Text<80>(default_value);
}

}  // namespace

bool IsCommentOrEmpty(std::string_view line) {
  return line.empty() || line.substr(0, kCommentColumns).find(';') != std::string_view::npos;
}

std::optional<std::size_t> CfgKeyAt(std::string_view line, std::string_view key) {
  std::string upper_line(line);
  std::string upper_key(key);
  CfgUpper(upper_line);
  CfgUpper(upper_key);
  return FindUpperKey(upper_line, upper_key);
}

std::optional<std::string_view> CfgValueAt(std::string_view line, std::size_t key_at) {
  if (GivesNoValue(line)) return std::nullopt;
  const auto blank = line.find(' ', key_at);
  return blank == std::string_view::npos ? std::string_view(" ") : line.substr(blank);
}

std::int16_t CfgFileOpenError(Text<255> file_name) {
  dos::TextFile file;
  const int error = dos::OpenText(file_name, &file);
  if (error != 0) return static_cast<std::int16_t>(error);
  platform::StopOnError(dos::CloseText(file), "CfgFileOpenError");
  return 0;
}

void CfgUpper(std::string& text) {
  for (char& c : text) c = common::LatinUpper(c);
}

Text<80> CfgGetValue(Text<100> key, Text<12> file_name, Text<100> default_value) {
  ReadKeywordFile scratch;
  for (const KeyLine& key_line : KeyLines(key, file_name, scratch)) {
    const std::optional<std::string_view> value = ValueOf(key_line);
    // Too long to give a value: the search goes on as if the key were absent.
    if (!value) continue;
    if (!value->empty() && *value != " ") return Text<80>(*value);
    break;
  }
  return Text<80>(default_value);
}

Text<80> CfgGetNth(Text<100> key, Text<12> file_name, std::int16_t n, Text<100> default_value) {
  if (n < 1) return Text<80>(default_value);
  ReadKeywordFile scratch;
  return NthValue(KeyLines(key, file_name, scratch), static_cast<std::size_t>(n), default_value);
}

std::int16_t CfgFindNth(Text<100> key, Text<12> file_name, std::int16_t last,
                        const std::function<bool(std::string_view value)>& accept) {
  ReadKeywordFile scratch;
  const std::vector<KeyLine>& carrying = KeyLines(key, file_name, scratch);
  for (std::int16_t n = 1; n <= last && n > 0; ++n) {
    // CfgGetNth's value without the copy, the empty default for a long line
    // or a number past the last line.
    const auto i = static_cast<std::size_t>(n - 1);
    const std::string_view value = i < carrying.size()
                                       ? ValueOf(carrying[i]).value_or(std::string_view())
                                       : std::string_view();
    if (accept(value)) return n;
  }
  return 0;
}

bool CfgFindFirstWord(Text<100> key, Text<12> file_name, std::int16_t last, std::string_view word,
                      const std::function<void(std::string_view value)>& take) {
  if (word.empty() || last < 1) return false;
  ReadKeywordFile scratch;
  ReadKeywordFile& file = Current(file_name, scratch);
  std::string upper_key = UpperKey(key);
  const std::vector<KeyLine>& carrying = LinesCarrying(file, upper_key);
  auto [words, made] = file.first_words.try_emplace(std::move(upper_key));
  if (made) {
    for (std::size_t i = 0; i < carrying.size(); ++i) {
      const std::string_view value = Unpadded(ValueOf(carrying[i]).value_or(std::string_view()));
      const auto blank = value.find(' ');
      if (blank != std::string_view::npos)
        words->second.try_emplace(std::string(value.substr(0, blank)), i);
    }
  }
  const auto found = words->second.find(std::string(word));
  if (found == words->second.end() || found->second >= static_cast<std::size_t>(last)) return false;
  take(*ValueOf(carrying[found->second]));
  return true;
}

std::int16_t CfgCountKey(Text<100> key, Text<12> file_name) {
  ReadKeywordFile scratch;
  const std::size_t count = KeyLines(key, file_name, scratch).size();
  return static_cast<std::int16_t>(count);
}

std::vector<CfgLine> CfgLines(Text<12> file_name) {
  std::vector<CfgLine> lines;
  ForEachCfgLine(file_name, [&](int number, const std::string& line) {
    lines.push_back({number, line});
  });
  return lines;
}

}  // namespace kalvrex
