// The rights of what the adding commands leave: a new archive holds the
// received file, so it gets that file's permission bits whatever the umask
// says; an existing archive keeps its own. Every kind alike.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

class ArchiveRightsTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    old_umask_ = ::umask(022);  // the kit programs inherit it
  }
  void TearDown() override {
    ::umask(old_umask_);
    KitTest::TearDown();
  }
  mode_t ModeOf(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::lstat(At(name).c_str(), &st), 0) << name;
    return st.st_mode & 07777;
  }
  void WriteWithMode(const std::string& name, mode_t mode) const {
    Write(name, "bytes of " + name);
    ASSERT_EQ(::chmod(At(name).c_str(), mode), 0);
  }

 private:
  mode_t old_umask_ = 0;
};

TEST_F(ArchiveRightsTest, ANewArchiveGetsTheBitsOfItsFirstFileAndNoWider) {
  const struct {
    mode_t first;
    mode_t second;
  } cases[] = {{0600, 0644}, {0640, 0600}, {0644, 0666}, {04755, 0644}};
  for (const Kind& kind : AllKinds()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + " from a file of mode " + std::to_string(c.first));
      WriteWithMode("NEWS.TXT", c.first);
      WriteWithMode("NEWS.HDR", c.second);
      RunResult add = Kit(kind.add_program, With(kind.add, {"NEWS.TXT", "NEWS.HDR"}));
      ASSERT_EQ(add.exit_code, 0) << add.err;
      EXPECT_EQ(ModeOf(kind.archive), c.first & 0777);
      ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
    }
  }
}

TEST_F(ArchiveRightsTest, AnArchiveThatExistsKeepsItsOwnBits) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    WriteWithMode("OLD.TXT", 0644);
    ASSERT_EQ(Kit(kind.add_program, With(kind.add, {"OLD.TXT"})).exit_code, 0);
    ASSERT_EQ(::chmod(At(kind.archive).c_str(), 0604), 0);
    const std::string before = Read(kind.archive);
    WriteWithMode("NEWS.TXT", 0600);
    RunResult add = Kit(kind.add_program, With(kind.add, {"NEWS.TXT"}));
    ASSERT_EQ(add.exit_code, 0) << add.err;
    EXPECT_NE(Read(kind.archive), before) << "the file went in";
    EXPECT_EQ(ModeOf(kind.archive), 0604u);
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
  }
}

}  // namespace
}  // namespace kalvrex::kit::testing
