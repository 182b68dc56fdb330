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

// What a killed kit program left (its file beside an archive, its work
// directory with what a back end wrote there) goes once the run holds the
// directory's lock; names that only look alike stay.
TEST_F(RunLocksTest, AKilledKitsScratchGoesOnceTheDirectoryIsLocked) {
  // In byte order, as the fake lists names.
  const std::vector<std::string> look_alikes = {"..kit-ABCDEF",   ".kit-foo",      ".x.kit-ABCDE",
                                                ".x.kit-ABCDEFG", ".x.kit-AB_DEF", "NEWS.RAR",
                                                "x.kit-ABCDEF"};
  for (const std::string& name : look_alikes) host.files.AddFile("/area/" + name, "received");
  host.files.AddFile("/area/.NEWS.RAR.kit-Ab12Cd", "half an archive");
  host.files.SetReadOnly("/area/.NEWS.RAR.kit-Ab12Cd", true);
  host.files.AddFile("/area/.DOCS.ZIP.kit-Zz99Yy/DOCS.ZIP", "a copy");
  host.files.AddFile("/area/.DOCS.ZIP.kit-Zz99Yy/sub/zi0001", "zip's own");
  host.files.AddDir("/area/.arj.kit-000000");

  // Unlocked (the host refused the lock), another run's kit may be at work.
  host.files.FailNthCall(fakes::FakeFileSystem::Call::kLock, 1, platform::kDosAccessDenied);
  ASSERT_EQ(Enter("/area"), 0);
  EXPECT_EQ(host.files.Names("/area").size(), look_alikes.size() + 3);

  ASSERT_EQ(Enter("/in"), 0);
  ASSERT_EQ(Enter("/area"), 0);
  EXPECT_EQ(host.files.Names("/area"), look_alikes);
  EXPECT_EQ(host.files.Names("/in"), std::vector<std::string>{});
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
