/*
 * Checks how ComSpec picks the command interpreter from the environment and how RunCommand passes
 * a program and its argument text to the host. A fake host holds the environment, gives the preset
 * outcome and records the calls. The last test reads the log written during RunCommand.
 */
#include "archive/run_command.h"

#include <gtest/gtest.h>

#include <vector>

#include "archive_test_env.h"
#include "support/fake_host.h"
#include "text/cp866.h"

namespace kalvrex {
namespace {

// Set but empty is not the same as unset: only the unset variable gives the default.
TEST(ComSpecTest, UnsetIsTheBuiltInInterpreterAndEmptyStaysEmpty) {
  fakes::FakeHost host;
  EXPECT_EQ(ComSpec(), "COMMAND.COM");
  host.env.Set("COMSPEC", "");
  EXPECT_EQ(ComSpec(), "");
  host.env.Set("COMSPEC", "/usr/local/bin/recorder");
  EXPECT_EQ(ComSpec(), "/usr/local/bin/recorder");
}

TEST(ComSpecTest, HostValueComesBackInTheDosCodePage) {
  fakes::FakeHost host;
  host.env.Set("COMSPEC", "/opt/интерпретатор");
  EXPECT_EQ(ComSpec(), Cat("/opt/", "интерпретатор"_cp));
}

TEST(RunCommandTest, PassesProgramAndTextAsTheyAreAndKeepsTheExitCode) {
  fakes::FakeHost host;
  // 28 + 120 = 148 characters, so a cut at 126 would show.
  const std::string tail = " /c rar a -o- -av- -c- -std " + std::string(120, 'x');
  host.commands.outcome = {0, 3};
  const CommandOutcome outcome = RunCommand("C:\\COMMAND.COM", tail);
  EXPECT_EQ(outcome.start_error, 0);
  EXPECT_EQ(outcome.exit_code, 3);
  ASSERT_EQ(host.commands.calls.size(), 1u);
  EXPECT_EQ(host.commands.calls[0].program, "C:\\COMMAND.COM");
  // The DOS limit of 126 characters is the host's here: nothing is cut.
  EXPECT_EQ(host.commands.calls[0].arguments, tail);
}

TEST(RunCommandTest, FailedStartGivesItsErrorAndNoExitCode) {
  fakes::FakeHost host;
  // The preset exit code is 0, so the -1 must come from RunCommand: a child that never started
  // can't pass for a success.
  host.commands.outcome = {2, 0};
  const CommandOutcome outcome = RunCommand("", " /c rar");
  EXPECT_EQ(outcome.start_error, 2);
  EXPECT_EQ(outcome.exit_code, -1);
}

using RunCommandLogTest = testing_archive::ArchiveTest;

// A hung child leaves no trace of its own: the log names the program the
// time limit ended and the limit; a child that ended otherwise, even by a
// signal, leaves no such line.
TEST_F(RunCommandLogTest, AChildEndedByItsTimeLimitIsLogged) {
  struct Case {
    const char* program;
    const char* arguments;
    // Start error, exit code, then the limit in seconds that ended the child, 0 if none did.
    platform::ChildOutcome outcome;
    std::vector<std::string> logged;
  };
  // The log names the first word after /c, in either case and past extra blanks, or the program
  // itself when nothing follows. Exit code 143 with a limit of 0 logs nothing: the code alone does
  // not prove a timeout.
  const Case cases[] = {
      {"COMMAND.COM",
       " /c arj a X.ARJ file_id.diz X.HDR >nul",
       {0, 143, 5},
       {Cat("Команда "_cp, "arj", " прервана: работала дольше "_cp, "5", " сек."_cp)}},
      {"C:\\4DOS.COM",
       "  /C  pkzip -a X.ZIP X.HDR >nul",
       {0, 137, 3600},
       {Cat("Команда "_cp, "pkzip", " прервана: работала дольше "_cp, "3600", " сек."_cp)}},
      {"/usr/local/bin/mycmd",
       " /c",
       {0, 143, 2},
       {Cat("Команда "_cp, "/usr/local/bin/mycmd", " прервана: работала дольше "_cp, "2",
            " сек."_cp)}},
      {"COMMAND.COM", " /c arj a X.ARJ >nul", {0, 143, 0}, {}},
      {"COMMAND.COM", " /c arj a X.ARJ >nul", {0, 1, 0}, {}},
  };
  for (const Case& c : cases) {
    host.commands.outcome = c.outcome;
    const std::size_t mark = LogMark();
    const CommandOutcome outcome = RunCommand(c.program, c.arguments);
    EXPECT_EQ(outcome.exit_code, c.outcome.exit_code) << c.arguments;
    EXPECT_EQ(LogSince(mark), c.logged) << c.arguments;
  }
}

}  // namespace
}  // namespace kalvrex
