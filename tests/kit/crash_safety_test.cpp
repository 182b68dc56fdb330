// A full disk or a crash while an archive is rewritten never damages the
// archive: the new one is written beside it and renamed over it only when
// complete. Files larger than the limit stand in for a full disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

const RunOptions kFullDisk{.file_size_limit = 256 * 1024, .path = {}};

class CrashSafetyTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    Write("file_id.diz", "description\r\n");
    Write("BIG.DAT", Incompressible(1 << 20));
  }
};

TEST_F(CrashSafetyTest, AFullDiskLeavesTheArchiveAsItWas) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    ASSERT_EQ(Kit(kind.add_program, With(kind.add, {"file_id.diz"})).exit_code, 0);
    const std::string before = Read(kind.archive);
    const std::vector<std::string> names = DirNames(dir());
    RunResult run = Kit(kind.add_program, With(kind.add, {"BIG.DAT"}), kFullDisk);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_EQ(Read(kind.archive), before);
    EXPECT_EQ(DirNames(dir()), names);
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
  }
}

TEST_F(CrashSafetyTest, AFullDiskMakesNoHalfArchiveAndNoHalfMember) {
  RunResult run = Kit(
      "rar", {"a", "-o-", "-av-", "-c-", "-std", "BIG.rar", "BIG.DAT", "file_id.diz"}, kFullDisk);
  EXPECT_NE(run.exit_code, 0);
  EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"BIG.DAT", "file_id.diz"}));
  ASSERT_EQ(::rename(At("BIG.DAT").c_str(), At("FILE_ID.DIZ").c_str()), 0);
  ASSERT_EQ(::unlink(At("file_id.diz").c_str()), 0);
  ASSERT_EQ(Kit("rar", {"a", "T.RAR", "FILE_ID.DIZ"}).exit_code, 0);
  ASSERT_EQ(::unlink(At("FILE_ID.DIZ").c_str()), 0);
  RunResult extraction =
      Kit("rar", {"x", "-o+", "-c-", "-std", "-av-", "T.RAR", "file_id.diz"}, kFullDisk);
  EXPECT_NE(extraction.exit_code, 0);
  EXPECT_EQ(DirNames(dir()), std::vector<std::string>{"T.RAR"});
}

// The program is killed while it writes: the archive under its real name
// is still the old one, whole.
TEST_F(CrashSafetyTest, AKillHalfWayLeavesTheArchiveWhole) {
  ASSERT_EQ(Kit("rar", {"a", "T.RAR", "file_id.diz"}).exit_code, 0);
  const std::string before = Read("T.RAR");
  int fd = ::open(At("HUGE.DAT").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::ftruncate(fd, std::int64_t{1} << 30), 0);  // sparse: no disk used
  ::close(fd);
  pid_t pid = StartInBackground({KitProgram("rar"), "a", "T.RAR", "HUGE.DAT"}, dir(),
                                {.file_size_limit = 64u << 20, .path = {}});
  bool temp_seen = false;
  for (int i = 0; i < 5000 && !temp_seen; ++i) {
    for (const std::string& name : DirNames(dir())) temp_seen |= name.starts_with(".T.RAR.kit-");
    if (!temp_seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_TRUE(temp_seen);
  EXPECT_EQ(Read("T.RAR"), before);
  EXPECT_EQ(Tool({"bsdtar", "-tf", "T.RAR"}).out, "file_id.diz\n");
}

}  // namespace
}  // namespace kalvrex::kit::testing
