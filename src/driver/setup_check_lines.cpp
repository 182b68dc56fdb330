#include "driver/setup_check_lines.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "common/case_blind.h"
#include "keyfile/box_line.h"
#include "keyfile/keyword_file.h"
#include "text/text_ops.h"

namespace kalvrex::check {

namespace {

constexpr std::string_view kBoxKey = "filebox";

// One line as the reader takes it.
struct ReadLine {
  const CfgLine* line = nullptr;
  std::string word;                                               // its first word, after blanks
  std::optional<std::string_view> own;                            // the known key that word is
  bool semicolon_first = false;                                   // a ";" opens it after blanks
  std::vector<std::pair<std::string_view, std::size_t>> carried;  // known keys in it, where
};

std::string FirstWord(std::string_view text) {
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  return std::string(text.substr(0, text.find_first_of(" \t")));
}

std::vector<ReadLine> ReadLines(const std::vector<CfgLine>& lines,
                                std::span<const std::string_view> keys) {
  std::vector<ReadLine> read;
  for (const CfgLine& line : lines) {
    ReadLine r;
    r.line = &line;
    r.word = FirstWord(line.text);
    r.semicolon_first = r.word.starts_with(';');
    for (const std::string_view key : keys) {
      if (common::SameNameCaseBlind(r.word, key)) r.own = key;
      if (const auto at = CfgKeyAt(line.text, key)) r.carried.emplace_back(key, *at);
    }
    read.push_back(std::move(r));
  }
  return read;
}

bool CarriesKey(const ReadLine& r, std::string_view key) {
  return std::any_of(r.carried.begin(), r.carried.end(),
                     [key](const auto& carried) { return carried.first == key; });
}

// Whether the line is, for the reader and to the sysop alike, a line of
// the key: its own key, or a line whose only known key it is and that
// has no other known key as its word (an indented ";" line, a misspelt word).
bool IsLineOf(const ReadLine& r, std::string_view key) {
  if (r.own) return *r.own == key;
  return CarriesKey(r, key);
}

// The line whose value CfgGetValue gives: the first that carries the key
// and is short enough to give one.
const ReadLine* DecidingLine(const std::vector<ReadLine>& lines, std::string_view key) {
  for (const ReadLine& r : lines) {
    if (CarriesKey(r, key) && !GivesNoValue(r.line->text)) return &r;
  }
  return nullptr;
}

std::string Numbers(const std::vector<int>& numbers) {
  std::string text;
  for (const int n : numbers) text += Cat(text.empty() ? "" : ", ", std::to_string(n));
  return text;
}

// The box line a line gives when read as a filebox line: "TAG DIR".
Text<100> BoxLineAt(const ReadLine& r, std::size_t key_at) {
  return BoxLineOf(CfgValueAt(r.line->text, key_at).value_or(std::string_view()));
}

std::string ScannedDir(const Text<100>& dir) {
  return dir == "\\" ? std::string("the root \\ of the current drive") : dir.str();
}

std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = common::SameNameCaseBlind(a.substr(i - 1, 1), b.substr(j - 1, 1));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A word that is no key of the file: the key it most likely meant, when
// one is near.
std::optional<std::string_view> NearestKey(std::string_view word,
                                           std::span<const std::string_view> keys) {
  const auto nearest = std::min_element(keys.begin(), keys.end(), [word](auto a, auto b) {
    return Distance(word, a) < Distance(word, b);
  });
  if (nearest == keys.end() || Distance(word, *nearest) > 2) return std::nullopt;
  return *nearest;
}

constexpr std::string_view kMakeComment = "put a \";\" in its first column";
constexpr std::string_view kMakeComments = "put a \";\" in their first column";

// A line that opens with ";" after blanks: meant as a comment, read as a
// line of the key it holds.
void CheckCommentLike(const std::string& where, const std::vector<ReadLine>& lines,
                      const ReadLine& r, Problems& problems) {
  if (r.carried.empty()) return;
  const std::string_view key = r.carried.front().first;
  const bool sets = key != kBoxKey && DecidingLine(lines, key) == &r;
  Problem(problems,
          Cat(where, ": ", Quoted(r.line->text), " is no comment: its \";\" is not in the first ",
              std::to_string(kCommentColumns), " columns, so the line is read as a ", key, " line",
              sets ? Cat(" and sets ", key) : std::string()),
          "put the \";\" in the first column");
}

void CheckUnknownWord(const std::string& where, const KeywordFileLook& look, const ReadLine& r,
                      Problems& problems) {
  if (!r.carried.empty()) {
    const std::string_view key = r.carried.front().first;
    Problem(problems,
            Cat(where, ": ", Quoted(r.word), " is not a known key, but the line holds ", key,
                ", so it is read as a ", key, " line"),
            Cat("write ", key, " as the line's key, or ", kMakeComment));
    return;
  }
  const auto nearest = NearestKey(r.word, look.keys);
  if (!nearest && !look.every_key_ours) return;  // the uudecoder's own key
  Problem(problems, Cat(where, ": ", Quoted(r.word), " is not a known key, so the line is ignored"),
          nearest ? Cat("write ", *nearest, " (a typo?)")
                  : std::string("correct the key or make the line a comment (\";\")"));
}

void CheckKeyLine(const std::string& where, const std::vector<ReadLine>& lines, const ReadLine& r,
                  int box_number, Problems& problems) {
  for (const auto& [key, at] : r.carried) {
    if (key == *r.own) {
      // The value starts at a blank: after a tab, or with nothing but the
      // rest of a word, the line gives none and the key keeps its default.
      const std::string_view after = std::string_view(r.line->text).substr(at + key.size());
      if (CfgValueAt(r.line->text, at) != " " ||
          after.find_first_not_of(" \t") == std::string_view::npos) {
        continue;
      }
      Problem(problems,
              Cat(where, ": no blank follows ", key,
                  ", so the line gives no value (a tab is no blank to the reader)"),
              Cat("put a blank between ", key, " and its value"));
      continue;
    }
    // A known key in the value of another: the reader takes it there too.
    const std::string held = r.line->text.substr(at, key.size());
    const std::string fix = Cat("keep ", Quoted(held),
                                " out of the line: give the directory that holds it a drive "
                                "letter of its own (KALVREX_DRIVE_x) and write the path "
                                "through that drive");
    if (key == kBoxKey) {
      Problem(problems,
              Cat(where, ": the ", *r.own, " line holds ", Quoted(held),
                  ", so the reader counts it as filebox line ", std::to_string(box_number),
                  ", which scans ", ScannedDir(BoxLineDir(BoxLineAt(r, at)))),
              fix);
    } else if (DecidingLine(lines, key) == &r) {
      Problem(problems,
              Cat(where, ": the ", *r.own, " line holds ", Quoted(held),
                  ", so the reader takes the value of ", key, " from this line"),
              fix);
    }
  }
}

void CheckLine(const KeywordFileLook& look, const std::vector<ReadLine>& lines, const ReadLine& r,
               int box_number, Problems& problems) {
  const std::string where = Cat(look.file, " line ", std::to_string(r.line->number));
  if (r.semicolon_first) {
    CheckCommentLike(where, lines, r, problems);
  } else if (!r.own) {
    CheckUnknownWord(where, look, r, problems);
  } else {
    CheckKeyLine(where, lines, r, box_number, problems);
  }
  if (GivesNoValue(r.line->text)) {
    Problem(
        problems,
        Cat(where, " has ", std::to_string(kValueLineLimit),
            " characters or more: its value is never read"),
        Cat("shorten the line to at most ", std::to_string(kValueLineLimit - 1), " characters"));
  }
}

void CheckDuplicateKeys(const KeywordFileLook& look, const std::vector<ReadLine>& lines,
                        Problems& problems) {
  for (const std::string_view key : look.keys) {
    if (key == kBoxKey) continue;  // every filebox line counts
    std::vector<int> numbers;
    for (const ReadLine& r : lines) {
      if (IsLineOf(r, key)) numbers.push_back(r.line->number);
    }
    if (numbers.size() < 2) continue;
    const ReadLine* deciding = DecidingLine(lines, key);
    Problem(problems,
            Cat(look.file, ": ", key, " is given on lines ", Numbers(numbers),
                deciding ? Cat("; the reader uses line ", std::to_string(deciding->line->number))
                         : std::string("; none gives a value (each has 80 characters or more)")),
            Cat("keep one ", key, " line: delete the others or ", kMakeComments));
  }
}

// An area named by two filebox lines: the scan visits both directories,
// a saved-headers record goes to the first.
void CheckDuplicateAreas(const KeywordFileLook& look, const std::vector<ReadLine>& lines,
                         Problems& problems) {
  std::vector<std::pair<std::string, std::vector<int>>> areas;  // in file order
  for (const ReadLine& r : lines) {
    for (const auto& [key, at] : r.carried) {
      if (key != kBoxKey) continue;
      const Text<100> box = BoxLineAt(r, at);
      const auto blank = box.view().find(' ');
      if (blank == 0 || blank == std::string_view::npos) continue;  // no area to route to
      const std::string tag(box.view().substr(0, blank));
      auto known = std::find_if(areas.begin(), areas.end(),
                                [&tag](const auto& area) { return area.first == tag; });
      if (known == areas.end()) known = areas.insert(areas.end(), {tag, {}});
      known->second.push_back(r.line->number);
    }
  }
  for (const auto& [tag, numbers] : areas) {
    if (numbers.size() < 2) continue;
    Problem(problems,
            Cat(look.file, ": area ", tag, " has filebox lines ", Numbers(numbers),
                "; the scan visits each, a saved-headers record goes to line ",
                std::to_string(numbers.front()), "'s directory"),
            Cat("keep one filebox line for ", tag));
  }
}

}  // namespace

void CheckKeywordLines(const KeywordFileLook& look, Problems& problems) {
  const std::vector<CfgLine> file_lines = CfgLines(look.file);
  const std::vector<ReadLine> lines = ReadLines(file_lines, look.keys);
  int box_number = 0;
  for (const ReadLine& r : lines) {
    if (CarriesKey(r, kBoxKey)) ++box_number;
    CheckLine(look, lines, r, box_number, problems);
  }
  CheckDuplicateKeys(look, lines, problems);
  if (look.areas_active) CheckDuplicateAreas(look, lines, problems);
}

std::vector<BoxLineOrigin> FileboxLineOrigins(const KeywordFileLook& look) {
  const std::vector<CfgLine> file_lines = CfgLines(look.file);
  std::vector<BoxLineOrigin> origins;
  for (const ReadLine& r : ReadLines(file_lines, look.keys)) {
    if (!CarriesKey(r, kBoxKey)) continue;
    const bool other = r.own && *r.own != kBoxKey;
    origins.push_back({r.line->number, r.line->text, other ? std::string(*r.own) : std::string()});
  }
  return origins;
}

}  // namespace kalvrex::check
