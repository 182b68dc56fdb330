// A decoder read through a pipe is held to the time limit of every child:
// one that hangs, silent or half-way through its output, is ended and the
// member is not written.
#include "kit/backends/tool_pipe.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kit/base/kit_failure.h"
#include "kit/io/member_output.h"

namespace kalvrex::kit {
namespace {

ToolRun Shell(const std::string& script) {
  ToolRun run;
  run.argv = {"sh", "-c", script};
  return run;
}

class ToolPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kit-tool-pipe-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ::setenv("KALVREX_CHILD_TIMEOUT", "1", 1);
  }
  void TearDown() override {
    ::unsetenv("KALVREX_CHILD_TIMEOUT");
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::filesystem::path old_;
};

TEST_F(ToolPipeTest, AHungDecoderIsEndedAtTheTimeLimit) {
  // exec: the time limit ends the decoder itself, not a shell above it.
  const char* scripts[] = {"exec sleep 30", "printf partial; exec sleep 30", "exec sleep 30 >&-"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    bool failed = false;
    try {
      DirLookup lookup;
      MemberOutput out(lookup, "FILE_ID.DIZ", true);
      RunToolInto(Shell(script), out);
      out.Commit();
    } catch (const KitFailure&) {
      failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(std::filesystem::exists("FILE_ID.DIZ"));
  }
}

TEST_F(ToolPipeTest, ADecoderWithinTheLimitGivesItsOutput) {
  DirLookup lookup;
  MemberOutput out(lookup, "FILE_ID.DIZ", true);
  EXPECT_EQ(RunToolInto(Shell("printf 'one line\\r\\n'"), out), 0);
  out.Commit();
  EXPECT_EQ(std::filesystem::file_size("FILE_ID.DIZ"), 10u);
}

}  // namespace
}  // namespace kalvrex::kit
