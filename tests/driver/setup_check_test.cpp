/*
 * Runs RunSetupCheck() on small configurations laid out in a fake host and compares the console
 * text and the exit code with what each setup should give. The fixture supplies a healthy
 * environment, so a problem reported comes from what the test itself changed. The table tests
 * build another host for each case, the others work on the fixture's own. RunSetupCheck() takes no
 * host as an argument, so a host must be made and filled before the call, and its output is read
 * from the one made last. ProblemLines() picks the judged lines out of that output; notes and the
 * scan plan are looked for in the full text.
 */
#include "driver/setup_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "run/settings.h"
#include "support/fake_host.h"

namespace kalvrex {
namespace {

using fakes::FakeHost;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

// One configuration and the problems it must give. The number of problems has to match exactly, so
// an empty list means a setup without problems and exit code 0. The default for dirs lets a row
// leave it out.
struct CheckCase {
  const char* name;
  std::string cfg;
  std::string autouue;                 // in /home/uue when not empty
  std::vector<std::string> problems;   // one text each PROBLEM line must hold, in order
  std::vector<std::string> dirs = {};  // made besides /fido/inbound and /fido/files/soft
};

// Keeps the order of the console, which the tables rely on when they compare by index. Notes and
// plan lines lack the prefix and drop out, so they never count as problems.
std::vector<std::string> ProblemLines(const FakeHost& host) {
  std::vector<std::string> lines;
  for (const std::string& line : host.console.Utf8Lines()) {
    if (line.starts_with("PROBLEM: ")) lines.push_back(line);
  }
  return lines;
}

class SetupCheckTest : public ::testing::Test {
 protected:
  // Leaves /home without a kalvrex.cfg: each test adds its own, and the test of a missing
  // configuration needs it absent.
  void SetUp() override {
    host.env.executable_path = "/opt/kalvrex/kalvrex";
    host.env.Set("KALVREX_HOME", "/home");
    host.env.Set("KALVREX_DRIVE_D", "/fido");
    // Every command to an outside interpreter: the archivers are not this test's.
    host.env.Set("COMSPEC", "/bin/sh");
    // The file must exist, or COMSPEC would name no program and each setup would show one problem
    // more than its test expects.
    host.files.AddFile("/bin/sh", "");
    host.files.AddDir("/home");
    // D: stands for /fido, so D:\INBOUND in a configuration is found here although the case of the
    // letters differs.
    host.files.AddDir("/fido/inbound");
    host.files.AddDir("/fido/files/soft");
  }
  // A host of its own for one case of a table, as SetUp makes this one.
  void SetUpLikeThisHost(FakeHost& fresh) const {
    // Copies the variables but not executable_path, and makes neither /home nor /fido/files/soft.
    // The callers add files under /home, and the one whose cases need the soft directory makes it
    // itself.
    fresh.env.variables = host.env.variables;
    fresh.files.AddFile("/bin/sh", "");
    fresh.files.AddDir("/fido/inbound");
  }
  // Stays alive while the table tests make their fresh hosts; those tests must read files and
  // console from fresh, not from here.
  FakeHost host;
};

// The rows follow the reader's own rules. A key is found anywhere in a line, whatever its case,
// and the first line holding it decides: "MainBox D:\FROMFIDO" supplies From when it stands before
// the From line and is harmless after it. UseAUUEcfg counts as YES when not given, so a row
// without "UseAUUEcfg NO" brings autouue.cfg into play.
TEST_F(SetupCheckTest, EachProblemIsOneLineWithItsFix) {
  // Some rows turn on exact positions. The overlong line has 18 characters, 70 blanks and an "x",
  // 89 in all, past the limit of 80. A ";" in column 3 makes a comment, one in column 5 does not.
  // The first "-" after the area tag is dropped, so "R50.SOFT - D:\My-Soft" spends the lone one
  // and keeps the path's. In autouue.cfg each "!" is dropped and the next character kept, so
  // "D:\WOW!!" gives D:\WOW!.
  const CheckCase cases[] = {
      {"all well",
       "MainBox D:\\INBOUND\r\nUseAUUEcfg NO\r\nfilebox R50.SOFT D:\\files\\soft\r\n",
       "",
       {}},
      {"typo in MainBox",
       "MainBx D:\\INBOUND\r\nUseAUUEcfg NO\r\n",
       "",
       {"kalvrex.cfg line 1: \"MainBx\" is not a known key, so the line is ignored; fix: write "
        "MainBox"}},
      {"typo in filebox",
       "UseAUUEcfg NO\r\n; areas\r\nfilebx R50.SOFT D:\\FILES\\SOFT\r\n",
       "",
       {"kalvrex.cfg line 3: \"filebx\" is not a known key, so the line is ignored; fix: write "
        "filebox"}},
      {"a key nothing like a known one",
       "UseAUUEcfg NO\r\nColour red\r\n",
       "",
       {"\"Colour\" is not a known key, so the line is ignored; fix: correct the key or make the "
        "line a "
        "comment"}},
      {"unmapped drive",
       "UseAUUEcfg NO\r\nfilebox R50.SOFT E:\\FILES\\SOFT\r\n",
       "",
       {"filebox R50.SOFT: cannot enter E:\\FILES\\SOFT\\ (DOS error 15); fix: set "
        "KALVREX_DRIVE_E"}},
      {"missing directory",
       "UseAUUEcfg NO\r\nMainBox D:\\NOWHERE\r\n",
       "",
       {"MainBox: cannot enter D:\\NOWHERE\\ (DOS error 3); fix: create /fido/NOWHERE or correct "
        "MainBox "
        "in kalvrex.cfg"}},
      {"flag with a trailing blank",
       "UseAUUEcfg NO\r\nDelHdr YES \r\n",
       "",
       {"DelHdr is \"YES \", neither \"YES\" nor \"NO\": it counts as not YES; fix: write \"DelHdr "
        "YES\""}},
      {"filebox line without a directory",
       "UseAUUEcfg NO\r\nfilebox R50.EMPTY \r\n",
       "",
       {"filebox R50.EMPTY: no directory after the area tag, so the root is scanned; fix: give the "
        "directory in the filebox line of R50.EMPTY in kalvrex.cfg"}},
      {"flag neither YES nor NO",
       "UseAUUEcfg NO\r\nHDRinARC on\r\n",
       "",
       {"HDRinARC is \"ON\", neither"}},
      {"a line too long to give its value",
       "UseAUUEcfg NO\r\nMainBox D:\\INBOUND" + std::string(70, ' ') + "x\r\n",
       "",
       {"kalvrex.cfg line 2 has 80 characters or more: its value is never read"}},
      {"autouue.cfg missing",
       "AUUEPath /home/uue\r\n",
       "",
       {"AUUEPath: cannot enter /HOME/UUE\\ (DOS error 3)"}},
      {"autouue.cfg not in AUUEPath",
       "AUUEPath D:\\INBOUND\r\n",
       "",
       {"autouue.cfg is not in AUUEPath D:\\INBOUND\\; fix: set AUUEPath to the uudecoder's "
        "directory, "
        "or write \"UseAUUEcfg NO\""}},
      {"the areas of autouue.cfg",
       "AUUEPath /home/uue\r\nMainBox D:\\INBOUND\r\n",
       "OutDir D:\\UUE\r\nfilebox R50.SOFT !D:\\FILES\\SOFT\r\nfilebox R50.GONE D:\\GONE\r\n",
       {"OutDir: cannot enter D:\\UUE\\", "filebox R50.GONE: cannot enter D:\\GONE\\"}},
      {"an indented semicolon makes no comment",
       "    ; MainBox D:\\OLD\r\nMainBox D:\\INBOUND\r\nUseAUUEcfg NO\r\n",
       "",
       {"kalvrex.cfg line 1: \"    ; MainBox D:\\OLD\" is no comment: its \";\" is not in the "
        "first 3 columns, so the line is read as a MainBox line and sets MainBox; fix: put the "
        "\";\" in the first column",
        "kalvrex.cfg: MainBox is given on lines 1, 2; the reader uses line 1; fix: keep one "
        "MainBox "
        "line",
        "MainBox: cannot enter D:\\OLD\\ (DOS error 3)"}},
      {"a semicolon in the third column is a comment",
       "  ; MainBox D:\\OLD\r\nMainBox D:\\INBOUND\r\nUseAUUEcfg NO\r\n",
       "",
       {}},
      {"a key inside an unknown word",
       "UseAUUEcfg NO\r\nMainBoxes D:\\INBOUND\r\n",
       "",
       {"kalvrex.cfg line 2: \"MainBoxes\" is not a known key, but the line holds MainBox, so it "
        "is "
        "read as a MainBox line; fix: write MainBox as the line's key"}},
      {"a key inside the value that decides",
       "UseAUUEcfg NO\r\nMainBox D:\\FROMFIDO\r\nFrom Area:\r\n",
       "",
       {"kalvrex.cfg line 2: the MainBox line holds \"FROM\", so the reader takes the value of "
        "From "
        "from this line; fix: keep \"FROM\" out of the line"},
       {"/fido/fromfido"}},
      {"a key inside a value after the line that decides",
       "UseAUUEcfg NO\r\nFrom Area:\r\nMainBox D:\\FROMFIDO\r\n",
       "",
       {},
       {"/fido/fromfido"}},
      {"a tab after the key",
       "UseAUUEcfg NO\r\nMainBox\tD:\\INBOUND\r\nDelHdr\r\n",
       "",
       {"kalvrex.cfg line 2: no blank follows MainBox, so the line gives no value (a tab is no "
        "blank to the reader); fix: put a blank between MainBox and its value"}},
      {"a key given twice",
       "UseAUUEcfg NO\r\nDelHdr NO\r\n;DelHdr NO\r\ndelhdr yes\r\nMainBox D:\\INBOUND\r\n",
       "",
       {"kalvrex.cfg: DelHdr is given on lines 2, 4; the reader uses line 2; fix: keep one DelHdr "
        "line: delete the others or put a \";\" in their first column"}},
      {"an area given twice",
       "UseAUUEcfg NO\r\nfilebox R50.SOFT D:\\FILES\\SOFT\r\nfilebox r50.soft D:\\INBOUND\r\n",
       "",
       {"kalvrex.cfg: area R50.SOFT has filebox lines 2, 3; the scan visits each, a saved-headers "
        "record goes to line 2's directory; fix: keep one filebox line for R50.SOFT"}},
      {"a hyphen lost to the area-tag rules",
       "UseAUUEcfg NO\r\nfilebox R50.SOFT D:\\My-Soft\r\n",
       "",
       {"filebox R50.SOFT: the run scans D:\\MYSOFT\\, not D:\\MY-SOFT\\: the first \"-\" after "
        "the area tag is dropped; fix: write the line as \"filebox R50.SOFT - D:\\My-Soft\""},
       {"/fido/my-soft"}},
      {"a hyphen lost and neither directory there",
       "UseAUUEcfg NO\r\nfilebox R50.SOFT D:\\MY-SOFT\r\n",
       "",
       {"filebox R50.SOFT: cannot enter D:\\MYSOFT\\ (DOS error 3); fix: create /fido/MYSOFT or "
        "correct the filebox line of R50.SOFT in kalvrex.cfg; for D:\\MY-SOFT\\ write it as "
        "\"filebox R50.SOFT - D:\\MY-SOFT\""}},
      {"a hyphen the line already keeps",
       "UseAUUEcfg NO\r\nfilebox R50.SOFT - D:\\MY-SOFT\r\n",
       "",
       {},
       {"/fido/my-soft"}},
      {"an exclamation mark of autouue.cfg lost",
       "AUUEPath /home/uue\r\nMainBox D:\\INBOUND\r\n",
       "OutDir D:\\INBOUND\r\nfilebox R50.WOW D:\\WOW!\r\n",
       {"filebox R50.WOW: the run scans D:\\WOW\\, not D:\\WOW!\\: each \"!\" is dropped, the "
        "character after it kept; fix: write the line as \"filebox R50.WOW D:\\WOW!!\""},
       {"/fido/wow!"}},
      {"both rules at once",
       "AUUEPath /home/uue\r\nMainBox D:\\INBOUND\r\n",
       "OutDir D:\\INBOUND\r\nfilebox R50.WOW D:\\A-B!\r\n",
       {"filebox R50.WOW: the run scans D:\\AB\\, not D:\\A-B!\\: the first \"-\" after the "
        "area tag is dropped and each \"!\" is dropped, the character after it kept; fix: write "
        "the line as \"filebox R50.WOW - D:\\A-B!!\""},
       {"/fido/a-b!"}},
      {"a typo in autouue.cfg",
       "AUUEPath /home/uue\r\nMainBox D:\\INBOUND\r\n",
       "OutDir D:\\INBOUND\r\nDecodeAll YES\r\nfilebx R50.SOFT D:\\FILES\\SOFT\r\n",
       {"autouue.cfg line 3: \"filebx\" is not a known key, so the line is ignored; fix: write "
        "filebox (a typo?)"}},
      {"the word filebox in a path of autouue.cfg",
       "AUUEPath /home/uue\r\nMainBox D:\\INBOUND\r\n",
       "OutDir D:\\FILEBOX\\UUE\r\nfilebox R50.SOFT D:\\FILES\\SOFT\r\n",
       {"autouue.cfg line 1: the OutDir line holds \"FILEBOX\", so the reader counts it as filebox "
        "line 1, which scans the root \\ of the current drive; fix: keep \"FILEBOX\" out of the "
        "line"},
       {"/fido/filebox/uue"}},
      {"autouue.cfg's own keys twice",
       "AUUEPath /home/uue\r\nMainBox D:\\INBOUND\r\n",
       "OutDir D:\\INBOUND\r\noutdir D:\\FILES\\SOFT\r\n",
       {"autouue.cfg: OutDir is given on lines 1, 2; the reader uses line 1"}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each row, so that files, directories and console lines of one case cannot
    // reach the next.
    FakeHost fresh;
    SetUpLikeThisHost(fresh);
    fresh.files.AddDir("/fido/files/soft");
    // Made before the check runs, since whether a directory exists changes the advice: with
    // /fido/my-soft there the lost hyphen is itself the problem, without it the problem is a
    // directory that cannot be entered.
    for (const std::string& dir : c.dirs) fresh.files.AddDir(dir);
    fresh.files.AddFile("/home/kalvrex.cfg", c.cfg);
    // With no text, /home/uue is not made either, which is what the row "autouue.cfg missing"
    // needs: AUUEPath then fails with DOS error 3.
    if (!c.autouue.empty()) fresh.files.AddFile("/home/uue/autouue.cfg", c.autouue);
    const int exit_code = RunSetupCheck();
    const auto problems = ProblemLines(fresh);
    // Stops the test on a differing count, since the loop below indexes c.problems by the number
    // of lines found. The whole console is printed to show what was said instead.
    ASSERT_EQ(problems.size(), c.problems.size()) << fresh.console.Utf8Text();
    for (std::size_t i = 0; i < problems.size(); ++i)
      EXPECT_THAT(problems[i], HasSubstr(c.problems[i]));
    // The exit code tells only whether there was a problem, not how many: a row with three still
    // gives 1.
    EXPECT_EQ(exit_code, c.problems.empty() ? 0 : 1);
    EXPECT_EQ(fresh.files.write_calls(), 0);
    // The home must hold just what the test put there. A log made by the check would show here as
    // a further name, as a write would in the count above.
    const std::vector<std::string> home_names =
        c.autouue.empty() ? std::vector<std::string>{"kalvrex.cfg"}
                          : std::vector<std::string>{"kalvrex.cfg", "uue"};
    EXPECT_EQ(fresh.files.Names("/home"), home_names);
  }
}

TEST_F(SetupCheckTest, ShowsEachSettingAndWhereItCameFrom) {
  // The values are in lower case on purpose: they must come back as "NO" and "D:\INBOUND\", in
  // capitals and with the closing backslash added to the directory.
  host.files.AddFile("/home/kalvrex.cfg", "UseAUUEcfg no\r\nMainBox d:\\inbound\r\n");
  EXPECT_EQ(RunSetupCheck(), 0);
  const std::string text = host.console.Utf8Text();
  EXPECT_THAT(text, HasSubstr("Home: /home/  (KALVREX_HOME)"));
  EXPECT_THAT(text, HasSubstr("Configuration: /home/kalvrex.cfg"));
  // The file holds no "Yes", so this remark concerns a value that was not set there. It is not a
  // problem, as the exit code 0 shows.
  EXPECT_THAT(text, HasSubstr("\"Yes\" is not \"YES\": the counter is off"));
  EXPECT_THAT(text, ContainsRegex("UseAUUEcfg +\"NO\" +from the file"));
  // The dots stand for the backslashes, which a pattern would need escaped, and " +" accepts
  // whatever width the columns are padded to.
  EXPECT_THAT(text, ContainsRegex("MainBox +\"D:.INBOUND.\" +from the file"));
  EXPECT_THAT(text, ContainsRegex("AUUEPath +\"/home/\" +default"));
  EXPECT_THAT(text, HasSubstr("D: = /fido"));
  // Shows the whole way of a directory: the setting, its DOS path, the host path found for it
  // without regard to case, and what may be done there.
  EXPECT_THAT(text, HasSubstr("MainBox  D:\\INBOUND\\ -> /fido/inbound  exists, writable"));
}

TEST_F(SetupCheckTest, FileboxLinesOfKalvrexCfgUnusedBesideAutouueAreNoted) {
  host.files.AddFile("/home/kalvrex.cfg",
                     "filebox R50.SOFT D:\\FILES\\SOFT\r\nMainBox D:\\INBOUND\r\n");
  // Neither UseAUUEcfg nor AUUEPath is given, so autouue.cfg is used and looked for in the home.
  // That leaves the filebox line of kalvrex.cfg unused, which earns a note and still exit code 0.
  host.files.AddFile("/home/autouue.cfg", "OutDir D:\\INBOUND\r\n");
  EXPECT_EQ(RunSetupCheck(), 0);
  EXPECT_THAT(
      host.console.Utf8Text(),
      HasSubstr(
          "Note: the 1 filebox line(s) of kalvrex.cfg are not used while UseAUUEcfg is \"YES\""));
}

TEST_F(SetupCheckTest, ALineOfAnotherKeyIsShownInThePlanWithoutBeingJudged) {
  host.files.AddFile("/home/kalvrex.cfg", "AUUEPath /home/uue\r\nMainBox D:\\INBOUND\r\n");
  host.files.AddFile("/home/uue/autouue.cfg", "OutDir D:\\FILEBOX\r\n");
  host.files.AddDir("/fido/filebox");
  EXPECT_EQ(RunSetupCheck(), 1);
  const std::string text = host.console.Utf8Text();
  EXPECT_THAT(text, HasSubstr("Scan plan (kalvrex /h), 1 filebox line(s) in autouue.cfg:"));
  // The newline belongs to the check: nothing may follow the root's path, neither "exists" nor a
  // word on its rights, while the OutDir entry does get its verdict.
  EXPECT_THAT(text, HasSubstr("  filebox line 1 (autouue.cfg line 1, key OutDir)  \\ -> /\n"));
  EXPECT_THAT(text, HasSubstr("  OutDir  D:\\FILEBOX\\ -> /fido/filebox  exists, writable"));
  // The one problem is the stray word in the OutDir line; the root it leads to must not add a
  // second.
  EXPECT_EQ(ProblemLines(host).size(), 1u) << text;
}

// What the user the check runs as may do decides, as it decides for the run:
// another user's home, log, inbound or listing is a problem with its fix.
TEST_F(SetupCheckTest, RightsAreJudgedForTheUserItRunsAs) {
  using platform::Use;
  // Each row changes at most one path of a setup that is otherwise well. The owner decides the
  // advice: chown for what is another user's, chmod for the user's own.
  const struct {
    const char* name;
    std::string path;  // a file is made there unless it is a directory of the setup
    bool others;       // another user's
    // The use denied on the path, or none. An inbound must allow kChange, but AUUEPath needs only
    // kRead, so a refused kChange on /home/uue is no problem.
    std::optional<Use> refused;
    bool read_only;
    std::string problem;  // empty: all well
  } cases[] = {
      {"all the user's own", "", false, std::nullopt, false, ""},
      {"another's home", "/home", true, Use::kChange, false,
       "the home: /home is not writable for ftn; fix: chown ftn: /home"},
      {"another's log in the home", "/home/kalvrex.log", true, Use::kChange, false,
       "the home: /home/kalvrex.log is not writable for ftn; fix: chown ftn: /home/kalvrex.log"},
      {"an inbound of the user's own without its rights", "/fido/inbound", false, Use::kChange,
       false, "MainBox: /fido/inbound is not writable for ftn; fix: chmod u+rwx /fido/inbound"},
      {"another's listing, found as the run finds it", "/fido/inbound/FILES.BBS", true,
       Use::kChange, false,
       "MainBox: /fido/inbound/FILES.BBS is not writable for ftn; fix: chown ftn: "
       "/fido/inbound/FILES.BBS"},
      {"a description marked read-only", "/fido/inbound/file_id.diz", false, std::nullopt, true,
       "MainBox: /fido/inbound/file_id.diz is read-only; fix: give the file its owner-write bit"},
      {"an AUUEPath that is only read", "/home/uue", true, Use::kChange, false, ""},
      {"an AUUEPath that cannot be read", "/home/uue", true, Use::kRead, false,
       "AUUEPath: /home/uue is not readable for ftn; fix: chown ftn: /home/uue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost fresh;
    SetUpLikeThisHost(fresh);
    fresh.files.AddFile("/home/kalvrex.cfg", "AUUEPath /home/uue\r\nMainBox D:\\INBOUND\r\n");
    // OutDir and MainBox name the same directory, yet a fault in it must give a single line, under
    // MainBox.
    fresh.files.AddFile("/home/uue/autouue.cfg", "OutDir D:\\INBOUND\r\n");
    if (!c.path.empty()) {
      // /home, /fido/inbound and /home/uue exist already and stay directories; the log, the
      // listing and the description are made here as empty files.
      if (!fresh.files.Exists(c.path)) fresh.files.AddFile(c.path, "");
      // SetOwned takes the opposite sense of others. Owner and refusal are set apart because the
      // user's own directory can be refused too.
      fresh.files.SetOwned(c.path, !c.others);
      if (c.refused) fresh.files.RefuseUse(c.path, *c.refused);
      fresh.files.SetReadOnly(c.path, c.read_only);
    }
    const int exit_code = RunSetupCheck();
    const auto problems = ProblemLines(fresh);
    if (c.problem.empty()) {
      EXPECT_EQ(exit_code, 0) << fresh.console.Utf8Text();
      EXPECT_TRUE(problems.empty());
      continue;
    }
    EXPECT_EQ(exit_code, 1);
    ASSERT_EQ(problems.size(), 1u) << fresh.console.Utf8Text();
    EXPECT_THAT(problems[0], HasSubstr(c.problem));
  }
}

TEST_F(SetupCheckTest, ARequiredDirectoryThatIsReadOnlyIsAProblem) {
  host.files.AddFile("/home/kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox D:\\INBOUND\r\n");
  // The read-only mark is set on the directory itself here, not on a file in it, and without any
  // refused use.
  host.files.SetReadOnly("/fido/inbound", true);
  EXPECT_EQ(RunSetupCheck(), 1);
  const auto problems = ProblemLines(host);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_THAT(problems[0], HasSubstr("MainBox: /fido/inbound is read-only; fix: "));
}

TEST_F(SetupCheckTest, AMissingConfigurationStopsTheCheckWithItsFix) {
  EXPECT_EQ(RunSetupCheck(), 1);
  const auto problems = ProblemLines(host);
  // Just one line: without a configuration the check must not go on to report directories or keys
  // that it could not have read.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_THAT(
      problems[0],
      HasSubstr("kalvrex.cfg does not open in the home; fix: copy kalvrex.cfg into KALVREX_HOME"));
}

TEST_F(SetupCheckTest, AComspecThatCannotRunAnArchiverIsAProblem) {
  // Two different faults with the same fix: a variable that is set but empty, and one naming a
  // path that was never added to the fake files.
  const struct {
    const char* comspec;
    const char* problem;
  } cases[] = {
      {"", "COMSPEC is set but empty: no archiver can run; fix: unset COMSPEC"},
      {"/usr/bin/4dos", "COMSPEC /usr/bin/4dos is no program that can run; fix: unset COMSPEC"},
  };
  host.files.AddFile("/home/kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox D:\\INBOUND\r\n");
  for (const auto& c : cases) {
    // Both cases share the fixture's host, so the console is emptied first; otherwise the line of
    // the first case would be counted again in the second.
    host.console = {};
    host.env.Set("COMSPEC", c.comspec);
    EXPECT_EQ(RunSetupCheck(), 1) << c.comspec;
    const auto problems = ProblemLines(host);
    ASSERT_EQ(problems.size(), 1u) << c.comspec;
    EXPECT_THAT(problems[0], HasSubstr(c.problem));
  }
}

}  // namespace
}  // namespace kalvrex
