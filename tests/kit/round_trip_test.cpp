// Every adding command and every extraction command of each kind, with
// their exact words: what one adds, the other takes out again.
#include <unistd.h>

#include <cctype>

#include <gtest/gtest.h>

#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

// Takes each kind from AllKinds() through a full cycle in the test directory: write source files,
// pack them with the adding command, delete a source, then take it out with the extraction command
// and compare bytes. The deletion matters, because whatever is read afterwards can then only have
// come from the archive. The kinds share one directory, so a pass ends by removing its archive,
// and the next kind starts with a new one.
class RoundTripTest : public KitTest {};

TEST_F(RoundTripTest, WhatTheAddingCommandAddsTheExtractionCommandTakesOut) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    // The CR LF pairs and the closing 0x1A byte must survive: converting line ends or stopping at
    // the DOS end-of-file mark would fail the comparison below.
    Write("FILE_ID.DIZ", std::string("A description\r\nof ") + kind.name + "\r\n\x1A");
    Write("TOOLS.HDR", "From: someone\r\n");
    RunResult add = Kit(kind.add_program, With(kind.add, {"FILE_ID.DIZ", "TOOLS.HDR"}));
    ASSERT_EQ(add.exit_code, 0) << add.err;
    std::string description = Read("FILE_ID.DIZ");
    ASSERT_EQ(::unlink(At("FILE_ID.DIZ").c_str()), 0);
    // The member went in as FILE_ID.DIZ and is asked for in lower case; the file must come out
    // under the spelling of the request.
    RunResult extract = Kit(kind.extract_program, With(kind.extract, {"file_id.diz"}));
    ASSERT_EQ(extract.exit_code, 0) << extract.err;
    EXPECT_EQ(Read("file_id.diz"), description);
    // TOOLS.HDR is the source left from the adding step, so the list also shows that no temporary
    // file stays behind.
    EXPECT_EQ(DirNames(dir()),
              (std::vector<std::string>{kind.archive, "TOOLS.HDR", "file_id.diz"}));
    ASSERT_EQ(::unlink(At("file_id.diz").c_str()), 0);
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
  }
}

TEST_F(RoundTripTest, AnEmptyDescriptionGoesInAndComesOut) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    Write("FILE_ID.DIZ", "");
    ASSERT_EQ(Kit(kind.add_program, With(kind.add, {"FILE_ID.DIZ"})).exit_code, 0);
    ASSERT_EQ(::unlink(At("FILE_ID.DIZ").c_str()), 0);
    RunResult extract = Kit(kind.extract_program, With(kind.extract, {"file_id.diz"}));
    ASSERT_EQ(extract.exit_code, 0) << extract.err;
    // Success with no file made would be wrong, so existence is checked apart from the empty
    // content.
    EXPECT_TRUE(Exists(At("file_id.diz")));
    EXPECT_EQ(Read("file_id.diz"), "");
    ASSERT_EQ(::unlink(At("file_id.diz").c_str()), 0);
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
  }
}

// An archive named among its own files to add (in any letter case: the
// same file) is skipped with a warning; the other files still go in. Named
// alone, it leaves the archive as it was.
TEST_F(RoundTripTest, TheArchiveItselfIsNeverAddedToIt) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    Write("FILE_ID.DIZ", "first\r\n");
    ASSERT_EQ(Kit(kind.add_program, With(kind.add, {"FILE_ID.DIZ"})).exit_code, 0);
    const std::string before = Read(kind.archive);
    std::string lower = kind.archive;
    // tolower() takes an int in the range of unsigned char; a negative char would be undefined
    // behaviour.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    // No file is spelled this way on disk, so the archive has to be recognized by a case-blind
    // match.
    RunResult alone = Kit(kind.add_program, With(kind.add, {lower}));
    EXPECT_EQ(alone.exit_code, 0) << alone.err;
    EXPECT_NE(alone.out.find("is the archive itself"), std::string::npos) << alone.out;
    EXPECT_EQ(Read(kind.archive), before);

    Write("TOOLS.HDR", "From: someone\r\n");
    RunResult add = Kit(kind.add_program, With(kind.add, {kind.archive, "TOOLS.HDR"}));
    ASSERT_EQ(add.exit_code, 0) << add.err;
    EXPECT_NE(add.out.find("is the archive itself"), std::string::npos) << add.out;
    EXPECT_EQ(add.err, "") << "a warning, no failure";
    // Without its source, TOOLS.HDR can reappear only if the skipped archive did not stop it from
    // being packed.
    ASSERT_EQ(::unlink(At("TOOLS.HDR").c_str()), 0);
    EXPECT_EQ(Kit(kind.extract_program, With(kind.extract, {"TOOLS.HDR"})).exit_code, 0);
    EXPECT_EQ(Read("TOOLS.HDR"), "From: someone\r\n");
    EXPECT_NE(Kit(kind.extract_program, With(kind.extract, {kind.archive})).exit_code, 0)
        << "no member named like the archive";
    EXPECT_EQ(DirNames(dir()),
              (std::vector<std::string>{"FILE_ID.DIZ", kind.archive, "TOOLS.HDR"}));
    for (const char* name : {"FILE_ID.DIZ", "TOOLS.HDR", kind.archive}) {
      ASSERT_EQ(::unlink(At(name).c_str()), 0);
    }
  }
}

}  // namespace
}  // namespace kalvrex::kit::testing
