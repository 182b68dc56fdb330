#include "run/run_context.h"

#include <gtest/gtest.h>

#include "dos/dos_path.h"
#include "support/fake_host.h"

namespace kalvrex {
namespace {

using Events = std::vector<std::string>;

class RunContextTest : public ::testing::Test {
 protected:
  RunContextTest() {
    host.files.AddDir("/in");
    host.files.AddDir("/area");
  }
  fakes::FakeHost host;
};

// The run enters its directories through its context, which locks them;
// without a run (--check) the same entry locks nothing.
TEST_F(RunContextTest, OnlyARunLocksWhatItEnters) {
  ASSERT_EQ(EnterWorkDir("/in"), 0);
  LockWorkDir("/area");
  EXPECT_TRUE(host.files.lock_events().empty());
  EXPECT_EQ(CurrentRun(), nullptr);
  {
    RunContext run("waiting for ");
    const ScopedRun installed(run);
    ASSERT_EQ(EnterWorkDir("/in"), 0);
    EXPECT_EQ(host.files.CurrentDir(), "/in");
    LockWorkDir("/area/");
    EXPECT_NE(EnterWorkDir("/gone"), 0);
    EXPECT_EQ(host.files.lock_events(), (Events{"lock /in", "unlock /in", "lock /area"}));
  }
  // Gone with the run: its locks, and the run itself.
  EXPECT_EQ(host.files.held_locks(), 0u);
  EXPECT_EQ(CurrentRun(), nullptr);
}

// A run reads its drive letters once, at its first path; outside a run
// every path reads the environment again.
TEST_F(RunContextTest, ARunReadsItsDrivesOnce) {
  host.env.Set("KALVREX_DRIVE_C", "/in");
  std::string path;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(dos::ToHostPath("C:\\", dos::PathUse::kExisting, &path), 0);
  EXPECT_EQ(host.env.lookups["KALVREX_DRIVE_C"], 3);
  host.env.lookups.clear();
  {
    RunContext run("waiting for ");
    const ScopedRun installed(run);
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(dos::ToHostPath("C:\\", dos::PathUse::kExisting, &path), 0);
    // Moved meanwhile: the run keeps the drives it started with.
    host.env.Set("KALVREX_DRIVE_C", "/area");
    ASSERT_EQ(dos::ToHostPath("C:\\", dos::PathUse::kExisting, &path), 0);
    EXPECT_EQ(path, "/in");
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      EXPECT_EQ(host.env.lookups[std::string("KALVREX_DRIVE_") + letter], 1) << letter;
    }
  }
  ASSERT_EQ(dos::ToHostPath("C:\\", dos::PathUse::kExisting, &path), 0);
  EXPECT_EQ(path, "/area");
}

TEST_F(RunContextTest, AnInnerRunGivesTheOuterOneBack) {
  RunContext outer("waiting for ");
  const ScopedRun outer_installed(outer);
  {
    RunContext inner("waiting for ");
    const ScopedRun inner_installed(inner);
    EXPECT_EQ(CurrentRun(), &inner);
  }
  EXPECT_EQ(CurrentRun(), &outer);
}

}  // namespace
}  // namespace kalvrex
