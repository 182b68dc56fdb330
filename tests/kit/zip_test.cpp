// The kit's pkunzip and pkzip under the ZIP extraction and adding commands,
// over Info-ZIP: archives
// that zip makes during the test, and the results read by unzip and lsar.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/archive_bytes.h"

#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

using ::testing::HasSubstr;

// Runs pkunzip and pkzip on small archives in the test directory and judges them by exit code,
// error text, extracted bytes and the names left on disk. Several tests start from
// MakeDosArchive(), whose T.ZIP holds one file name both under SUB and at the top level, with
// different texts, so picking the wrong member shows at once. The others build their own archives
// for names with brackets, links, duplicate members and changed ZIP records.
class ZipTest : public KitTest {
 protected:
  // Leaves T.ZIP and SUB on disk but not the top-level FILE_ID.DIZ. It returns void because the
  // ASSERT macros leave the function with a plain return.
  void MakeDosArchive() {
    ASSERT_EQ(::mkdir(At("SUB").c_str(), 0755), 0);
    Write("SUB/FILE_ID.DIZ", "under a path\r\n");
    Write("FILE_ID.DIZ", "DOS description\r\n");
    // The member under SUB goes in first, so a search that compared only the last part of the path
    // would meet it before the right one.
    ASSERT_EQ(Tool({"zip", "-q", "T.ZIP", "SUB/FILE_ID.DIZ", "FILE_ID.DIZ"}).exit_code, 0);
    std::remove(At("FILE_ID.DIZ").c_str());
  }
};

TEST_F(ZipTest, ExtractionCommandFindsTheTopLevelMemberInAnyCase) {
  MakeDosArchive();
  RunResult run = Kit("pkunzip", {"-e", "-o", "T.ZIP", "file_id.diz"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Read("file_id.diz"), "DOS description\r\n");
  EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"SUB", "T.ZIP", "file_id.diz"}));
}

TEST_F(ZipTest, OverwritesOnlyWhenAsked) {
  MakeDosArchive();
  Write("file_id.diz", "mine");
  // Without -o the existing file must make the command fail with its content intact; the same
  // command with -o then replaces it.
  EXPECT_NE(Kit("pkunzip", {"-e", "T.ZIP", "file_id.diz"}).exit_code, 0);
  EXPECT_EQ(Read("file_id.diz"), "mine");
  ASSERT_EQ(Kit("pkunzip", {"-e", "-o", "T.ZIP", "file_id.diz"}).exit_code, 0);
  EXPECT_EQ(Read("file_id.diz"), "DOS description\r\n");
}

TEST_F(ZipTest, AddingCommandAddsAndReplacesInAnyCase) {
  MakeDosArchive();
  Write("file_id.diz", "new description\r\n");
  Write("T.HDR", "header\r\n");
  RunResult run = Kit("pkzip", {"-a", "T.ZIP", "file_id.diz", "T.HDR"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The lower-case file takes the place of FILE_ID.DIZ instead of joining it, while the member
  // under SUB, which has the same last part, stays.
  EXPECT_EQ(Tool({"unzip", "-Z1", "T.ZIP"}).out, "SUB/FILE_ID.DIZ\nfile_id.diz\nT.HDR\n");
  EXPECT_EQ(Tool({"unzip", "-tq", "T.ZIP"}).exit_code, 0);
  EXPECT_EQ(Tool({"lsar", "-t", "T.ZIP"}).exit_code, 0);
  EXPECT_EQ(Tool({"unzip", "-p", "T.ZIP", "T.HDR"}).out, "header\r\n");
}

TEST_F(ZipTest, NamesAreNeverPatterns) {
  // Read as a pattern, a[1].txt matches a1.txt and not itself, so the second file would be packed
  // if the name were expanded.
  Write("a[1].txt", "literal");
  Write("a1.txt", "pattern match");
  ASSERT_EQ(Kit("pkzip", {"-a", "T.ZIP", "a[1].txt"}).exit_code, 0);
  EXPECT_EQ(Tool({"unzip", "-Z1", "T.ZIP"}).out, "a[1].txt\n");
  ASSERT_EQ(::unlink(At("a[1].txt").c_str()), 0);
  ASSERT_EQ(Kit("pkunzip", {"-e", "-o", "T.ZIP", "A[1].TXT"}).exit_code, 0);
  EXPECT_EQ(Read("A[1].TXT"), "literal");
}

// A ZIP archive with the given members, names as given (twins allowed).
void WriteZip(const std::string& path, const testing_support::Members& members) {
  WriteBytes(path, testing_support::MakeArchive(members, "zip"));
}

TEST_F(ZipTest, LinksAndTwinsAreRefused) {
  ASSERT_EQ(::symlink("/etc/passwd", At("FILE_ID.DIZ").c_str()), 0);
  // With -y zip stores the link itself; without it the archive would hold the content of the
  // link's target.
  ASSERT_EQ(Tool({"zip", "-q", "-y", "L.ZIP", "FILE_ID.DIZ"}).exit_code, 0);
  ASSERT_EQ(::unlink(At("FILE_ID.DIZ").c_str()), 0);
  RunResult link = Kit("pkunzip", {"-e", "-o", "L.ZIP", "file_id.diz"});
  EXPECT_NE(link.exit_code, 0);
  EXPECT_THAT(link.err, HasSubstr("a link"));
  // unzip would write both members of one name, one after the other.
  WriteZip(At("D.ZIP"), {{"FILE_ID.DIZ", "one"}, {"FILE_ID.DIZ", "two"}});
  RunResult twins = Kit("pkunzip", {"-e", "-o", "D.ZIP", "file_id.diz"});
  EXPECT_NE(twins.exit_code, 0);
  EXPECT_THAT(twins.err, HasSubstr("more than once"));
  // Neither refusal may leave a file_id.diz behind, not even a partial one.
  EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"D.ZIP", "L.ZIP"}));
}

