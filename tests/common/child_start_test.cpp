#include "common/child_start.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "common/ending_signals.h"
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

// A child's end is waited for in two ways: through a descriptor for it, and,
// while a program's ending signals are installed, as a queued SIGCHLD.
// Each case runs both.
class ChildWaitTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) installed_.emplace(std::chrono::seconds(1), nullptr);
    ASSERT_EQ(ChildEndsQueued(), GetParam());
  }
  std::optional<EndingSignals> installed_;
};

INSTANTIATE_TEST_SUITE_P(Waits, ChildWaitTest, ::testing::Values(false, true),
                         [](const auto& param_info) {
                           return param_info.param ? "Queued" : "ByDescriptor";
                         });

TEST_P(ChildWaitTest, ExitCodesAndSignalsComeBack) {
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

TEST_P(ChildWaitTest, AChildPastItsTimeLimitIsEnded) {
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

// Another child's end, queued first, covers the end of the one waited for
// (a second SIGCHLD is not queued while one is): its end is still seen,
// as its own, with its own exit code, and the other is still there to reap.
TEST_P(ChildWaitTest, AnEndReportedForAnotherChildDoesNotHideThisOne) {
  ChildStart other;
  other.path = "/bin/sh";
  other.argv = {"sh", "-c", "exit 0"};
  int err = 0;
  const int other_pid = StartChild(other, &err);
  ASSERT_GT(other_pid, 0);
  siginfo_t ended{};  // it has ended, and is not reaped
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(other_pid), &ended, WEXITED | WNOWAIT), 0);
  ChildStart child;
  child.path = "/bin/sh";
  child.argv = {"sh", "-c", "exit 5"};
  child.timeout_seconds = 30;
  const ChildEnd end = StartAndWait(child);
  EXPECT_EQ(end.exit_code, 5);
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(WaitForChild(other_pid, 30).exit_code, 0);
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
