// Two runs at once over one inbound, from one home and from two homes: the
// later one waits for the directories the earlier one works in, so the
// result is that of one run after the other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "sweep_support.h"

namespace kalvrex::sweep {
namespace {

constexpr int kTrials = 4;

class WorkDir : public TempDir {
 public:
  WorkDir() : TempDir("kalvrextwo") {}
};

void LayWithHomes(const fs::path& work, const std::string& second_home) {
  Lay(work);
  if (second_home == "home") return;
  fs::create_directories(work / second_home);
  fs::copy_file(work / "home" / "kalvrex.cfg", work / second_home / "kalvrex.cfg");
}

std::string OneAfterTheOther(const std::string& second_home) {
  WorkDir work;
  LayWithHomes(work.path(), second_home);
  EXPECT_EQ(RunToEnd(work.path(), {{}, "home"}), 0);
  EXPECT_EQ(RunToEnd(work.path(), {{}, second_home}), 0);
  return Snapshot(work.path() / "IN");
}

class TwoRunsAtOnce : public ::testing::TestWithParam<const char*> {};

TEST_P(TwoRunsAtOnce, EqualOneRunAfterTheOther) {
  const std::string second_home = GetParam();
  const std::string expected = OneAfterTheOther(second_home);
  for (int trial = 0; trial < kTrials; ++trial) {
    WorkDir work;
    LayWithHomes(work.path(), second_home);
    const pid_t first = Start(work.path(), {{}, "home"});
    const pid_t second = Start(work.path(), {{}, second_home});
    EXPECT_EQ(Wait(first), 0) << "trial " << trial;
    EXPECT_EQ(Wait(second), 0) << "trial " << trial;
    EXPECT_EQ(Snapshot(work.path() / "IN"), expected) << "trial " << trial;
  }
}

std::string HomesName(const ::testing::TestParamInfo<const char*>& param) {
  return std::string(param.param) == "home" ? "OneHome" : "TwoHomes";
}

INSTANTIATE_TEST_SUITE_P(Homes, TwoRunsAtOnce, ::testing::Values("home", "home2"), HomesName);

// Another run holds the inbound: this one says so on the console, waits, and
// does the whole work once the lock is let go.
TEST(WaitingRunTest, SaysItWaitsAndWorksWhenTheDirectoryIsFree) {
  WorkDir work;
  Lay(work.path());
  const int held = ::open((work.path() / "IN").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const fs::path console = work.path() / "console.out";
  const pid_t run = Start(work.path(), {{}, "home", console});
  const std::string waiting = "Ждем окончания другого запуска : ";
  for (int i = 0; i < 500 && ReadFile(console).find(waiting) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(ReadFile(console).find(waiting + "..\\IN\\"), std::string::npos) << ReadFile(console);
  EXPECT_EQ(ReadEntries(work.path() / "IN" / "files.bbs").entries.size(), 0u) << "nothing done yet";
  ::close(held);
  EXPECT_EQ(Wait(run), 0);
  EXPECT_EQ(ReadEntries(work.path() / "IN" / "files.bbs").entries.size(),
            SweepInbound().received.size());
}

}  // namespace
}  // namespace kalvrex::sweep
