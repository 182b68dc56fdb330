/*
 * Checks that a stop carries the right exit code and error line, and that the fake host stands in
 * for the real one and then steps aside. ExitCodeOf runs a callable and gives the code it ended
 * with, or -1 when it simply returned. A FakeHost must exist before the platform calls it is to
 * catch, since they go to the host installed at that moment; nested fakes unwind in reverse order.
 */
#include "platform/run_stop.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace kalvrex::fakes {
namespace {

TEST(RunStopTest, IoStopShowsTheRuntimeErrorLineAndEndsWithItsNumber) {
  struct Case {
    int error;
    const char* location;
    const char* line;
  } cases[] = {
      {2, "X", "Runtime error 2 at X."},
      {15, "ChangeDosDir", "Runtime error 15 at ChangeDosDir."},
      {104, "ReadLine", "Runtime error 104 at ReadLine."},
  };
  for (const auto& c : cases) {
    // A fresh host for each case, so the console holds that case's line alone and the count of one
    // holds.
    FakeHost host;
    host.console.SetColor(platform::kRed);
    EXPECT_EQ(ExitCodeOf([&] { platform::IoStop(c.error, c.location); }), c.error);
    ASSERT_EQ(host.console.lines().size(), 1u);
    EXPECT_EQ(host.console.lines()[0].text, c.line);
  }
}

TEST(RunStopTest, StopOnErrorStopsOnlyOnAnError) {
  FakeHost host;
  EXPECT_EQ(ExitCodeOf([] { platform::StopOnError(0, "Close"); }), -1);
  EXPECT_TRUE(host.console.lines().empty());
  EXPECT_EQ(ExitCodeOf([] { platform::StopOnError(101, "WriteLine"); }), 101);
  EXPECT_EQ(host.console.Utf8Lines(),
            (std::vector<std::string>{"Runtime error 101 at WriteLine."}));
}

TEST(RunStopTest, EndRunCarriesTheExitCode) {
  EXPECT_EQ(ExitCodeOf([] { platform::EndRun(4); }), 4);
  EXPECT_EQ(ExitCodeOf([] {}), -1);
}

TEST(FakeHostTest, InstallsItsFakesAndPutsThePreviousHostBack) {
  // Kept by value: the current host changes below and is compared with this one at the end.
  const platform::Host before = platform::CurrentHost();
  {
    FakeHost outer;
    {
      FakeHost inner;
      EXPECT_EQ(&platform::HostConsole(), &inner.console);
      EXPECT_EQ(&platform::HostFiles(), &inner.files);
    }
    EXPECT_EQ(&platform::HostConsole(), &outer.console);
    EXPECT_EQ(&platform::HostCommands(), &outer.commands);
    EXPECT_EQ(&platform::HostEnv(), &outer.env);
    EXPECT_EQ(&platform::HostClock(), &outer.clock);
  }
  EXPECT_EQ(platform::CurrentHost().console, before.console);
}

TEST(FakeHostTest, CommandRunnerRecordsAndPlaysTheChild) {
  FakeHost host;
  host.commands.outcome.exit_code = 3;
  EXPECT_EQ(platform::HostCommands().Run("COMMAND.COM", " /c ha e A.HA file_id.diz >nul").exit_code,
            3);
  // The effect plays the child: Run calls it, and it leaves behind the file an unpacked archive
  // would.
  host.commands.effect = [&](std::string_view, std::string_view) {
    host.files.AddFile("/file_id.diz", "from the archive");
    return platform::ChildOutcome{};
  };
  platform::HostCommands().Run("COMMAND.COM", " /c rar x -o+ -c- -std -av- A.RAR file_id.diz >nul");
  EXPECT_EQ(host.files.Contents("/file_id.diz"), "from the archive");
  ASSERT_EQ(host.commands.calls.size(), 2u);
  EXPECT_EQ(host.commands.calls[1].program, "COMMAND.COM");
  EXPECT_EQ(host.commands.Arguments()[0], " /c ha e A.HA file_id.diz >nul");
}

TEST(FakeHostTest, ConsoleRecordsColourInForceClearsAndColourChanges) {
  FakeHost host;
  platform::HostConsole().Clear();
  platform::HostConsole().WriteLine("KALVREX");
  platform::HostConsole().SetColor(platform::kCyan);
  // CP866 bytes, which Utf8Text gives back as "Работа" below.
  platform::HostConsole().WriteLine("\x90\xA0\xA1\xAE\xE2\xA0");
  EXPECT_EQ(host.console.clears(), 1);
  ASSERT_EQ(host.console.lines().size(), 2u);
  EXPECT_EQ(host.console.lines()[0].color, platform::kLightGrey);
  EXPECT_EQ(host.console.lines()[1].color, platform::kCyan);
  EXPECT_EQ(host.console.Utf8Text(), "KALVREX\nРабота\n");
  // Clear, line, colour, line make four events, so the colour change sits at index 2.
  ASSERT_EQ(host.console.events().size(), 4u);
  EXPECT_EQ(host.console.events()[2].kind, FakeConsole::EventKind::kColor);
}

}  // namespace
}  // namespace kalvrex::fakes
