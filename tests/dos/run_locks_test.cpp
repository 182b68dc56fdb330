#include "dos/run_locks.h"

#include <gtest/gtest.h>

#include "dos/dos_path.h"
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
    dos::StartRunLocks("waiting for ");
  }
  ~RunLocksTest() override { dos::EndRunLocks(); }
  fakes::FakeHost host;
};

TEST_F(RunLocksTest, TheDirectoryLockFollowsTheRunAndIsNeverDoubled) {
  dos::LockHome("/home/kalvrex.log", "/home/kalvrex.log");
  ASSERT_EQ(dos::ChangeDosDir("/in/"), 0);
  ASSERT_EQ(dos::ChangeDosDir("/in"), 0);  // the same directory keeps its lock
  dos::LockWorkDir("/area/");              // locked before anything is written there
  ASSERT_EQ(dos::ChangeDosDir("/area/"), 0);
  EXPECT_EQ(host.files.held_locks(), 2u);
  ASSERT_EQ(dos::ChangeDosDir("/home/"), 0);
  EXPECT_EQ(host.files.lock_events(), (Events{"lock /home/kalvrex.log", "lock /in", "unlock /in",
                                              "lock /area", "unlock /area", "lock /home"}));
  EXPECT_TRUE(host.files.Exists("/home/kalvrex.log"));
  dos::EndRunLocks();
  EXPECT_EQ(host.files.held_locks(), 0u);
}

TEST_F(RunLocksTest, ALockHeldElsewhereIsWaitedForAndSaidSo) {
  ASSERT_EQ(dos::ChangeDosDir("/in"), 0);
  host.files.HoldElsewhere("/area");
  ASSERT_EQ(dos::ChangeDosDir("/area/"), 0);
  // The old lock went before the wait began: no run waits holding a directory.
  EXPECT_EQ(host.files.lock_events(),
            (Events{"lock /in", "unlock /in", "wait /area", "lock /area"}));
  host.files.HoldElsewhere("/home/kalvrex.log");
  dos::LockHome("/home/kalvrex.log", "C:\\HOME\\KALVREX.LOG");
  ASSERT_EQ(host.console.lines().size(), 2u);
  EXPECT_EQ(host.console.lines()[0].text, "waiting for /area/");
  EXPECT_EQ(host.console.lines()[1].text, "waiting for C:\\HOME\\KALVREX.LOG");
}

TEST_F(RunLocksTest, NothingIsLockedOutsideARunOrForAMissingDirectory) {
  dos::EndRunLocks();
  ASSERT_EQ(dos::ChangeDosDir("/in"), 0);
  dos::LockHome("/home/kalvrex.log", "/home/kalvrex.log");
  dos::StartRunLocks("waiting for ");
  EXPECT_NE(dos::ChangeDosDir("/gone"), 0);
  dos::LockWorkDir("/gone/");
  EXPECT_TRUE(host.files.lock_events().empty());
}

}  // namespace
}  // namespace kalvrex::dos
