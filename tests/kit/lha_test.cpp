// The kit's lha under the LZH extraction and adding commands: LZH archives of every header level
// and method read by the kit, and the archives it writes read by lhasa, lsar and 7zz.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/base/byte_order.h"
#include "kit/base/checksum.h"
#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

using ::testing::HasSubstr;

class LhaTest : public KitTest {
 protected:
  std::string LhasaMember(const std::string& archive, const std::string& member) {
    return Tool({"lhasa", "pq", archive, member}).out;
  }
};

const char* const kLzhFixtures[] = {"lha_header0.lzh", "lha_header1.lzh", "lha_header2.lzh",
                                    "lha_header3.lzh", "lha_lh0.lzh",     "lha_lh6.lzh",
                                    "lha_lh7.lzh",     "lha_withjunk.lzh"};

TEST_F(LhaTest, ExtractionCommandTakesMembersOutOfEveryLevelAndMethod) {
  for (const char* fixture : kLzhFixtures) {
    SCOPED_TRACE(fixture);
    CopyFixture(fixture, "IN.LZH");
    for (const char* member : {"file1", "FILE2"}) {
      RunResult run = Kit("lha", {"e", "/m", "IN.LZH", member});
      ASSERT_EQ(run.exit_code, 0) << run.err;
      std::string stored = member[0] == 'f' ? "file1" : "file2";
      EXPECT_EQ(Read(member), Tool({"bsdtar", "-xOf", "IN.LZH", stored}).out);
      std::remove(At(member).c_str());
    }
  }
}

// A member in the oldest level-0 form, with no CRC, that lhasa cannot read.
TEST_F(LhaTest, ReadsLevelZeroWithoutCrc) {
  CopyFixture("lha_symlink_missing_target.lzh", "IN.LZH");
  ASSERT_EQ(Kit("lha", {"e", "/m", "IN.LZH", "second"}).exit_code, 0);
  EXPECT_EQ(Read("second"), "hello world");
  RunResult link = Kit("lha", {"e", "/m", "IN.LZH", "bad_symlink"});
  EXPECT_NE(link.exit_code, 0);
  EXPECT_THAT(link.err, HasSubstr("a link"));
}

// Turns the lh5 members of a level-2 archive into lh4, which libarchive
// cannot decode: for small files the two streams are the same.
std::string AsLh4(std::string archive) {
  for (std::size_t at = 0; at < archive.size() && archive[at] != '\0';) {
    std::size_t size = Le16(archive, at);
    if (archive.compare(at + 2, 5, "-lh5-") == 0) {
      archive[at + 5] = '4';
      SetLe16(archive, at + 27, 0);  // the common extension's CRC, first after the base
      SetLe16(archive, at + 27, Crc16(0, std::string_view(archive).substr(at, size)));
    }
    at += size + Le32(archive, at + 7);
  }
  return archive;
}

TEST_F(LhaTest, OlderMethodsGoThroughLhasa) {
  Write("IN.LZH", AsLh4(ReadBytes(Fixture("lha_header2.lzh"))));
  ASSERT_THAT(Tool({"lhasa", "v", "IN.LZH"}).out, HasSubstr("-lh4-"));
  RunResult run = Kit("lha", {"e", "/m", "IN.LZH", "file1"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Read("file1"), Tool({"bsdtar", "-xOf", Fixture("lha_header2.lzh"), "file1"}).out);
}

TEST_F(LhaTest, AddingCommandMakesWhatTheReadersRead) {
  Write("FILE_ID.DIZ", "Line\r\n\x1A");
  Write("TOOLS.HDR", std::string(70000, 'h'));
  RunResult run = Kit("lha", {"a", "TOOLS.LZH", "FILE_ID.DIZ", "TOOLS.HDR"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  RunResult test = Tool({"lhasa", "t", "TOOLS.LZH"});
  EXPECT_EQ(test.exit_code, 0) << test.out;
  EXPECT_EQ(LhasaMember("TOOLS.LZH", "file_id.diz"), Read("FILE_ID.DIZ"));
  EXPECT_EQ(Tool({"lsar", "-t", "TOOLS.LZH"}).exit_code, 0);
  EXPECT_EQ(Tool({"7zz", "t", "TOOLS.LZH"}).exit_code, 0);
  EXPECT_EQ(Tool({"7zz", "e", "-so", "TOOLS.LZH", "TOOLS.HDR"}).out, Read("TOOLS.HDR"));
}

TEST_F(LhaTest, AddingKeepsOtherMembersAndReplacesSameNames) {
  CopyFixture("lha_lh6.lzh", "T.LZH");
  Write("FILE1", "replaced");
  Write("file_id.diz", "desc");
  ASSERT_EQ(Kit("lha", {"a", "T.LZH", "file_id.diz", "FILE1"}).exit_code, 0);
  RunResult test = Tool({"lhasa", "t", "T.LZH"});
  EXPECT_EQ(test.exit_code, 0) << test.out;
  std::string list = Tool({"bsdtar", "-tf", "T.LZH"}).out;
  EXPECT_EQ(list, "dir/\ndir2/\ndir2/symlink1\ndir2/symlink2\nfile2\nfile_id.diz\nFILE1\n");
  EXPECT_EQ(Tool({"bsdtar", "-xOf", "T.LZH", "file2"}).out,
            Tool({"bsdtar", "-xOf", Fixture("lha_lh6.lzh"), "file2"}).out);
  EXPECT_EQ(Tool({"bsdtar", "-xOf", "T.LZH", "FILE1"}).out, "replaced");
}

TEST_F(LhaTest, DamagedArchivesAreRefused) {
  std::string good = ReadBytes(Fixture("lha_lh0.lzh"));
  std::string flipped = good;
  flipped[good.size() - 20] ^= 0x55;  // in the data of the last member
  ExpectDamageHandled(KindNamed("LZH"), "file2",
                      {{"cut short", good.substr(0, good.size() - 30)},
                       {"a data byte changed", flipped, true, false},
                       {"not an archive", std::string("\0\0not an LZH archive", 21)}});
}

// DOS keeps such names in code page 866; the kit reads its own back.
TEST_F(LhaTest, NamesThatAreNotAsciiAreReplacedAndFound) {
  const std::string name = "\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B.TXT";  // ФАЙЛ.TXT
  Write(name, "one");
  ASSERT_EQ(Kit("lha", {"a", "T.LZH", name}).exit_code, 0);
  Write(name, "two");
  ASSERT_EQ(Kit("lha", {"a", "T.LZH", name}).exit_code, 0);
  EXPECT_EQ(Tool({"lhasa", "l", "T.LZH"}).out.find("2 files"), std::string::npos);
  ASSERT_EQ(::unlink(At(name).c_str()), 0);
  ASSERT_EQ(Kit("lha", {"e", "/m", "T.LZH", name}).exit_code, 0);
  EXPECT_EQ(Read(name), "two");
}

}  // namespace
}  // namespace kalvrex::kit::testing
