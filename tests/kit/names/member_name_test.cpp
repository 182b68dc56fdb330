/*
 * Pins down two rules for member names: SameNameCaseBlind folds Latin letters and compares other
 * bytes exactly, while IsTopLevelName rejects an empty name or one with a slash or backslash.
 */
#include "kit/names/member_name.h"

#include <gtest/gtest.h>

namespace kalvrex::kit {
namespace {

struct NameCase {
  const char* a;
  const char* b;
  bool same;
};

TEST(MemberName, LatinLettersMatchWithoutRegardToCase) {
  // A trailing space makes names differ, and so does a hyphen in place of an underscore.
  const NameCase cases[] = {
      {"FILE_ID.DIZ", "file_id.diz", true},
      {"File_Id.Diz", "FILE_ID.diz", true},
      {"file_id.diz", "file_id.diz ", false},
      {"file_id.diz", "file-id.diz", false},
      // Only Latin letters fold: CP866 and UTF-8 bytes stay as they are.
      {"\xD0\xA4.TXT", "\xD1\x84.txt", false},
      {"\xD0\xA4.TXT", "\xD0\xA4.txt", true},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(SameNameCaseBlind(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(MemberName, TopLevelMeansNoDirectoryPart) {
  EXPECT_TRUE(IsTopLevelName("FILE_ID.DIZ"));
  EXPECT_FALSE(IsTopLevelName("DIR\\FILE_ID.DIZ"));
  EXPECT_FALSE(IsTopLevelName("dir/file_id.diz"));
  // A leading separator alone is enough to fail.
  EXPECT_FALSE(IsTopLevelName("/file_id.diz"));
  EXPECT_FALSE(IsTopLevelName(""));
}

}  // namespace
}  // namespace kalvrex::kit
