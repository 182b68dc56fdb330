/*
 * Checks how an echo's tag is turned into a directory and how the run then moves there. Each test
 * lays out a keyword file through UseKeywordFile, has RouteEchoArea pick the directory from its
 * filebox lines, and passes the result to EnterEchoDir, which copies file_id.diz there through the
 * command interpreter, logs the move and changes the current directory. The tests read the outcome
 * back from the fake host: the recorded command, the log, the console and the current directory.
 * Settings, OutDir and BoxCount are shared state that must be set before the routing.
 */
#include "header/echo_route.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "header_test_env.h"
#include "keyfile/box_line.h"
#include "keyfile/keyword_file.h"

namespace kalvrex {
namespace {

using testing_header::HeaderTest;
using testing_header::Lines;

// Gives the tests a fake drive D at /d, and fallback directories that differ from the filebox
// ones, so that the directory entered tells which rule chose it.
class EchoRouteTest : public HeaderTest {
 protected:
  void SetUp() override {
    HeaderTest::SetUp();
    host.env.Set("KALVREX_DRIVE_D", "/d");
    // Names that differ by a mark, such as X, X!Y and X!!Y, exist side by side: a mark wrongly
    // dropped or kept leads into another directory, which the test can name.
    for (const char* dir :
         {"/d/FILES/R50", "/d/MA-IN!", "/d/OU-T!", "/d/FIRST", "/d/SECOND", "/d/DIR", "/d/MYDIR",
          "/d/AB-C", "/d/X!Y", "/d/X!!Y", "/d/X", "/auue"}) {
      host.files.AddDir(dir);
    }
    // Both fallbacks hold a hyphen and a mark. They must come through untouched, since the
    // stripping is meant for the text of filebox lines.
    Settings.MainBox = "D:\\MA-IN!\\";
    OutDir = "D:\\OU-T!\\";
  }

