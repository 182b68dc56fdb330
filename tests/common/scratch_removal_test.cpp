// Scratch goes whole and alone: a directory with all it holds, whatever the
// read-only bits, and never what a link inside it points to.
#include "common/scratch_removal.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace kalvrex::common {
namespace {

namespace fs = std::filesystem;

// Each test works in a fresh directory of its own. "outside" and its keep.txt stand beside the
// scratch entries as a witness: a removal that went through a link would take keep.txt with it.
class ScratchRemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kalvrex-scratch-XXXXXX").string();
    // mkdtemp writes the name it made over the X's in place, so the pattern must be a writable
    // string, and root_ is taken from it only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "outside");
    Write(root_ / "outside" / "keep.txt");
  }
  void TearDown() override { fs::remove_all(root_); }
  static void Write(const fs::path& path) { std::ofstream(path) << "bytes"; }
  std::string At(const std::string& name) const { return (root_ / name).string(); }
  bool Exists(const std::string& name) const {
    std::error_code ignored;
    // symlink_status looks at the link itself. Plain exists() would follow it and report a
    // dangling link as gone while its entry is still there.
    return fs::exists(fs::symlink_status(root_ / name, ignored));
  }

  fs::path root_;
};

TEST_F(ScratchRemovalTest, ADirectoryGoesWithAllItHoldsAndNoLinkIsFollowed) {
  const fs::path scratch = root_ / ".DOCS.ZIP.kit-Ab12Cd";
  fs::create_directories(scratch / "sub" / "deeper");
  Write(scratch / "DOCS.ZIP");
  Write(scratch / "sub" / "deeper" / "member");
  ::chmod((scratch / "DOCS.ZIP").c_str(), 0444);
  fs::create_directory_symlink(root_ / "outside", scratch / "to-outside");
  fs::create_symlink(root_ / "nowhere", scratch / "dangling");
  for (int i = 0; i < 600; ++i) Write(scratch / ("wide-" + std::to_string(i)));  // many reads

  EXPECT_EQ(RemoveScratchPath(scratch.c_str()), 0);
  EXPECT_FALSE(Exists(".DOCS.ZIP.kit-Ab12Cd"));
  EXPECT_TRUE(Exists("outside/keep.txt"));
}

TEST_F(ScratchRemovalTest, AFileGoesAndALinkOrAFifoIsLeft) {
  Write(root_ / ".NEWS.RAR.kit-Ab12Cd");
  ::chmod(At(".NEWS.RAR.kit-Ab12Cd").c_str(), 0444);
  // On POSIX, unlinking a file needs write permission on its directory, not on the file, so mode
  // 0444 must not stop the removal.
  EXPECT_EQ(RemoveScratchPath(At(".NEWS.RAR.kit-Ab12Cd").c_str()), 0);
  EXPECT_FALSE(Exists(".NEWS.RAR.kit-Ab12Cd"));

  fs::create_directory_symlink(root_ / "outside", root_ / ".link.kit-Ab12Cd");
  ASSERT_EQ(::mkfifo(At(".fifo.kit-Ab12Cd").c_str(), 0600), 0);
  for (const char* left : {".link.kit-Ab12Cd", ".fifo.kit-Ab12Cd"}) {
    // Both kinds give the same error and stay in place. A link to a directory must be refused as a
    // link, not treated as the directory behind it.
    EXPECT_EQ(RemoveScratchPath(At(left).c_str()), ELOOP) << left;
    EXPECT_TRUE(Exists(left)) << left;
  }
  EXPECT_TRUE(Exists("outside/keep.txt"));
  EXPECT_EQ(RemoveScratchPath(At("missing").c_str()), ENOENT);
}

}  // namespace
}  // namespace kalvrex::common
