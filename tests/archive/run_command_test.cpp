#include "archive/run_command.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "text/cp866.h"

namespace kalvrex {
namespace {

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
  host.commands.outcome = {2, 0};
  const CommandOutcome outcome = RunCommand("", " /c rar");
  EXPECT_EQ(outcome.start_error, 2);
  EXPECT_EQ(outcome.exit_code, -1);
}

}  // namespace
}  // namespace kalvrex
