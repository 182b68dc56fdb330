#include "common/child_start.h"

#include <gtest/gtest.h>

namespace kalvrex::common {
namespace {

// The current directory holds what came in from the network: an empty or a
// relative entry must never lead there.
TEST(ChildStartTest, SearchDirsSkipEmptyAndRelativeEntries) {
  EXPECT_EQ(SearchDirs("/usr/local/bin::/usr/bin:/bin"),
            (std::vector<std::string>{"/usr/local/bin", "/usr/bin", "/bin"}));
  EXPECT_EQ(SearchDirs(":.:bin:/opt/x:"), (std::vector<std::string>{"/opt/x"}));
  EXPECT_TRUE(SearchDirs("").empty());
}

TEST(ChildStartTest, ExitCodesAndSignalsComeBack) {
  ChildStart child;
  child.path = "/bin/sh";
  child.argv = {"sh", "-c", "exit 3"};
  EXPECT_EQ(StartAndWait(child).exit_code, 3);
  child.argv = {"sh", "-c", "kill -9 $$"};
  const ChildEnd killed = StartAndWait(child);
  EXPECT_EQ(killed.signal, 9);
  EXPECT_EQ(killed.exit_code, 128 + 9);
  child.path = "/nonexistent/program";
  EXPECT_NE(StartAndWait(child).start_errno, 0);
}

}  // namespace
}  // namespace kalvrex::common
