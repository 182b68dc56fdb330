#include "common/child_start.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "support/process_family.h"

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

TEST(ChildStartTest, AChildPastItsTimeLimitIsEnded) {
  ChildStart child;
  child.path = "/bin/sleep";
  child.argv = {"sleep", "60"};
  child.timeout_seconds = 1;
  const ChildEnd ended = StartAndWait(child);
  EXPECT_TRUE(ended.timed_out);
  EXPECT_EQ(ended.signal, SIGTERM);
  EXPECT_NE(ended.exit_code, 0);
  // One that ignores SIGTERM gets SIGKILL after the grace.
  child.path = "/bin/sh";
  child.argv = {"sh", "-c", "trap '' TERM; exec sleep 60"};
  const ChildEnd killed = StartAndWait(child);
  EXPECT_TRUE(killed.timed_out);
  EXPECT_EQ(killed.signal, SIGKILL);
  // A child that ends in time is not touched.
  child.argv = {"sh", "-c", "exit 4"};
  const ChildEnd quick = StartAndWait(child);
  EXPECT_FALSE(quick.timed_out);
  EXPECT_EQ(quick.exit_code, 4);
}

// What the child started in turn is in its process group, and the time
// limit ends all of it: the SIGTERM reaches every process, the SIGKILL
// after it the one deaf to SIGTERM, though the child itself ended at once.
TEST(ChildStartTest, TheTimeLimitEndsEveryProcessTheChildStarted) {
  std::string pids = (std::filesystem::temp_directory_path() / "kalvrex-family-XXXXXX").string();
  const int fd = ::mkstemp(pids.data());
  ASSERT_GE(fd, 0);
  ::close(fd);
  ChildStart child;
  child.path = "/bin/sh";
  child.argv = {"sh", "-c",
                "(trap '' TERM; exec sleep 120) & echo $! >>" + pids + "; sleep 120 & echo $! >>" +
                    pids + "; echo $$ >>" + pids + "; wait"};
  child.timeout_seconds = 1;
  const ChildEnd ended = StartAndWait(child);
  EXPECT_TRUE(ended.timed_out);
  EXPECT_EQ(ended.signal, SIGTERM);
  const std::vector<pid_t> family = testing_support::WaitForPids(pids, 3);
  ASSERT_EQ(family.size(), 3u);
  for (const pid_t pid : family) {
    EXPECT_TRUE(testing_support::EndsSoon(pid)) << pid;
    testing_support::KillLeftOver(pid);
  }
  ::unlink(pids.c_str());
}

TEST(ChildStartTest, TheTimeLimitSetting) {
  EXPECT_EQ(ChildTimeoutSeconds(std::nullopt), 3600);
  EXPECT_EQ(ChildTimeoutSeconds(""), 3600);
  EXPECT_EQ(ChildTimeoutSeconds("0"), 0);
  EXPECT_EQ(ChildTimeoutSeconds("90"), 90);
  for (const char* bad : {"-5", "1h", " 7", "99999999999"}) {
    EXPECT_EQ(ChildTimeoutSeconds(bad), 3600) << bad;
  }
}

}  // namespace
}  // namespace kalvrex::common
