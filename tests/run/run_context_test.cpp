#include "run/run_context.h"

#include <gtest/gtest.h>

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