  // Writes the keyword file, makes its directory current and counts its
  // filebox lines, as the driver does before any routing.
  void UseKeywordFile(const std::string& name, const std::vector<std::string>& lines) {
    // Any name but the exact "kalvrex.cfg" selects the other file, so "AUTOUUE.CFG" also gets
    // /auue/autouue.cfg on the disk while the routing still sees the upper-case name.
    const bool autouue = name != "kalvrex.cfg";
    const std::string dir = autouue ? "/auue" : "/home";
    std::string text = "; echo areas\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    host.files.AddFile(dir + (autouue ? "/autouue.cfg" : "/kalvrex.cfg"), text);
    Settings.UseAUUEcfg = autouue ? "YES" : "NO";
    // The directory must be changed before the count, because CfgCountKey gets a bare file name. A
    // stale BoxCount would carry the previous case's number of filebox lines into the next
    // routing.
    host.files.ChangeDir(dir);
    BoxCount = CfgCountKey("filebox", name);
  }
};

TEST_F(EchoRouteTest, FindsTheAreaDirectoryCopiesTheDescriptionAndEntersIt) {
  const std::string kalvrex = "kalvrex.cfg";
  const std::string autouue = "autouue.cfg";
  const std::string cyrillic_area(Cat("эхо"_cp));
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> lines;
    std::string tag;
    std::string dir;         // the directory text copied to and logged
    std::string logged_tag;  // as the log line shows it
    std::string host_dir;    // where the run is afterwards
  };
  // Two clean-ups are told apart here. The first hyphen after the tag goes, from either file:
  // "d:\a-b-c" becomes D:\AB-C\. Marks are treated only when the name is exactly "autouue.cfg":
  // one "!" goes and "!!" becomes "!", so D:\X!!Y gives D:\X!Y\. The tag must match from the start
  // of the line's value and in full; otherwise MainBox or OutDir is used. Without filebox lines
  // the tag is logged as it was given, else with its Latin letters upper-cased.
  const Case cases[] = {
      {"match, tag upper-cased",
       kalvrex,
       {"filebox R50.FILES d:\\files\\r50"},
       "r50.files",
       "D:\\FILES\\R50\\",
       "R50.FILES",
       "/d/FILES/R50"},
      {"tag that begins another tag",
       kalvrex,
       {"filebox R50.FILES d:\\files\\r50"},
       "R50",
       "D:\\MA-IN!\\",
       "R50",
       "/d/MA-IN!"},
      {"tag later in the line",
       kalvrex,
       {"filebox ABCDE d:\\files\\"},
       "FILES",
       "D:\\MA-IN!\\",
       "FILES",
       "/d/MA-IN!"},
      {"tag alone is passed over",
       kalvrex,
       {"filebox R50", "filebox R50 d:\\second"},
       "R50",
       "D:\\SECOND\\",
       "R50",
       "/d/SECOND"},
      {"first line wins",
       kalvrex,
       {"filebox R50 d:\\first", "filebox R50 d:\\second"},
       "R50",
       "D:\\FIRST\\",
       "R50",
       "/d/FIRST"},
      {"hyphen in the tag stays",
       kalvrex,
       {"filebox MY-AREA d:\\dir"},
       "MY-AREA",
       "D:\\DIR\\",
       "MY-AREA",
       "/d/DIR"},
      {"hyphen between tag and directory",
       kalvrex,
       {"filebox AREA - d:\\dir"},
       "AREA",
       "D:\\DIR\\",
       "AREA",
       "/d/DIR"},
      {"hyphen in the directory",
       kalvrex,
       {"filebox AREA d:\\my-dir"},
       "AREA",
       "D:\\MYDIR\\",
       "AREA",
       "/d/MYDIR"},
      {"only the first hyphen",
       kalvrex,
       {"filebox AREA d:\\a-b-c"},
       "AREA",
       "D:\\AB-C\\",
       "AREA",
       "/d/AB-C"},
      {"mark from autouue.cfg",
       autouue,
       {"filebox AREA !d:\\dir"},
       "AREA",
       "D:\\DIR\\",
       "AREA",
       "/d/DIR"},
      {"pair of marks from autouue.cfg",
       autouue,
       {"filebox AREA D:\\X!!Y"},
       "AREA",
       "D:\\X!Y\\",
       "AREA",
       "/d/X!Y"},
      {"marks stay in kalvrex.cfg",
       kalvrex,
       {"filebox AREA D:\\X!!Y"},
       "AREA",
       "D:\\X!!Y\\",
       "AREA",
       "/d/X!!Y"},
      {"file name compared exactly",
       "AUTOUUE.CFG",
       {"filebox AREA D:\\X!!Y"},
       "AREA",
       "D:\\X!!Y\\",
       "AREA",
       "/d/X!!Y"},
      {"mark before the added backslash",
       autouue,
       {"filebox AREA D:\\X\\!"},
       "AREA",
       "D:\\X\\",
       "AREA",
       "/d/X"},
      {"trailing blank stays",
       kalvrex,
       {"filebox AREA d:\\dir "},
       "AREA",
       "D:\\DIR \\",
       "AREA",
       "/d/DIR"},
      {"no directory is the root", kalvrex, {"filebox AREA "}, "AREA", "\\", "AREA", "/"},
      {"no filebox lines, MainBox",
       kalvrex,
       {},
       "r50.files",
       "D:\\MA-IN!\\",
       "r50.files",
       "/d/MA-IN!"},
      {"no filebox lines, OutDir",
       autouue,
       {},
       "r50.files",
       "D:\\OU-T!\\",
       "r50.files",
       "/d/OU-T!"},
      {"no match in autouue.cfg, OutDir unchanged",
       autouue,
       {"filebox R50 d:\\first"},
       "r51",
       "D:\\OU-T!\\",
       "R51",
       "/d/OU-T!"},
      {"empty tag", kalvrex, {"filebox R50 d:\\first"}, "", "D:\\MA-IN!\\", "", "/d/MA-IN!"},
      {"tag with leading blanks",
       kalvrex,
       {"filebox R50 d:\\first"},
       " R50",
       "D:\\MA-IN!\\",
       " R50",
       "/d/MA-IN!"},
      {"Cyrillic in the same case",
       kalvrex,
       {"filebox " + cyrillic_area + " d:\\first"},
       cyrillic_area,
       "D:\\FIRST\\",
       cyrillic_area,
       "/d/FIRST"},
      {"Cyrillic in another case",
       kalvrex,
       {Cat("filebox ", "ЭХО"_cp, " d:\\first")},
       cyrillic_area,
       "D:\\MA-IN!\\",
       cyrillic_area,
       "/d/MA-IN!"},
  };
  for (const Case& c : cases) {
    UseKeywordFile(c.file, c.lines);
    // The recorder keeps calls from earlier cases, so it is emptied for the count of one and the
    // index 0 below to mean this case.
    host.commands.calls.clear();
    EnterEchoDir(RouteEchoArea(c.tag, c.file));
    ASSERT_EQ(host.commands.calls.size(), 1u) << c.what;
    EXPECT_EQ(host.commands.calls[0].program, "COMMAND.COM") << c.what;
    EXPECT_EQ(host.commands.calls[0].arguments,
              "/c copy /home/file_id.diz " + c.dir + "file_id.diz >nul")
        << c.what;
    EXPECT_EQ(LogLines().back(),
              Cat("Переход в каталог эхи: "_cp, "\"", c.logged_tag, "\" - ", c.dir))
        << c.what;
    // The host directory is checked apart from the logged text, as they can differ: "D:\DIR \"
    // keeps its blank in the command and the log, yet the run ends up in /d/DIR.
    EXPECT_EQ(host.files.CurrentDir(), c.host_dir) << c.what;
  }
}

// The scan plan's reading of the same line treats the marks after adding
// the backslash, so the two differ here.
TEST_F(EchoRouteTest, EndingMarkDiffersFromTheScanPlansReading) {
  UseKeywordFile("autouue.cfg", {"filebox AREA D:\\X\\!"});
  EXPECT_EQ(BoxLineDir("AREA D:\\X\\!").str(), "D:\\X\\\\");
  EnterEchoDir(RouteEchoArea("AREA", "autouue.cfg"));
  EXPECT_EQ(host.commands.calls.at(0).arguments,
            "/c copy /home/file_id.diz D:\\X\\file_id.diz >nul");
}

TEST_F(EchoRouteTest, CopyRunsThroughComSpec) {
  // With COMSPEC set its value is the program started; the table above, which leaves it unset,
  // gets COMMAND.COM.
  host.env.Set("COMSPEC", "/bin/recording-interpreter");
  UseKeywordFile("kalvrex.cfg", {"filebox R50 d:\\first"});
  EnterEchoDir(RouteEchoArea("R50", "kalvrex.cfg"));
  EXPECT_EQ(host.commands.calls.at(0).program, "/bin/recording-interpreter");
}

// Missing, or on an unmapped drive: the copy is tried and the move logged,
// then the directory is reported and the walk owes 4; the run goes on from
// the directory it was in.
TEST_F(EchoRouteTest, DirectoryThatCannotBeEnteredIsReportedWithFour) {
  const char* const lines[] = {"filebox AREA d:\\missing", "filebox AREA q:\\files"};
  for (const char* line : lines) {
    UseKeywordFile("kalvrex.cfg", {line});
    // Read after UseKeywordFile, which itself changes the directory; taken earlier it could hold
    // the wrong place to compare with.
    const std::string before = host.files.CurrentDir();
    host.commands.calls.clear();
    EXPECT_EQ(EnterEchoDir(RouteEchoArea("AREA", "kalvrex.cfg")), 4) << line;
    EXPECT_EQ(host.commands.calls.size(), 1u) << line;
    // Routed a second time only to get the directory's text for the message; routing by itself
    // neither logs nor moves.
    const std::string dir = RouteEchoArea("AREA", "kalvrex.cfg").dir.str();
    const std::string message = Cat("ERROR : Не могу перейти в каталог : "_cp, dir);
    const Lines log = LogLines();
    // Stops here on a short log, since the next check indexes the last line but one.
    ASSERT_GE(log.size(), 2u);
    EXPECT_TRUE(log[log.size() - 2].starts_with("Переход в каталог эхи: "_cp)) << line;
    EXPECT_EQ(log.back(), message) << line;
    EXPECT_EQ(host.console.lines().back().text, message) << line;
    EXPECT_EQ(host.files.CurrentDir(), before) << line;
  }
}

}  // namespace
}  // namespace kalvrex
