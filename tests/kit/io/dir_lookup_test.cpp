// One lookup serves a kit program's whole life, so what it keeps of the
// current directory must follow the directory's changes: in a directory too
// small to be worth an index, and in one large enough to get one.
#include "kit/io/dir_lookup.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "kit_test_support.h"

namespace kalvrex::kit {
namespace {

// Each test works in its own scratch directory, made the current one.
class DirLookupTest : public testing::KitTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir());
    for (int i = 0; i < GetParam(); ++i) Make("F" + std::to_string(i) + ".TXT");
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    KitTest::TearDown();
  }
  static void Make(const std::string& name) { std::ofstream(name) << "x"; }

 private:
  std::filesystem::path old_;
};

TEST_P(DirLookupTest, NamesMadeAndRemovedAfterAMissAreSeen) {
  DirLookup lookup;
  EXPECT_EQ(lookup.Find("file_id.diz"), std::nullopt);
  EXPECT_EQ(lookup.NameToCreate("file_id.diz"), "file_id.diz");
  Make("FILE_ID.DIZ");
  EXPECT_EQ(lookup.Find("file_id.diz"), "FILE_ID.DIZ");
  EXPECT_EQ(lookup.NameToCreate("File_Id.Diz"), "FILE_ID.DIZ");
  ASSERT_EQ(::unlink("FILE_ID.DIZ"), 0);
  Make("file_id.diz");
  EXPECT_EQ(lookup.Find("FILE_ID.DIZ"), "file_id.diz");
  ASSERT_EQ(::unlink("file_id.diz"), 0);
  EXPECT_EQ(lookup.Find("FILE_ID.DIZ"), std::nullopt);
}

// A link is the entry it is, even one that leads nowhere: the exact name
// comes before another spelling, so nothing is written beside the link.
TEST_P(DirLookupTest, ALinkThatLeadsNowhereIsTheNameAsWritten) {
  DirLookup lookup;
  Make("LINK.TXT");
  ASSERT_EQ(::symlink("gone", "link.txt"), 0);
  EXPECT_EQ(lookup.Find("link.txt"), "link.txt");
  EXPECT_EQ(lookup.NameToCreate("link.txt"), "link.txt");
  EXPECT_EQ(lookup.Find("Link.Txt"), "LINK.TXT");
}

INSTANTIATE_TEST_SUITE_P(Sizes, DirLookupTest, ::testing::Values(3, 300),
                         [](const ::testing::TestParamInfo<int>& size) {
                           return "Entries" + std::to_string(size.param);
                         });

}  // namespace
}  // namespace kalvrex::kit