TEST_F(ZipTest, DamagedArchivesAreRefused) {
  MakeDosArchive();
  std::string good = Read("T.ZIP");
  std::string flipped = good;
  // Turns the "O" of "DOS" (0x4F) into "o" (0x6F). Sizes and offsets stay right, so only the
  // checksum can tell. The search needs the text to lie uncompressed in the archive.
  flipped[good.find("DOS description") + 1] ^= 0x20;
  // An end record without a comment is 22 bytes, so cutting 10 bytes leaves only its first 12.
  ExpectDamageHandled(KindNamed("ZIP"), "file_id.diz",
                      {{"cut short", good.substr(0, good.size() - 10)},
                       {"a data byte changed", flipped, true, false},
                       {"not an archive", "not a ZIP archive"}});
}

}  // namespace
}  // namespace kalvrex::kit::testing

namespace kalvrex::kit::testing {
namespace {

// The kit reads the central directory itself to check what unzip wrote: it
// must find it where unzip does.
TEST_F(ZipTest, TheCentralDirectoryIsFoundAsUnzipFindsIt) {
  Write("FILE_ID.DIZ", "described\r\n");
  ASSERT_EQ(Tool({"zip", "-q", "PLAIN.ZIP", "FILE_ID.DIZ"}).exit_code, 0);
  // -fz forces Zip64 records even for this small file, which gives the reader the longer form of
  // the directory's end.
  ASSERT_EQ(Tool({"zip", "-q", "-fz", "WIDE.ZIP", "FILE_ID.DIZ"}).exit_code, 0);
  ASSERT_EQ(::unlink(At("FILE_ID.DIZ").c_str()), 0);
  const std::string plain = Read("PLAIN.ZIP");
  // The end record is found behind an archive comment.
  std::string commented = plain;
  const std::string comment = "Uploaded to the BBS by its sysop\r\n";
  // With no comment yet, the last two bytes of the archive are the comment length, low byte first.
  // The text has 34 bytes, so setting the low byte is enough; more than 255 would need the high
  // byte too.
  commented[commented.size() - 2] = static_cast<char>(comment.size());
  commented += comment;
  Write("NOTE.ZIP", commented);
  for (const char* archive : {"PLAIN.ZIP", "WIDE.ZIP", "NOTE.ZIP"}) {
    SCOPED_TRACE(archive);
    // Shows first that unzip accepts the archive, so a failure after this belongs to pkunzip.
    ASSERT_EQ(Tool({"unzip", "-tq", archive}).exit_code, 0);
    RunResult run = Kit("pkunzip", {"-e", "-o", archive, "file_id.diz"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(Read("file_id.diz"), "described\r\n");
  }
  // The first loses the last byte of the end record. The second loses 40 bytes at the front and
  // the third bytes 30 to 59, so the directory lies 40 or 30 bytes before its recorded offset.
  const std::string cases[] = {plain.substr(0, plain.size() - 1), plain.substr(40),
                               plain.substr(0, 30) + plain.substr(60)};
  for (const std::string& damaged : cases) {
    Write("BAD.ZIP", damaged);
    EXPECT_NE(Kit("pkunzip", {"-e", "-o", "BAD.ZIP", "file_id.diz"}).exit_code, 0);
  }
}

}  // namespace
}  // namespace kalvrex::kit::testing
