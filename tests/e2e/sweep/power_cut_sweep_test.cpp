// The scan under the power-cut model (power_cut_model.h): traced by the
// fault shim, program and kit together, and every cut of its history
// checked. With every sync in place no cut loses a received file; with any
// one of the syncs the kit makes on the way to an erase left out (the new
// archive's own, its directory's once it has its name), some cut loses the
// file that sync was for, though the run itself ends as well as ever.
#include <gtest/gtest.h>

#include <cstdio>

#include "power_cut_model.h"
#include "sweep_support.h"

namespace kalvrex::sweep {
namespace {

constexpr int kShards = 4;

struct TracedRun {
  int exit_code = -1;
  std::vector<std::string> faults;  // of the tree the run left, as the other sweeps see it
  CutFindings findings;
};

TracedRun RunTraced(const std::map<std::string, std::string>& more = {}) {
  const TempDir work("kalvrexcut");
  Lay(work.path());
  const fs::path trace = work.path() / "trace";
  std::map<std::string, std::string> env = more;
  env["KALVREX_FAULT_TRACE"] = trace.string();
  TracedRun run;
  run.exit_code = RunToEnd(work.path(), {WithFaultShim(env)});
  run.faults = Faults(work.path(), Finished(work.path()), Clean().listed);
  run.findings = CheckEveryCut(trace, fs::canonical(work.path() / "IN"), SweepInbound());
  return run;
}

const TracedRun& AllSyncs() {
  static const TracedRun run = RunTraced();
  return run;
}

bool IsPlain(const std::string& received) {
  for (const Received& r : SweepInbound().received) {
    if (r.name == received) return r.members.empty();
  }
  return false;
}

TEST(PowerCutSweep, NoCutOfAScanLosesAReceivedFile) {
  const TracedRun& run = AllSyncs();
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.faults, std::vector<std::string>{});
  const CutFindings& f = run.findings;
  EXPECT_GT(f.processes, 1) << "the kit's programs are traced with the program";
  for (const char kind : {'W', 'S', 'C', 'R', 'U'}) {
    EXPECT_GT(f.records_of.count(kind) ? f.records_of.at(kind) : 0, 0) << kind;
  }
  EXPECT_EQ(f.lost, (std::map<std::string, long>{}));
  EXPECT_EQ(f.cuts_with_a_loss, 0);
  EXPECT_EQ(f.dropped, std::vector<SyncCall>{});
  // Every received file lost its name to the run (a plain file erased, an
  // archive replaced by its new form), each after the kit's own syncs: a
  // plain file's new archive and its directory, a received archive's new form.
  std::map<std::string, std::multiset<std::string>> kit_syncs;
  for (const SyncOnTheWay& way : f.on_the_way) {
    if (way.sync.program != "kalvrex") kit_syncs[way.received].insert(way.sync.kind);
  }
  ASSERT_EQ(kit_syncs.size(), SweepInbound().received.size());
  for (const auto& [received, kinds] : kit_syncs) {
    const std::multiset<std::string> expected = IsPlain(received)
                                                    ? std::multiset<std::string>{"dir", "file"}
                                                    : std::multiset<std::string>{"file"};
    EXPECT_EQ(kinds, expected) << received;
  }
  EXPECT_GT(f.cuts_after_an_erase, 0);
  std::printf(
      "power-cut sweep: %ld processes, %ld records, %ld cuts checked (%ld after an erase), "
      "%ld with a loss; %zu syncs on the way to an erase\n",
      f.processes, f.records, f.cuts, f.cuts_after_an_erase, f.cuts_with_a_loss,
      f.on_the_way.size());
}

class PowerCutWithoutOneSync : public ::testing::TestWithParam<int> {};

// Each of the kit's syncs on the way, left out alone (the process that
// packs the file names it, and only its syncs of that kind go): some cut
// then loses that file, unless another sync of the same kind stands on the
// way too (none does today).
TEST_P(PowerCutWithoutOneSync, SomeCutLosesTheFileItWasFor) {
  const std::vector<SyncOnTheWay>& ways = AllSyncs().findings.on_the_way;
  std::vector<SyncOnTheWay> kit_ways;
  std::map<std::pair<std::string, std::string>, int> on_the_way;  // (file, kind) -> syncs
  for (const SyncOnTheWay& way : ways) {
    ++on_the_way[{way.received, way.sync.kind}];
    if (way.sync.program != "kalvrex") kit_ways.push_back(way);
  }
  ASSERT_FALSE(kit_ways.empty());
  int dropped = 0;
  for (std::size_t k = static_cast<std::size_t>(GetParam() * kSanitizerStride); k < kit_ways.size();
       k += kShards * kSanitizerStride) {
    const SyncOnTheWay& way = kit_ways[k];
    const std::string drop = way.sync.kind + ":" + way.received;
    SCOPED_TRACE("without the " + way.sync.kind + " sync of " + way.sync.program + " for " +
                 way.received + " (" + way.sync.path + ")");
    const TracedRun run = RunTraced({{"KALVREX_FAULT_DROP_SYNC", drop}});
    EXPECT_EQ(run.findings.dropped, std::vector<SyncCall>{way.sync}) << "the very call left out";
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.faults, std::vector<std::string>{}) << "with the power on nothing shows";
    const bool alone = on_the_way[{way.received, way.sync.kind}] == 1;
    EXPECT_EQ(run.findings.lost.contains(way.received), alone);
    ++dropped;
    std::printf("without the %s sync of %s for %s: %ld of %ld cuts lose %zu file(s)\n",
                way.sync.kind.c_str(), way.sync.program.c_str(), way.received.c_str(),
                run.findings.cuts_with_a_loss, run.findings.cuts, run.findings.lost.size());
  }
  std::printf("power-cut shard %d: %d syncs left out one at a time\n", GetParam(), dropped);
}

INSTANTIATE_TEST_SUITE_P(Shards, PowerCutWithoutOneSync, ::testing::Range(0, kShards));

}  // namespace
}  // namespace kalvrex::sweep
