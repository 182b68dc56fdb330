#include "dos/run_locks.h"

#include <gtest/gtest.h>

#include <optional>

#include "dos/dos_path.h"
#include "platform/dos_error.h"
#include "support/fake_host.h"

namespace kalvrex::dos {
namespace {

using Events = std::vector<std::string>;

class RunLocksTest : public ::testing::Test {
 protected:
  RunLocksTest() {
    host.files.AddDir("/home");
    host.files.AddDir("/in");
    host.files.AddDir("/area");
    locks.emplace("waiting for ");
  }
  // Enters a directory and locks it, as a run does.
  int Enter(std::string_view dos_path) {
    std::string entered;
    const int error = ChangeDosDir(dos_path, &entered);
    if (error == 0) locks->LockHostWorkDir(entered, dos_path);
    return error;
  }
  fakes::FakeHost host;
  std::optional<RunLocks> locks;
};

TEST_F(RunLocksTest, TheDirectoryLockFollowsTheRunAndIsNeverDoubled) {
  locks->LockHome("/home/kalvrex.log", "/home/kalvrex.log");
  ASSERT_EQ(Enter("/in/"), 0);
  ASSERT_EQ(Enter("/in"), 0);    // the same directory keeps its lock
  locks->LockWorkDir("/area/");  // locked before anything is written there
  ASSERT_EQ(Enter("/area/"), 0);
  EXPECT_EQ(host.files.held_locks(), 2u);
  ASSERT_EQ(Enter("/home/"), 0);
  EXPECT_EQ(host.files.lock_events(), (Events{"lock /home/kalvrex.log", "lock /in", "unlock /in",
                                              "lock /area", "unlock /area", "lock /home"}));
  EXPECT_TRUE(host.files.Exists("/home/kalvrex.log"));
  locks.reset();
  EXPECT_EQ(host.files.held_locks(), 0u);
}

TEST_F(RunLocksTest, ALockHeldElsewhereIsWaitedForAndSaidSo) {
  ASSERT_EQ(Enter("/in"), 0);
  host.files.HoldElsewhere("/area");
  ASSERT_EQ(Enter("/area/"), 0);
  // The old lock went before the wait began: no run waits holding a directory.
  EXPECT_EQ(host.files.lock_events(),
            (Events{"lock /in", "unlock /in", "wait /area", "lock /area"}));
  host.files.HoldElsewhere("/home/kalvrex.log");
  locks->LockHome("/home/kalvrex.log", "C:\\HOME\\KALVREX.LOG");
  ASSERT_EQ(host.console.lines().size(), 2u);
  EXPECT_EQ(host.console.lines()[0].text, "waiting for /area/");
  EXPECT_EQ(host.console.lines()[1].text, "waiting for C:\\HOME\\KALVREX.LOG");
}

// A lock the host refuses (a file system without locks) is skipped: the run
// goes on unlocked rather than not at all, and tries again at the next
// directory.
TEST_F(RunLocksTest, ALockTheHostRefusesIsSkipped) {
  host.files.FailNthCall(fakes::FakeFileSystem::Call::kLock, 1, platform::kDosAccessDenied);
  locks->LockHome("/home/kalvrex.log", "/home/kalvrex.log");
  ASSERT_EQ(Enter("/in"), 0);
  EXPECT_EQ(host.files.lock_events(), (Events{"lock /in"}));
  EXPECT_EQ(host.files.held_locks(), 1u);
}

// Changing directory takes no lock: only a run, through its locks, does.
TEST_F(RunLocksTest, NothingIsLockedOutsideARunOrForAMissingDirectory) {
  locks.reset();
  ASSERT_EQ(ChangeDosDir("/in"), 0);
  ASSERT_EQ(ChangeDosDir("/area/"), 0);
  locks.emplace("waiting for ");
  EXPECT_NE(Enter("/gone"), 0);
  locks->LockWorkDir("/gone/");
  EXPECT_TRUE(host.files.lock_events().empty());
}

}  // namespace
}  // namespace kalvrex::dos
