// A program ended by SIGTERM, SIGINT or SIGHUP takes the family of the
// child it runs with it, removes the scratch it listed, and dies of that
// signal as it would have. Each case is a forked process of its own that
// sets itself up and then waits for the signal the test sends.
#include "common/ending_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "common/child_start.h"
#include "common/scratch_list.h"
#include "support/process_family.h"

namespace kalvrex::common {
namespace {

namespace fs = std::filesystem;
using testing_support::EndsSoon;
using testing_support::KillLeftOver;
using testing_support::WaitForPids;

// A child that starts two processes, one deaf to SIGTERM, writes their pids
// and its own, and waits for ever.
std::string FamilyScript(const std::string& pids) {
  return "(trap '' TERM; exec sleep 120) & echo $! >>" + pids + "; sleep 120 & echo $! >>" + pids +
         "; echo $$ >>" + pids + "; wait";
}

class EndingSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kalvrex-ending-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "outside");
    std::ofstream(root_ / "outside" / "keep.txt") << "keep";
  }
  void TearDown() override { fs::remove_all(root_); }

  // The program: its handler, a scratch file and a scratch directory (with
  // a link out of it) on its list, one more file it made and dropped from
  // the list, and a child it waits for until it is ended.
  pid_t StartProgram(int ignored_at_start) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // As a program is started, whatever the test runner ignores.
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal_number, SIG_DFL);
    if (ignored_at_start != 0) ::signal(ignored_at_start, SIG_IGN);
    ScratchList scratch;
    const EndingSignals ending(std::chrono::seconds(2), &scratch);
    std::ofstream(root_ / ".T.RAR.kit-Ab12Cd") << "half";
    fs::create_directory(root_ / ".arj.kit-Zz99Yy");
    std::ofstream(root_ / ".arj.kit-Zz99Yy" / "member.arj") << "copy";
    fs::create_directory_symlink(root_ / "outside", root_ / ".arj.kit-Zz99Yy" / "out");
    std::ofstream(root_ / "done.rar") << "put in place";
    const ListedScratch file(InstalledScratch(), (root_ / ".T.RAR.kit-Ab12Cd").string());
    const ListedScratch dir(InstalledScratch(), (root_ / ".arj.kit-Zz99Yy").string());
    ListedScratch(InstalledScratch(), (root_ / "done.rar").string()).Drop();
    ChildStart child;
    child.path = "/bin/sh";
    child.argv = {"sh", "-c", FamilyScript((root_ / "pids").string())};
    StartAndWait(child);  // no time limit: only the signal ends the wait
    ::_exit(3);
  }

  // Sends the signals in turn once the program's child has started its
  // family: the program must die of the last one, and the family with it.
  void SignalAndExpectTheEnd(pid_t program, std::initializer_list<int> signals) const {
    const std::vector<pid_t> family = WaitForPids((root_ / "pids").string(), 3);
    ASSERT_EQ(family.size(), 3u);
    for (const int signal_number : signals) ASSERT_EQ(::kill(program, signal_number), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == *std::prev(signals.end())) << status;
    for (const pid_t pid : family) {
      EXPECT_TRUE(EndsSoon(pid)) << pid;
      KillLeftOver(pid);
    }
  }

  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
};

// A signal that comes while a step is deferred does its work once the step
// is over: the program lives through the step, then dies of the signal.
TEST_F(EndingSignalsTest, ASignalDuringADeferredStepEndsTheProgramAfterIt) {
  const pid_t program = ::fork();
  if (program == 0) {
    ::signal(SIGTERM, SIG_DFL);
    ScratchList scratch;
    const EndingSignals ending(std::chrono::seconds(1), &scratch);
    {
      const EndingSignalsDeferred deferred;
      ::raise(SIGTERM);
      std::ofstream(root_ / "step-done") << "lived";
    }
    std::ofstream(root_ / "after-step") << "too far";
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(fs::exists(root_ / "step-done"));
  EXPECT_FALSE(fs::exists(root_ / "after-step"));
}

TEST_F(EndingSignalsTest, TheChildsFamilyAndTheListedScratchGoBeforeTheProgramDies) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    fs::remove(root_ / "pids");
    SignalAndExpectTheEnd(StartProgram(0), {signal_number});
    EXPECT_EQ(Left(), (std::vector<std::string>{"done.rar", "outside", "pids"}));
    EXPECT_TRUE(fs::exists(root_ / "outside" / "keep.txt"));
    fs::remove(root_ / "done.rar");
  }
}

// nohup's SIGHUP stays ignored: the program lives on until SIGTERM.
TEST_F(EndingSignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
  SignalAndExpectTheEnd(StartProgram(SIGHUP), {SIGHUP, SIGTERM});  // dies of SIGTERM
}

}  // namespace
}  // namespace kalvrex::common
