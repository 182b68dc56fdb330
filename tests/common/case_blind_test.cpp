/*
 * Checks the case-blind comparison of names and the lookup built on it, which asks a directory for
 * single names first and lists it only when those fail. The listing count shows which way an
 * answer came.
 */
#include "common/case_blind.h"

#include <gtest/gtest.h>

#include <set>

namespace kalvrex::common {
namespace {

// A directory as a set of names, counting how often it is listed.
struct FakeDir {
  std::set<std::string> names;
  int listings = 0;
  // Both functions hold this object's address, so it must outlive the probe.
  DirectoryProbe Probe() {
    return {[this](const std::string& n) { return names.count(n) != 0; },
            [this]() -> std::optional<std::vector<std::string>> {
              ++listings;
              return std::vector<std::string>(names.begin(), names.end());
            }};
  }
};

TEST(CaseBlindTest, OnlyLatinLettersFold) {
  EXPECT_TRUE(SameNameCaseBlind("File_Id.Diz", "FILE_ID.DIZ"));
  EXPECT_FALSE(SameNameCaseBlind("\xA0", "\x80"));  // CP866 a and A are other bytes
  EXPECT_FALSE(SameNameCaseBlind("a", "ab"));
}

TEST(CaseBlindTest, LookupTakesExactThenCapitalsThenFirstInByteOrder) {
  struct Case {
    const char* what;
    std::set<std::string> names;
    const char* asked;
    std::optional<std::string> found;
    int listings;
  };
  // No listing means a single-name question was enough. In the third row "News.txt" wins because N
  // (0x4E) sorts before n (0x6E).
  const Case cases[] = {
      {"exact", {"news.txt", "NEWS.TXT"}, "news.txt", "news.txt", 0},
      {"capitals", {"News.txt", "NEWS.TXT"}, "news.txt", "NEWS.TXT", 0},
      {"first in byte order", {"nEws.txt", "News.txt"}, "news.TXT", "News.txt", 1},
      {"none", {"other"}, "news.txt", std::nullopt, 1},
  };
  for (const auto& c : cases) {
    FakeDir dir{c.names};
    EXPECT_EQ(LookUpCaseBlind(c.asked, dir.Probe()), c.found) << c.what;
    EXPECT_EQ(dir.listings, c.listings) << c.what;
  }
}

}  // namespace
}  // namespace kalvrex::common
