// The program killed with SIGKILL at many points of a scan (before a write,
// a rename, an erase or a file's creation, and after each child's end),
// then run again to the end: nothing received is lost, files.bbs holds only
// whole entries, and nothing the killed run had finished is listed twice.
#include <gtest/gtest.h>

#include <cstdio>

#include "sweep_support.h"

namespace kalvrex::sweep {
namespace {

constexpr int kShards = 8;
// Kill points of one sweep at the most; the points are spread evenly over
// the events of a clean run when it has more.
constexpr long kMostPoints = 400;

class WorkDir : public TempDir {
 public:
  WorkDir() : TempDir("kalvrexkill") {}
};

TEST(KillSweepTest, ACleanRunListsEveryFileOnceAndLosesNothing) {
  const CleanRun& clean = Clean();
  EXPECT_EQ(clean.listed.size(), SweepInbound().received.size());
  EXPECT_GT(clean.events, 100);
  WorkDir work;
  Lay(work.path());
  ASSERT_EQ(RunToEnd(work.path()), 0);
  EXPECT_EQ(Faults(work.path(), Finished(work.path()), clean.listed), std::vector<std::string>{});
}

// The first line where two outcomes part, with the lines of each; empty
// when they are the same.
std::string FirstDifference(const std::string& got, const std::string& wanted) {
  std::size_t at = 0;
  while (at < got.size() && at < wanted.size() && got[at] == wanted[at]) ++at;
  if (at == got.size() && at == wanted.size()) return "";
  const std::size_t line = got.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = line == std::string::npos ? 0 : line + 1;
  return "after the run: " + got.substr(from, 160) + "\nnever killed: " + wanted.substr(from, 160);
}

// Kills the walk at every change it makes to a file in this shard's share
// of them, runs it again to the end each time, and compares with the walk
// that was never killed.
void SweepKills(const std::string& walk, int shard, const CleanRun& clean, const Run& how) {
  const long step = std::max(1L, clean.events / kMostPoints) * kSanitizerStride;
  int swept = 0, killed = 0, differences = 0;
  for (long at = 1 + shard * step; at <= clean.events; at += step * kShards) {
    WorkDir work;
    Lay(work.path());
    Run killing = how;
    killing.env = WithFaultShim({{"KALVREX_FAULT_KILL_AT", std::to_string(at)}});
    const int code = RunToEnd(work.path(), killing);
    ++swept;
    if (code == 128 + SIGKILL) ++killed;
    const std::set<std::string> finished = Finished(work.path());
    const int rerun = RunToEnd(work.path(), how);
    const auto faults = Faults(work.path(), finished, clean.listed);
    EXPECT_EQ(faults, std::vector<std::string>{})
        << walk << " killed at event " << at << " of " << clean.events << "; rerun ended " << rerun;
    // The rerun finishes what the killed run started: the same files.bbs
    // bytes, archives, headers and plain files as a run never killed.
    const std::string outcome = Outcome(work.path() / "IN");
    if (outcome != clean.outcome) ++differences;
    EXPECT_EQ(FirstDifference(outcome, clean.outcome), "")
        << walk << " killed at event " << at << " of " << clean.events
        << ": the rerun ended elsewhere than a run never killed";
    EXPECT_EQ(rerun, 0) << walk << " killed at event " << at;
  }
  std::printf(
      "kill sweep of the %s, shard %d: %d points, %d killed, %d runs compared, "
      "%d differences, step %ld of %ld events\n",
      walk.c_str(), shard, swept, killed, swept, differences, step, clean.events);
  EXPECT_GT(killed, 0);
}

class KillSweep : public ::testing::TestWithParam<int> {};

TEST_P(KillSweep, EveryKillPointThenARerunLosesNothing) {
  SweepKills("scan", GetParam(), Clean(), sweep::Run{});
}

INSTANTIATE_TEST_SUITE_P(Shards, KillSweep, ::testing::Range(0, kShards));

class SavedKillSweep : public ::testing::TestWithParam<int> {};

TEST_P(SavedKillSweep, EveryKillPointThenARerunEndsAsOneRunNeverKilled) {
  SweepKills("saved walk", GetParam(), CleanSaved(), SavedWalk());
}

INSTANTIATE_TEST_SUITE_P(Shards, SavedKillSweep, ::testing::Range(0, kShards));

}  // namespace
}  // namespace kalvrex::sweep
