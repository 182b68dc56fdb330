/*
 * Feeds lines of an area name and a directory to BoxLineDir and compares the directory that comes
 * back. The expected text depends on the global Settings.UseAUUEcfg, so each test that calls
 * BoxLineDir sets it first. TreatExclamationMarks is also tested alone, on a Text it edits in
 * place.
 */
#include "keyfile/box_line.h"

#include <gtest/gtest.h>

#include "run/settings.h"

namespace kalvrex {
namespace {

struct BoxCase {
  const char* box_line;  // as the driver hands it: upper-cased, trimmed
  bool autouue;
  const char* dir;
};

// Only the first hyphen of the directory goes: D:\A-B-C gives D:\AB-C\. A directory that already
// ends in a slash or backslash gets no further one.
TEST(BoxLineDirTest, HyphenBackslashAndExclamationRules) {
  const BoxCase cases[] = {
      {"R50.FILES D:\\FILES\\R50", false, "D:\\FILES\\R50\\"},
      {"MY-AREA D:\\DIR", false, "D:\\DIR\\"},
      {"AREA - D:\\DIR", false, "D:\\DIR\\"},
      {"AREA D:\\MY-DIR", false, "D:\\MYDIR\\"},
      {"AREA D:\\A-B-C", false, "D:\\AB-C\\"},
      {"AREA !D:\\DIR", true, "D:\\DIR\\"},
      {"AREA D:\\X!!Y", true, "D:\\X!Y\\"},
      {"AREA D:\\X!!!Y", true, "D:\\X!Y\\"},
      {"AREA !D:\\DIR", false, "!D:\\DIR\\"},
      {"AREA D:\\X!!Y", false, "D:\\X!!Y\\"},
      {"AREA D:\\DIR ", false, "D:\\DIR \\"},
      {"AREA ", false, "\\"},
      {"AREA D:\\X\\!", true, "D:\\X\\\\"},  // the marks are treated after the backslash
      {"AREA D:\\DIR\\", false, "D:\\DIR\\"},
      {"AREA /srv/in/", false, "/srv/in/"},
      {"AREA /srv/in", false, "/srv/in\\"},
      {"AREA", false, "\\"},  // no blank: no directory named
      {"", false, "\\"},
  };
  for (const BoxCase& c : cases) {
    Settings.UseAUUEcfg = c.autouue ? "YES" : "NO";
    EXPECT_EQ(BoxLineDir(c.box_line).str(), c.dir) << c.box_line << " autouue=" << c.autouue;
  }
}

TEST(BoxLineDirTest, ALongDirectoryStaysWithinOneHundred) {
  Settings.UseAUUEcfg = "NO";
  // 5 + 95 characters make a line of 100; the directory takes 95 and its closing backslash is the
  // 96th.
  const std::string line = "AREA " + std::string(95, 'D');
  const Text<100> dir = BoxLineDir(line);
  EXPECT_EQ(dir.size(), 96u);
  EXPECT_EQ(dir.back(), '\\');
}

// The character after a dropped mark is stepped over, even if it is a mark: "!!!" loses the first,
// keeps the second and loses the third.
TEST(ExclamationMarksTest, EachMarkGoesAndKeepsTheNextCharacter) {
  const std::pair<const char*, const char*> cases[] = {
      {"!", ""}, {"!!", "!"}, {"!!!", "!"}, {"!!!!", "!!"}, {"a!bc", "abc"}, {"ab!", "ab"},
  };
  for (const auto& [in, out] : cases) {
    Text<100> t = in;
    TreatExclamationMarks(t);
    EXPECT_EQ(t.str(), out) << in;
  }
}

}  // namespace
}  // namespace kalvrex
