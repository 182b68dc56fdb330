// The kit's ha under the extraction and adding commands of HA. No host tool reads HA, so archives
// are checked against the format's own layout, byte for byte, and hand-made archives stand in for
// those of the real HA.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/base/byte_order.h"
#include "kit/base/checksum.h"
#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

using ::testing::HasSubstr;

constexpr std::uint32_t kTime = 1700000000;

// One member as HA writes it: version 2 in the high nibble, the method in
// the low; sizes, CRC-32 and Unix time; path and name; MS-DOS attributes.
std::string HaEntry(unsigned method, std::string_view path, std::string_view name,
                    std::string_view data) {
  std::string entry;
  PutByte(entry, 0x20 | method);
  PutLe32(entry, static_cast<std::uint32_t>(data.size()));
  PutLe32(entry, static_cast<std::uint32_t>(data.size()));
  PutLe32(entry, Crc32(0, data));
  PutLe32(entry, kTime);
  entry += std::string(path) + '\0' + std::string(name) + '\0';
  entry += std::string("\x02\x01\x20", 3);
  return entry + std::string(data);
}

std::string HaArchive(std::size_t count, const std::vector<std::string>& entries) {
  std::string archive = "HA";
  PutLe16(archive, static_cast<unsigned>(count));
  for (const std::string& entry : entries) archive += entry;
  return archive;
}

class HaTest : public KitTest {
 protected:
  void WriteDated(std::string_view name, std::string_view bytes) {
    Write(name, bytes);
    utimbuf times{kTime, kTime};
    ASSERT_EQ(::utime(At(name).c_str(), &times), 0);
  }
};

TEST_F(HaTest, AddingCommandWritesTheFormatsLayout) {
  WriteDated("FILE_ID.DIZ", "Line\r\n\x1A");
  WriteDated("T.HDR", "hdr");
  RunResult run = Kit("ha", {"a", "T.HA", "FILE_ID.DIZ", "T.HDR"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Read("T.HA"), HaArchive(2, {HaEntry(0, "", "FILE_ID.DIZ", "Line\r\n\x1A"),
                                        HaEntry(0, "", "T.HDR", "hdr")}));
}

TEST_F(HaTest, ExtractionCommandTakesAStoredMemberOutInAnyCase) {
  Write("T.HA", HaArchive(2, {HaEntry(0, "SUB\xFF", "FILE_ID.DIZ", "under a path"),
                              HaEntry(0, "", "FILE_ID.DIZ", "top level\r\n")}));
  RunResult run = Kit("ha", {"e", "T.HA", "file_id.diz"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Read("file_id.diz"), "top level\r\n");
}

TEST_F(HaTest, DeletedMembersAreSkipped) {
  std::string deleted = HaEntry(0, "", "FILE_ID.DIZ", "deleted");
  deleted[0] = '\xFF';
  Write("T.HA", HaArchive(1, {deleted, HaEntry(0, "", "file_id.diz", "live")}));
  ASSERT_EQ(Kit("ha", {"e", "T.HA", "FILE_ID.DIZ"}).exit_code, 0);
  EXPECT_EQ(Read("FILE_ID.DIZ"), "live");
}

TEST_F(HaTest, CompressedMembersGiveAClearError) {
  for (unsigned method : {1u, 2u}) {
    Write("T.HA", HaArchive(1, {HaEntry(method, "", "FILE_ID.DIZ", "packed bytes")}));
    RunResult run = Kit("ha", {"e", "T.HA", "file_id.diz"});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.err, HasSubstr(method == 1 ? "ASC" : "HSC"));
    EXPECT_THAT(run.err, HasSubstr("KALVREX_PATH"));
    EXPECT_EQ(DirNames(dir()), std::vector<std::string>{"T.HA"});
  }
}

TEST_F(HaTest, AddingKeepsOtherMembersAndReplacesSameNames) {
  Write("T.HA", HaArchive(2, {HaEntry(0, "", "readme.txt", "keep me"),
                              HaEntry(0, "", "FILE_ID.DIZ", "old")}));
  WriteDated("file_id.diz", "new");
  ASSERT_EQ(Kit("ha", {"a", "T.HA", "file_id.diz"}).exit_code, 0);
  EXPECT_EQ(Read("T.HA"), HaArchive(2, {HaEntry(0, "", "readme.txt", "keep me"),
                                        HaEntry(0, "", "file_id.diz", "new")}));
}

// Taking out reads up to the damage, as HA does; adding refuses, so that
// nothing of a damaged archive is lost by rewriting it.
TEST_F(HaTest, DamagedArchivesAreRefused) {
  std::string good = HaArchive(1, {HaEntry(0, "", "FILE_ID.DIZ", "some description")});
  std::string flipped = good;
  flipped.back() ^= 0x55;
  ExpectDamageHandled(
      KindNamed("HA"), "FILE_ID.DIZ",
      {{"cut short", good.substr(0, good.size() - 3)},
       {"a data byte changed", flipped, true, false},
       {"count too high", HaArchive(3, {HaEntry(0, "", "FILE_ID.DIZ", "x")}), false, true},
       {"not an archive", "HX not an HA archive"}});
}

TEST_F(HaTest, NamesThatAreNotAsciiAreStoredInCodePage866) {
  const std::string name = "\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B.TXT";  // ФАЙЛ.TXT
  WriteDated(name, "one");
  ASSERT_EQ(Kit("ha", {"a", "T.HA", name}).exit_code, 0);
  WriteDated(name, "two");
  ASSERT_EQ(Kit("ha", {"a", "T.HA", name}).exit_code, 0);
  EXPECT_EQ(Read("T.HA"), HaArchive(1, {HaEntry(0, "", "\x94\x80\x89\x8B.TXT", "two")}));
  ASSERT_EQ(::unlink(At(name).c_str()), 0);
  ASSERT_EQ(Kit("ha", {"e", "T.HA", name}).exit_code, 0);
  EXPECT_EQ(Read(name), "two");
}

}  // namespace
}  // namespace kalvrex::kit::testing
