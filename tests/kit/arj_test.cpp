// The kit's arj under the ARJ extraction and adding commands, over Debian's
// arj: archives that arj
// makes during the test, members matched without regard to case, and the
// results read back by arj, lsar and 7zz.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

using ::testing::HasSubstr;

class ArjTest : public KitTest {
 protected:
  // An archive as arj on DOS would leave it: upper-case names, one under a
  // directory that must not count.
  void MakeDosArchive() {
    ASSERT_EQ(::mkdir(At("SUB").c_str(), 0755), 0);
    Write("SUB/FILE_ID.DIZ", "under a path\r\n");
    Write("FILE_ID.DIZ", "DOS description\r\n");
    Write("NEWS.TXT", "news\r\n");
    ASSERT_EQ(
        Tool({"arj", "a", "-y", "T.ARJ", "SUB/FILE_ID.DIZ", "NEWS.TXT", "FILE_ID.DIZ"}).exit_code,
        0);
    std::remove(At("FILE_ID.DIZ").c_str());
  }
};

TEST_F(ArjTest, DebianArjAloneMissesTheUpperCaseMember) {
  MakeDosArchive();
  Tool({"arj", "x", "-y", "T.ARJ", "file_id.diz"});
  EXPECT_FALSE(Exists(At("file_id.diz")));
}

TEST_F(ArjTest, ExtractionCommandFindsTheTopLevelMemberInAnyCase) {
  MakeDosArchive();
  RunResult run = Kit("arj", {"x", "-y", "T.ARJ", "file_id.diz"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Read("file_id.diz"), "DOS description\r\n");
  EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"NEWS.TXT", "SUB", "T.ARJ", "file_id.diz"}));
}

TEST_F(ArjTest, AddingCommandReplacesMembersOfTheSameNameInAnyCase) {
  MakeDosArchive();
  Write("file_id.diz", "new description\r\n");
  Write("T.HDR", "header\r\n");
  RunResult run = Kit("arj", {"a", "T.ARJ", "file_id.diz", "T.HDR"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  RunResult lsar = Tool({"lsar", "-t", "T.ARJ"});
  EXPECT_EQ(lsar.exit_code, 0) << lsar.out;
  EXPECT_EQ(Tool({"7zz", "t", "T.ARJ"}).exit_code, 0);
  RunResult list = Tool({"7zz", "l", "-ba", "-slt", "T.ARJ"});
  EXPECT_THAT(list.out, HasSubstr("Path = SUB/FILE_ID.DIZ"));
  EXPECT_THAT(list.out, HasSubstr("Path = NEWS.TXT"));
  EXPECT_THAT(list.out, ::testing::Not(HasSubstr("Path = FILE_ID.DIZ")));
  std::remove(At("file_id.diz").c_str());
  ASSERT_EQ(Kit("arj", {"x", "-y", "T.ARJ", "FILE_ID.DIZ"}).exit_code, 0);
  EXPECT_EQ(Read("FILE_ID.DIZ"), "new description\r\n");
}

TEST_F(ArjTest, AddingMakesANewArchive) {
  Write("file_id.diz", "d\r\n");
  ASSERT_EQ(Kit("arj", {"a", "NEW.ARJ", "file_id.diz"}).exit_code, 0);
  EXPECT_EQ(Tool({"arj", "t", "NEW.ARJ"}).exit_code, 0);
  EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"NEW.ARJ", "file_id.diz"}));
}

// The kit's own arj may stand first on PATH; it must still reach Debian's.
TEST_F(ArjTest, FindsTheHostArjPastItself) {
  MakeDosArchive();
  RunOptions options{.file_size_limit = 0, .path = std::string(KIT_DIR) + ":/usr/bin:/bin"};
  RunResult run = Kit("arj", {"x", "-y", "T.ARJ", "file_id.diz"}, options);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Read("file_id.diz"), "DOS description\r\n");
}

TEST_F(ArjTest, DamagedArchivesAreRefused) {
  MakeDosArchive();
  std::string good = Read("T.ARJ");
  std::string flipped = good;
  flipped[good.rfind("DOS description") + 2] ^= 0x20;
  ExpectDamageHandled(KindNamed("ARJ"), "file_id.diz",
                      {{"cut short", good.substr(0, good.size() - 10)},
                       {"a data byte changed", flipped, true, false},
                       {"not an archive", "not an ARJ archive"}});
}

}  // namespace
}  // namespace kalvrex::kit::testing
