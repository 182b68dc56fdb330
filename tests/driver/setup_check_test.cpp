#include "driver/setup_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run/settings.h"
#include "support/fake_host.h"

namespace kalvrex {
namespace {

using fakes::FakeHost;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

struct CheckCase {
  const char* name;
  std::string cfg;
  std::string autouue;                // in /home/uue when not empty
  std::vector<std::string> problems;  // one text each PROBLEM line must hold, in order
};

std::vector<std::string> ProblemLines(const FakeHost& host) {
  std::vector<std::string> lines;
  for (const std::string& line : host.console.Utf8Lines()) {
    if (line.starts_with("PROBLEM: ")) lines.push_back(line);
  }
  return lines;
}

class SetupCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.env.executable_path = "/opt/kalvrex/kalvrex";
    host.env.Set("KALVREX_HOME", "/home");
    host.env.Set("KALVREX_DRIVE_D", "/fido");
    // Every command to an outside interpreter: the archivers are not this test's.
    host.env.Set("COMSPEC", "/bin/sh");
    host.files.AddFile("/bin/sh", "");
    host.files.AddDir("/home");
    host.files.AddDir("/fido/inbound");
    host.files.AddDir("/fido/files/soft");
  }
  FakeHost host;
};

TEST_F(SetupCheckTest, EachProblemIsOneLineWithItsFix) {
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
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost fresh;
    fresh.env.variables = host.env.variables;
    fresh.files.AddFile("/bin/sh", "");
    fresh.files.AddDir("/fido/inbound");
    fresh.files.AddDir("/fido/files/soft");
    fresh.files.AddFile("/home/kalvrex.cfg", c.cfg);
    if (!c.autouue.empty()) fresh.files.AddFile("/home/uue/autouue.cfg", c.autouue);
    const int exit_code = RunSetupCheck();
    const auto problems = ProblemLines(fresh);
    ASSERT_EQ(problems.size(), c.problems.size()) << fresh.console.Utf8Text();
    for (std::size_t i = 0; i < problems.size(); ++i)
      EXPECT_THAT(problems[i], HasSubstr(c.problems[i]));
    EXPECT_EQ(exit_code, c.problems.empty() ? 0 : 1);
    EXPECT_EQ(fresh.files.write_calls(), 0);
    const std::vector<std::string> home_names =
        c.autouue.empty() ? std::vector<std::string>{"kalvrex.cfg"}
                          : std::vector<std::string>{"kalvrex.cfg", "uue"};
    EXPECT_EQ(fresh.files.Names("/home"), home_names);
  }
}

TEST_F(SetupCheckTest, ShowsEachSettingAndWhereItCameFrom) {
  host.files.AddFile("/home/kalvrex.cfg", "UseAUUEcfg no\r\nMainBox d:\\inbound\r\n");
  EXPECT_EQ(RunSetupCheck(), 0);
  const std::string text = host.console.Utf8Text();
  EXPECT_THAT(text, HasSubstr("Home: /home/  (KALVREX_HOME)"));
  EXPECT_THAT(text, HasSubstr("Configuration: /home/kalvrex.cfg"));
  EXPECT_THAT(text, HasSubstr("\"Yes\" is not \"YES\": the counter is off"));
  EXPECT_THAT(text, ContainsRegex("UseAUUEcfg +\"NO\" +from the file"));
  EXPECT_THAT(text, ContainsRegex("MainBox +\"D:.INBOUND.\" +from the file"));
  EXPECT_THAT(text, ContainsRegex("AUUEPath +\"/home/\" +default"));
  EXPECT_THAT(text, HasSubstr("D: = /fido"));
  EXPECT_THAT(text, HasSubstr("MainBox  D:\\INBOUND\\ -> /fido/inbound  exists, writable"));
}

TEST_F(SetupCheckTest, FileboxLinesOfKalvrexCfgUnusedBesideAutouueAreNoted) {
  host.files.AddFile("/home/kalvrex.cfg",
                     "filebox R50.SOFT D:\\FILES\\SOFT\r\nMainBox D:\\INBOUND\r\n");
  host.files.AddFile("/home/autouue.cfg", "OutDir D:\\INBOUND\r\n");
  EXPECT_EQ(RunSetupCheck(), 0);
  EXPECT_THAT(
      host.console.Utf8Text(),
      HasSubstr(
          "Note: the 1 filebox line(s) of kalvrex.cfg are not used while UseAUUEcfg is \"YES\""));
}

TEST_F(SetupCheckTest, ARequiredDirectoryThatIsReadOnlyIsAProblem) {
  host.files.AddFile("/home/kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox D:\\INBOUND\r\n");
  host.files.SetReadOnly("/fido/inbound", true);
  EXPECT_EQ(RunSetupCheck(), 1);
  const auto problems = ProblemLines(host);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_THAT(problems[0], HasSubstr("MainBox: /fido/inbound is read-only; fix: "));
}

TEST_F(SetupCheckTest, AMissingConfigurationStopsTheCheckWithItsFix) {
  EXPECT_EQ(RunSetupCheck(), 1);
  const auto problems = ProblemLines(host);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_THAT(
      problems[0],
      HasSubstr("kalvrex.cfg does not open in the home; fix: copy kalvrex.cfg into KALVREX_HOME"));
}

TEST_F(SetupCheckTest, AComspecThatCannotRunAnArchiverIsAProblem) {
  const struct {
    const char* comspec;
    const char* problem;
  } cases[] = {
      {"", "COMSPEC is set but empty: no archiver can run; fix: unset COMSPEC"},
      {"/usr/bin/4dos", "COMSPEC /usr/bin/4dos is no program that can run; fix: unset COMSPEC"},
  };
  host.files.AddFile("/home/kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox D:\\INBOUND\r\n");
  for (const auto& c : cases) {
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
