// A kit program that is ended, by a signal or its back end's time limit,
// leaves no scratch (the file beside the archive, the back end's work
// directory, the member being written) and no process of its back end's
// family behind; the archive stays as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "common/kit_scratch_name.h"
#include "kit_test_support.h"
#include "support/process_family.h"

namespace kalvrex::kit::testing {
namespace {

using testing_support::EndsSoon;
using testing_support::KillLeftOver;
using testing_support::WaitForPids;

class EndedProgramTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    tools_ = At("tools");
    ::mkdir(tools_.c_str(), 0755);
    pids_ = At("tools/pids");
  }

  // A back end on the kit's search path that hangs: its first step writes
  // where the real tool would, then it starts a process deaf to SIGTERM and
  // one that is not, writes their pids and its own, and waits.
  void InstallHangingTool(const std::string& name, const std::string& first_step) const {
    const std::string script = At("tools/" + name);
    WriteBytes(script, "#!/bin/sh\n" + first_step +
                           "\n(trap '' TERM; exec sleep 120) &\necho $! >>" + pids_ +
                           "\nsleep 120 &\necho $! >>" + pids_ + "\necho $$ >>" + pids_ +
                           "\nwait\n");
    ::chmod(script.c_str(), 0755);
  }
  RunOptions WithTools(std::vector<std::string> env = {}) const {
    return {.file_size_limit = 0, .path = tools_ + ":/usr/bin:/bin", .env = std::move(env)};
  }

  // Names of the kit's scratch in the test's directory and in TMPDIR's.
  std::vector<std::string> Scratch() const {
    std::vector<std::string> found;
    for (const std::string& dir : {dir(), At("tmp")}) {
      if (!Exists(dir)) continue;
      for (const std::string& name : DirNames(dir)) {
        if (common::IsKitScratchName(name)) found.push_back(name);
      }
    }
    return found;
  }
  bool ScratchAppears() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Scratch().empty()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void ExpectFamilyEnded() const {
    const std::vector<pid_t> family = WaitForPids(pids_, 3);
    ASSERT_EQ(family.size(), 3u);
    for (const pid_t pid : family) {
      EXPECT_TRUE(EndsSoon(pid)) << pid;
      KillLeftOver(pid);
    }
    ::unlink(pids_.c_str());
  }

  std::string tools_;
  std::string pids_;
};

struct Ending {
  const char* what;
  int signal;
  const char* program;
  std::vector<std::string> args;
  const char* hanging_tool;  // nullptr: the kit's own writer is at work
  const char* first_step;
};

TEST_F(EndedProgramTest, ASignalInTheMiddleLeavesNoScratchAndNoBackEnd) {
  Write("file_id.diz", "description\r\n");
  ASSERT_EQ(Kit("rar", {"a", "T.RAR", "file_id.diz"}).exit_code, 0);
  ASSERT_EQ(Tool({"zip", "-q", "T.ZIP", "file_id.diz"}).exit_code, 0);
  const std::string rar_before = Read("T.RAR");
  const std::string zip_before = Read("T.ZIP");
  // Sparse: a gigabyte of zeros takes no disk, but long enough to write
  // that the signal comes while the new archive is half-way.
  const int fd = ::open(At("HUGE.DAT").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::ftruncate(fd, std::int64_t{1} << 30), 0);
  ::close(fd);
  ::mkdir(At("tmp").c_str(), 0700);

  const Ending cases[] = {
      {"rar writing its archive", SIGTERM, "rar", {"a", "T.RAR", "HUGE.DAT"}, nullptr, ""},
      {"rar writing its archive", SIGINT, "rar", {"a", "T.RAR", "HUGE.DAT"}, nullptr, ""},
      {"rar writing its archive", SIGHUP, "rar", {"a", "T.RAR", "HUGE.DAT"}, nullptr, ""},
      {"zip at work in its directory",
       SIGTERM,
       "pkzip",
       {"-a", "T.ZIP", "file_id.diz"},
       "zip",
       "echo partial >\"$3\""},
      {"unzip writing the member into a pipe",
       SIGHUP,
       "pkunzip",
       {"-e", "-o", "T.ZIP", "file_id.diz"},
       "unzip",
       "printf partial"},
  };
  for (const Ending& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + strsignal(c.signal));
    if (c.hanging_tool != nullptr) InstallHangingTool(c.hanging_tool, c.first_step);
    RunOptions options = WithTools({"TMPDIR=" + At("tmp")});
    const pid_t kit = StartInBackground(With({KitProgram(c.program)}, c.args), dir(), options);
    if (c.hanging_tool != nullptr) {
      ASSERT_EQ(WaitForPids(pids_, 3).size(), 3u);
    } else {
      ASSERT_TRUE(ScratchAppears());
    }
    ASSERT_EQ(::kill(kit, c.signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(kit, &status, 0), kit);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(Scratch(), std::vector<std::string>{});
    if (c.hanging_tool != nullptr) ExpectFamilyEnded();
    EXPECT_EQ(Read("T.RAR"), rar_before);
    EXPECT_EQ(Read("T.ZIP"), zip_before);
    EXPECT_EQ(Read("file_id.diz"), "description\r\n");
  }
}

// The kit's own time limit on its back end: the tool's whole family ends,
// the command fails, its scratch is gone.
TEST_F(EndedProgramTest, ABackEndPastTheTimeLimitIsEndedWithItsFamily) {
  Write("file_id.diz", "description\r\n");
  ASSERT_EQ(Tool({"zip", "-q", "T.ZIP", "file_id.diz"}).exit_code, 0);
  const std::string zip_before = Read("T.ZIP");
  const Ending cases[] = {
      {"zip adding", 0, "pkzip", {"-a", "T.ZIP", "file_id.diz"}, "zip", "echo partial >\"$3\""},
      {"unzip taking out",
       0,
       "pkunzip",
       {"-e", "-o", "T.ZIP", "file_id.diz"},
       "unzip",
       "printf partial"},
  };
  for (const Ending& c : cases) {
    SCOPED_TRACE(c.what);
    InstallHangingTool(c.hanging_tool, c.first_step);
    const RunResult run = Kit(c.program, c.args, WithTools({"KALVREX_CHILD_TIMEOUT=1"}));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(Scratch(), std::vector<std::string>{});
    ExpectFamilyEnded();
    EXPECT_EQ(Read("T.ZIP"), zip_before);
    EXPECT_EQ(Read("file_id.diz"), "description\r\n");
  }
}

}  // namespace
}  // namespace kalvrex::kit::testing
