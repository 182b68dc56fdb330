// The scan on a small file system that fills up at every point in turn: a
// tmpfs mounted by the test (as root; skipped with a message elsewhere),
// filled so that it has room for K more bytes, for K in page steps from
// nothing to what a whole run needs. The run ends with an exit code the
// program gives for a full disk, nothing received is lost, files.bbs holds
// only whole entries; with the room given back a rerun ends the work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sweep_support.h"

namespace kalvrex::sweep {
namespace {

constexpr int kShards = 4;
constexpr std::uint64_t kPage = 4096;
constexpr const char* kSize = "size=4m";
constexpr std::uint64_t kMostRoom = 2 << 20;

class SmallDisk {
 public:
  SmallDisk() : dir_("kalvrexfull"), path_(dir_.path()) {
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, kSize) == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const fs::path& path() const { return path_; }
  fs::path work() const { return path_ / "w"; }
  void Empty() {
    std::error_code ec;
    fs::remove_all(work(), ec);
    fs::remove(path_ / "filler", ec);
    fs::create_directories(work());
  }
  std::uint64_t Free() const {
    struct statvfs st {};
    if (::statvfs(path_.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  }
  // Leaves room for about room more bytes.
  void Fill(std::uint64_t room) {
    const std::uint64_t free = Free();
    if (free <= room) return;
    const int fd = ::open((path_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::posix_fallocate(fd, 0, static_cast<off_t>(free - room)), 0);
    ::close(fd);
  }
  void GiveBack() { fs::remove(path_ / "filler"); }

 private:
  TempDir dir_;
  fs::path path_;
  bool mounted_ = false;
  std::string why_;
};

// Exit codes a run may end with on a full disk: done (room enough for all of
// it), the log could not be made, a file kept (an archiver that failed, its
// archive as it came), or the unchecked-I/O stop of a write that could not
// be completed.
const std::set<int> kFullDiskCodes = {0, 1, 7, 101};

class DiskFullSweep : public ::testing::TestWithParam<int> {};

TEST_P(DiskFullSweep, EveryFillLevelLosesNothingAndARerunEndsTheWork) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted here: " << disk.why();
  // A whole run first, for the entries.
  disk.Empty();
  Lay(disk.work());
  ASSERT_EQ(RunToEnd(disk.work()), 0);
  std::map<std::string, std::string> listed;
  for (const auto& [name, entry] : ReadEntries(disk.work() / "IN" / "files.bbs").entries) {
    listed[name] = entry;
  }
  ASSERT_EQ(listed.size(), SweepInbound().received.size());

  int swept = 0;
  std::map<int, int> codes;
  // Up to the first level at which the run does all its work.
  std::uint64_t room = static_cast<std::uint64_t>(GetParam()) * kPage;
  for (bool done = false; !done && room <= kMostRoom; room += kShards * kPage) {
    disk.Empty();
    Lay(disk.work());
    disk.Fill(room);
    const int code = RunToEnd(disk.work());
    ++swept;
    ++codes[code];
    const std::set<std::string> finished = Finished(disk.work());
    done = code == 0 && finished.size() == SweepInbound().received.size();
    EXPECT_TRUE(kFullDiskCodes.count(code)) << "room " << room << ": exit " << code;
    EXPECT_EQ(Faults(disk.work(), finished, listed), std::vector<std::string>{})
        << "room " << room << ", on the full disk";
    disk.GiveBack();
    const int rerun = RunToEnd(disk.work());
    if (std::getenv("KALVREX_SWEEP_TRACE") != nullptr) {
      std::fprintf(stderr, "room %llu: exit %d, rerun %d\n", static_cast<unsigned long long>(room),
                   code, rerun);
    }
    EXPECT_EQ(Faults(disk.work(), finished, listed), std::vector<std::string>{})
        << "room " << room << ", after the rerun (exit " << rerun << ")";
  }
  std::string seen;
  for (const auto& [code, n] : codes)
    seen += " exit " + std::to_string(code) + " x" + std::to_string(n);
  std::printf("disk-full sweep shard %d: %d fill levels up to %llu bytes of room;%s\n", GetParam(),
              swept, static_cast<unsigned long long>(room), seen.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shards, DiskFullSweep, ::testing::Range(0, kShards));

// The program's own writes, each in turn the first that finds the disk full
// (and every later one too); its children write on as the disk lets them.
class NthWriteSweep : public ::testing::TestWithParam<int> {};

TEST_P(NthWriteSweep, EveryWriteThatFindsTheDiskFullLosesNothing) {
  const CleanRun& clean = Clean();
  int swept = 0;
  std::map<int, int> codes;
  for (long at = 1 + GetParam() * kSanitizerStride; at <= clean.writes;
       at += kShards * kSanitizerStride) {
    const TempDir work("kalvrexnth");
    Lay(work.path());
    const int code =
        RunToEnd(work.path(), {WithFaultShim({{"KALVREX_FAULT_FULL_AT", std::to_string(at)}})});
    ++swept;
    ++codes[code];
    const std::set<std::string> finished = Finished(work.path());
    EXPECT_TRUE(kFullDiskCodes.count(code)) << "write " << at << ": exit " << code;
    EXPECT_EQ(Faults(work.path(), finished, clean.listed), std::vector<std::string>{})
        << "write " << at << " of " << clean.writes << ", on the full disk";
    const int rerun = RunToEnd(work.path());
    EXPECT_EQ(Faults(work.path(), finished, clean.listed), std::vector<std::string>{})
        << "write " << at << " of " << clean.writes << ", after the rerun (exit " << rerun << ")";
  }
  std::string seen;
  for (const auto& [code, n] : codes)
    seen += " exit " + std::to_string(code) + " x" + std::to_string(n);
  std::printf("nth-write sweep shard %d: %d writes of %ld;%s\n", GetParam(), swept, clean.writes,
              seen.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shards, NthWriteSweep, ::testing::Range(0, kShards));

}  // namespace
}  // namespace kalvrex::sweep
