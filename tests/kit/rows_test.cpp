// Every adding command and every extraction command of each kind, with
// their exact words: what one adds, the other takes out again.
#include <unistd.h>

#include <gtest/gtest.h>

#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

// Packs two files, or one empty file, with each kind's adding command and takes the description
// back out with the matching extraction command. Both tests delete the packed description first,
// so the file they read comes from the archive. All kinds use the same directory, and each pass
// clears its archive and extracted file for the next.
class RowsTest : public KitTest {};

TEST_F(RowsTest, WhatAnAddingRowAddsTheExtractionRowTakesOut) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    // The kind's name makes the text differ per pass, so a description left from another kind
    // would not compare equal.
    Write("FILE_ID.DIZ", std::string("A description\r\nof ") + kind.name + "\r\n\x1A");
    Write("TOOLS.HDR", "From: someone\r\n");
    RunResult add = Kit(kind.add_program, With(kind.add, {"FILE_ID.DIZ", "TOOLS.HDR"}));
    ASSERT_EQ(add.exit_code, 0) << add.err;
    std::string description = Read("FILE_ID.DIZ");
    ASSERT_EQ(::unlink(At("FILE_ID.DIZ").c_str()), 0);
    RunResult extract = Kit(kind.extract_program, With(kind.extract, {"file_id.diz"}));
    ASSERT_EQ(extract.exit_code, 0) << extract.err;
    EXPECT_EQ(Read("file_id.diz"), description);
    // The extracted file appears only in the requested lower-case spelling, beside the archive and
    // the untouched TOOLS.HDR.
    EXPECT_EQ(DirNames(dir()),
              (std::vector<std::string>{kind.archive, "TOOLS.HDR", "file_id.diz"}));
    ASSERT_EQ(::unlink(At("file_id.diz").c_str()), 0);
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
  }
}

TEST_F(RowsTest, AnEmptyDescriptionGoesInAndComesOut) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    Write("FILE_ID.DIZ", "");
    ASSERT_EQ(Kit(kind.add_program, With(kind.add, {"FILE_ID.DIZ"})).exit_code, 0);
    ASSERT_EQ(::unlink(At("FILE_ID.DIZ").c_str()), 0);
    RunResult extract = Kit(kind.extract_program, With(kind.extract, {"file_id.diz"}));
    ASSERT_EQ(extract.exit_code, 0) << extract.err;
    EXPECT_TRUE(Exists(At("file_id.diz")));
    EXPECT_EQ(Read("file_id.diz"), "");
    ASSERT_EQ(::unlink(At("file_id.diz").c_str()), 0);
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
  }
}

}  // namespace
}  // namespace kalvrex::kit::testing
