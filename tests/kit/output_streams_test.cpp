// Where the kit programs speak: what a DOS archiver says goes to standard
// output, which a command's ">nul" silences; only failures go to standard
// error, so an unattended run mails nothing when all went as it should.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

using ::testing::HasSubstr;

class OutputStreamsTest : public KitTest {};

TEST_F(OutputStreamsTest, AddingAndExtractingSayAllOnStandardOutput) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    Write("FILE_ID.DIZ", "A description\r\n");
    Write("TOOLS.HDR", "From: someone\r\n");
    RunResult add = Kit(kind.add_program, With(kind.add, {"FILE_ID.DIZ", "TOOLS.HDR"}));
    ASSERT_EQ(add.exit_code, 0) << add.err;
    EXPECT_EQ(add.err, "");
    EXPECT_NE(add.out, "");
    ASSERT_EQ(::unlink(At("FILE_ID.DIZ").c_str()), 0);
    RunResult extract = Kit(kind.extract_program, With(kind.extract, {"file_id.diz"}));
    ASSERT_EQ(extract.exit_code, 0) << extract.err;
    EXPECT_EQ(extract.err, "");
    EXPECT_THAT(extract.out, HasSubstr("Extracting"));
    // Debian's arj, run for the member, prints its banner: with the kit's.
    if (std::string_view(kind.name) == "ARJ") {
      EXPECT_THAT(extract.out, HasSubstr("Copyright"));
    }
    for (const char* name : {"file_id.diz", "TOOLS.HDR", kind.archive}) {
      ASSERT_EQ(::unlink(At(name).c_str()), 0);
    }
  }
}

// Most archives hold no description: asking for one is no fault.
TEST_F(OutputStreamsTest, AMissingMemberIsSaidOnStandardOutputAndWritesNothing) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    Write("TOOLS.HDR", "From: someone\r\n");
    ASSERT_EQ(Kit(kind.add_program, With(kind.add, {"TOOLS.HDR"})).exit_code, 0);
    RunResult run = Kit(kind.extract_program, With(kind.extract, {"file_id.diz"}));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.out, HasSubstr("holds no file_id.diz"));
    EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{kind.archive, "TOOLS.HDR"}));
    for (const char* name : {"TOOLS.HDR", kind.archive}) ASSERT_EQ(::unlink(At(name).c_str()), 0);
  }
}

TEST_F(OutputStreamsTest, AFileKeptAsAskedIsSaidOnStandardOutput) {
  const struct {
    const char* kind;
    std::vector<std::string> extract;
  } cases[] = {{"RAR", {"x", "-o-", "T.RAR"}}, {"ZIP", {"-e", "T.ZIP"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const Kind& kind = KindNamed(c.kind);
    Write("FILE_ID.DIZ", "archived\r\n");
    ASSERT_EQ(Kit(kind.add_program, With(kind.add, {"FILE_ID.DIZ"})).exit_code, 0);
    Write("FILE_ID.DIZ", "the sysop's own\r\n");
    RunResult run = Kit(kind.extract_program, With(c.extract, {"file_id.diz"}));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.out, HasSubstr("not overwritten"));
    EXPECT_EQ(Read("FILE_ID.DIZ"), "the sysop's own\r\n");
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
  }
}

TEST_F(OutputStreamsTest, FailuresGoToStandardError) {
  const struct {
    const char* name;
    std::string damaged;  // T.RAR's bytes, when there is one
    std::vector<std::string> args;
  } cases[] = {
      {"a command the kit does not know", "", {"q", "T.RAR"}},
      {"a file to add that is not there", "", {"a", "T.RAR", "GONE.TXT"}},
      {"a damaged archive", "Rar!\x1a\x07\x00 cut short", {"x", "-o+", "T.RAR", "file_id.diz"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.damaged.empty()) Write("T.RAR", c.damaged);
    RunResult run = Kit("rar", c.args);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.err, HasSubstr("rar: "));
    EXPECT_EQ(run.out, "");
    ::unlink(At("T.RAR").c_str());
  }
}

}  // namespace
}  // namespace kalvrex::kit::testing
