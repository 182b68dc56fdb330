// The README's tables of kalvrex.cfg keys and of exit codes, read back and
// held against the program's own tables, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "driver/load_settings.h"
#include "text/exit_codes.h"

namespace kalvrex {
namespace {

// A README that cannot be opened gives an empty string; TableRows then finds no heading, and both
// tests fail for want of rows instead of passing on nothing.
std::string ReadReadme() {
  std::ifstream in(KALVREX_README, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cells of every table row in the section that starts with heading.
std::vector<std::vector<std::string>> TableRows(const std::string& readme,
                                                const std::string& heading) {
  std::vector<std::vector<std::string>> rows;
  // The newlines on both sides let the heading match only as a whole line; the + 2 below steps
  // over the two of them.
  const auto start = readme.find("\n" + heading + "\n");
  if (start == std::string::npos) return rows;
  std::istringstream lines(readme.substr(start + heading.size() + 2));
  std::string line;
  while (std::getline(lines, line) && !line.starts_with("## ") && !line.starts_with("### ")) {
    if (!line.starts_with("| ") || line.starts_with("|--") || line.starts_with("| ---")) continue;
    std::vector<std::string> cells;
    std::size_t from = 1;
    // In "| key | default |" from is 1 and bar is 5, so substr(2, 3) gives "key"; from then
    // becomes 7, the blank before the next cell. Nothing more is trimmed, so a padded cell keeps
    // its extra blanks.
    for (std::size_t bar; (bar = line.find(" |", from)) != std::string::npos; from = bar + 2) {
      cells.push_back(line.substr(from + 1, bar - from - 1));
    }
    rows.push_back(cells);
  }
  return rows;
}

TEST(ReadmeTablesTest, EveryKeyWithItsDefaultAndNoOther) {
  std::map<std::string, std::string> documented;
  for (const auto& cells : TableRows(ReadReadme(), "## kalvrex.cfg reference")) {
    ASSERT_GE(cells.size(), 3u);
    if (cells[0] == "key") continue;  // the heading row
    documented[cells[0]] = cells[1];
  }
  // SettingRows() must not hold filebox, so the documented row is taken out here; left in, the
  // last loop would report it as a key the program lacks.
  ASSERT_EQ(documented.erase("`filebox`"), 1u) << "filebox lines belong in the table";
  std::set<std::string> program_keys;
  for (const SettingRow& row : SettingRows()) {
    const std::string key = "`" + std::string(row.key) + "`";
    program_keys.insert(key);
    ASSERT_TRUE(documented.contains(key)) << key << " is not in the README";
    // An empty default is documented in plain words without backquotes. Other defaults are
    // converted first, since the cells hold the README's UTF-8.
    const std::string expected =
        row.default_value.empty() ? "the home" : "`" + common::Cp866ToUtf8(row.default_value) + "`";
    EXPECT_EQ(documented[key], expected) << key;
  }
  for (const auto& [key, default_cell] : documented) {
    EXPECT_TRUE(program_keys.contains(key))
        << key << " is documented but the program has no such key";
  }
}

TEST(ReadmeTablesTest, EveryExitCodeAndNoOther) {
  std::set<std::string> documented;
  for (const auto& cells : TableRows(ReadReadme(), "## Exit codes")) {
    ASSERT_GE(cells.size(), 3u);
    if (cells[0] != "code") documented.insert(cells[0]);
  }
  // kExitCodes gives numbers only, so the "other" row is added by hand. Comparing whole sets then
  // shows a code missing on either side.
  std::set<std::string> program_codes = {"other"};
  for (const ExitCodeRow& row : kExitCodes) program_codes.insert(std::to_string(row.code));
  EXPECT_EQ(documented, program_codes);
}

}  // namespace
}  // namespace kalvrex
