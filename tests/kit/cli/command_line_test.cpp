/*
 * Checks how ParseCommandLine sorts arguments by a Grammar into action, switches, archive and
 * names, and that it throws UsageFailure for what the grammar does not allow.
 */
#include "kit/cli/command_line.h"

#include <gtest/gtest.h>

#include "kit/base/kit_failure.h"

namespace kalvrex::kit {
namespace {

const Grammar kRarLike{
    .program = "rar",
    .commands = {{"x", Action::kExtract}, {"a", Action::kAdd}},
    .switches = {"-o+", "-o-", "-c-"},
};

// With no command words and an implied action, the first word that is not a switch is already the
// archive: -a here is a switch, though the same letter is a command in other programs.
const Grammar kPkzipLike{
    .program = "pkzip", .commands = {}, .implied = Action::kAdd, .switches = {"-a"}};

TEST(CommandLine, SplitsCommandSwitchesArchiveAndNames) {
  CommandLine line =
      ParseCommandLine(kRarLike, {"a", "-o-", "-c-", "NEWS.rar", "NEWS.TXT", "file_id.diz"});
  EXPECT_EQ(line.action, Action::kAdd);
  EXPECT_TRUE(line.Has("-o-"));
  EXPECT_FALSE(line.Has("-o+"));
  EXPECT_EQ(line.archive, "NEWS.rar");
  EXPECT_EQ(line.names, (std::vector<std::string>{"NEWS.TXT", "file_id.diz"}));
}

// Has is asked for the grammar's own spelling, -o+, although -O+ was typed.
TEST(CommandLine, CommandsAndSwitchesIgnoreCaseAsOnDos) {
  CommandLine line = ParseCommandLine(kRarLike, {"X", "-O+", "T.RAR", "FILE_ID.DIZ"});
  EXPECT_EQ(line.action, Action::kExtract);
  EXPECT_TRUE(line.Has("-o+"));
}

TEST(CommandLine, AnImpliedCommandTakesTheFirstWordAsArchive) {
  CommandLine line = ParseCommandLine(kPkzipLike, {"-a", "T.ZIP", "file_id.diz"});
  EXPECT_EQ(line.action, Action::kAdd);
  EXPECT_EQ(line.archive, "T.ZIP");
}

TEST(CommandLine, RefusesWhatItDoesNotKnow) {
  const std::vector<std::vector<std::string>> refused = {
      {},                         // no command
      {"d", "T.RAR", "X"},        // unknown command
      {"a", "-r", "T.RAR", "X"},  // unknown switch
      {"a", "T.RAR", "-ep1"},     // a switch after the names is still a switch
      {"x", "-o+"},               // no archive
  };
  for (const auto& args : refused) {
    // The cases carry no names, so the printed argument list tells which one failed.
    EXPECT_THROW(ParseCommandLine(kRarLike, args), UsageFailure) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace kalvrex::kit
