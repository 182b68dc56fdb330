// The kit's rar under the commands that start it (extraction, the new
// archive of a plain file, adding), read back by the independent readers, and on RAR archives made
// by other programs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/io/host_file.h"
#include "kit/rar/rar_blocks.h"
#include "kit/rar/rar_format.h"
#include "kit/rar/rar_writer.h"
#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

using ::testing::HasSubstr;

// Text with DOS line ends and a Ctrl-Z, and bytes of every value.
std::string SampleBytes(char seed) {
  std::string bytes = "Line one\r\nLine two\r\n\x1A";
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 7 + seed));
  return bytes;
}

class RarTest : public KitTest {
 protected:
  // The three files of a new archive with its description and header.
  void WriteNewsFiles() {
    Write("NEWS.TXT", SampleBytes(1));
    Write("file_id.diz", "A description\r\n");
    Write("NEWS.HDR", "From: someone\r\nSubj: news\r\n");
  }

  void ExpectReadersAgree(const std::string& archive, const std::vector<std::string>& members) {
    RunResult lsar = Tool({"lsar", "-t", archive});
    EXPECT_EQ(lsar.exit_code, 0) << lsar.out << lsar.err;
    for (const std::string& member : members) EXPECT_THAT(lsar.out, HasSubstr(member + "... OK."));
    ASSERT_EQ(Tool({"unar", "-q", "-D", "-o", "unar", archive}).exit_code, 0);
    ASSERT_EQ(::mkdir(At("bsdtar").c_str(), 0755), 0);
    ASSERT_EQ(Tool({"bsdtar", "-xf", archive, "-C", "bsdtar"}).exit_code, 0);
    for (const std::string& member : members) {
      EXPECT_EQ(Read("unar/" + member), Read(member)) << member;
      EXPECT_EQ(Read("bsdtar/" + member), Read(member)) << member;
    }
  }

  // bsdtar's view of a member: its bytes, or nothing when it cannot read it.
  std::optional<std::string> BsdtarMember(const std::string& archive, const std::string& member) {
    RunResult result = Tool({"bsdtar", "-xOf", archive, member});
    if (result.exit_code != 0) return std::nullopt;
    return result.out;
  }

  // unar's view of a member, the same way.
  std::optional<std::string> UnarMember(const std::string& archive, const std::string& member) {
    RunResult result = Tool({"unar", "-q", "-D", "-o", "unar-view", archive, member});
    std::optional<std::string> bytes;
    if (result.exit_code == 0) bytes = Read("unar-view/" + member);
    std::filesystem::remove_all(At("unar-view"));
    return bytes;
  }
};

TEST_F(RarTest, NewArchiveCommandMakesWhatIndependentReadersReadBack) {
  WriteNewsFiles();
  RunResult run = Kit("rar", {"a", "-o-", "-av-", "-c-", "-std", "NEWS.rar", "NEWS.TXT",
                              "file_id.diz", "NEWS.HDR"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ExpectReadersAgree("NEWS.rar", {"NEWS.TXT", "file_id.diz", "NEWS.HDR"});
  // The files stay where they were.
  EXPECT_EQ(Read("NEWS.TXT"), SampleBytes(1));
}

TEST_F(RarTest, HeadersCarryDosTimeAndAttributes) {
  Write("READ.ME", "read only\r\n");
  ASSERT_EQ(::chmod(At("READ.ME").c_str(), 0444), 0);
  ASSERT_EQ(Kit("rar", {"a", "-o-", "T.rar", "READ.ME"}).exit_code, 0);
  RunResult listing = Tool({"lsar", "-L", "T.rar"});
  EXPECT_THAT(listing.out, HasSubstr("(0x21)"));  // archive and read-only
  EXPECT_THAT(listing.out, HasSubstr("MS-DOS"));
  EXPECT_THAT(listing.out, HasSubstr("RARCompressionMethod:           48"));
  struct stat st {};
  ASSERT_EQ(::stat(At("READ.ME").c_str(), &st), 0);
  // bsdtar shows the DOS time back in local time, to the minute here.
  char minute[32];
  std::strftime(minute, sizeof minute, "%H:%M", std::localtime(&st.st_mtime));
  EXPECT_THAT(Tool({"bsdtar", "-tvf", "T.rar"}).out, HasSubstr(minute));
}

TEST_F(RarTest, HeaderOnlyCommandPacksTheFileAlone) {
  Write("README", "plain\r\n");
  // The header-only new-archive command with a blank header: the words are the archive and the
  // file.
  ASSERT_EQ(Kit("rar", {"a", "-o-", "-av-", "-c-", "-std", "README.rar", "README"}).exit_code, 0);
  RunResult list = Tool({"bsdtar", "-tf", "README.rar"});
  EXPECT_EQ(list.out, "README\n");
}

TEST_F(RarTest, KeepSwitchLeavesMembersThatExist) {
  Write("NEWS.TXT", "old text\r\n");
  ASSERT_EQ(Kit("rar", {"a", "-o-", "NEWS.rar", "NEWS.TXT"}).exit_code, 0);
  Write("NEWS.TXT", "new text\r\n");
  Write("file_id.diz", "desc\r\n");
  RunResult run =
      Kit("rar", {"a", "-o-", "-av-", "-c-", "-std", "news.RAR", "news.txt", "FILE_ID.DIZ"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(BsdtarMember("NEWS.rar", "NEWS.TXT"), "old text\r\n");
  EXPECT_EQ(BsdtarMember("NEWS.rar", "file_id.diz"), "desc\r\n");
  EXPECT_FALSE(Exists(At("news.RAR")));  // the existing archive, found case-blind
}

TEST_F(RarTest, WithoutKeepSwitchMembersAreReplaced) {
  Write("NEWS.TXT", "old text\r\n");
  ASSERT_EQ(Kit("rar", {"a", "NEWS.rar", "NEWS.TXT"}).exit_code, 0);
  Write("NEWS.TXT", "new text\r\n");
  ASSERT_EQ(Kit("rar", {"a", "-o+", "NEWS.rar", "NEWS.TXT"}).exit_code, 0);
  EXPECT_EQ(Tool({"bsdtar", "-tf", "NEWS.rar"}).out, "NEWS.TXT\n");
  EXPECT_EQ(BsdtarMember("NEWS.rar", "NEWS.TXT"), "new text\r\n");
}

// The adding command on archives made by real RAR programs: every old member still
// reads as before, and the new ones follow.
TEST_F(RarTest, AddingCommandKeepsWhatOtherRarProgramsWrote) {
  for (const char* fixture : {"rar.rar", "rar_windows.rar", "rar_compress_normal.rar",
                              "rar_unicode.rar", "rar_noeof.rar"}) {
    SCOPED_TRACE(fixture);
    CopyFixture(fixture, "OLD.RAR");
    CopyFixture(fixture, "T.RAR");
    Write("file_id.diz", "desc\r\n");
    Write("T.HDR", "hdr\r\n");
    RunResult run =
        Kit("rar", {"a", "-o-", "-av-", "-c-", "-std", "T.RAR", "file_id.diz", "T.HDR"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string old_list = Tool({"bsdtar", "-tf", "OLD.RAR"}).out;
    EXPECT_EQ(Tool({"bsdtar", "-tf", "T.RAR"}).out, old_list + "file_id.diz\nT.HDR\n");
    EXPECT_EQ(Tool({"lsar", "-t", "T.RAR"}).exit_code, 0);
    std::string first = old_list.substr(0, old_list.find('\n'));
    EXPECT_EQ(BsdtarMember("T.RAR", first), BsdtarMember("OLD.RAR", first));
  }
}

// The OEM name for DOS readers, the Unicode one for the others.
TEST_F(RarTest, NamesThatAreNotAsciiReadBackEverywhere) {
  const std::string name =
      "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB \xE2\x84\x96"
      "1.txt";  // Файл №1.txt
  Write(name, "cyrillic");
  ASSERT_EQ(Kit("rar", {"a", "T.RAR", name}).exit_code, 0);
  ExpectReadersAgree("T.RAR", {name});
  EXPECT_EQ(Tool({"bsdtar", "-tf", "T.RAR"}).out, name + "\n");
}

TEST_F(RarTest, KeepSwitchMatchesNamesThatAreNotAscii) {
  const std::string name = "abcdefghijklmnopqrs\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.txt";
  CopyFixture("rar_unicode.rar", "T.RAR");
  Write(name, "mine");
  ASSERT_EQ(Kit("rar", {"a", "-o-", "T.RAR", name}).exit_code, 0);
  EXPECT_EQ(Read("T.RAR"), ReadBytes(Fixture("rar_unicode.rar")));
}

TEST_F(RarTest, ArchivesItCannotAddToAreLeftAlone) {
  Write("file_id.diz", "desc\r\n");
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"not RAR", "just some text\r\n", "not a RAR archive"},
      {"cut short", ReadBytes(Fixture("rar_compress_normal.rar")).substr(0, 5000), "damaged"},
      {"RAR 1.x", "RE~^ an old archive", "RAR 1.x"},
  };
  for (const Case& c : cases) {
    Write("T.RAR", c.bytes);
    RunResult run = Kit("rar", {"a", "-o-", "-av-", "-c-", "-std", "T.RAR", "file_id.diz"});
    EXPECT_NE(run.exit_code, 0) << c.name;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.name;
    EXPECT_EQ(Read("T.RAR"), c.bytes) << c.name;
    EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"T.RAR", "file_id.diz"})) << c.name;
  }
}

// The extraction command on every fixture member: the kit gives what libarchive's own
// bsdtar gives, else what unar gives, and fails and writes nothing where neither reads it.
TEST_F(RarTest, ExtractionAgreesWithBsdtarOnRealArchives) {
  const std::pair<const char*, const char*> members[] = {
      {"rar.rar", "test.txt"},
      {"rar3_lowdist_reset.rar", "lowdist-reset.bin"},
      {"rar4_encrypted.rar", "a.txt"},
      {"rar5_compressed.rar", "test.bin"},
      {"rar5_multiple_files.rar", "test3.bin"},
      {"rar5_solid.rar", "test4.bin"},
      {"rar5_stored.rar", "helloworld.txt"},
      {"rar5_symlink.rar", "file.txt"},
      {"rar5_truncated_huff.rar", "test.bin"},
      {"rar_compress_best.rar", "LibarchiveAddingTest.html"},
      {"rar_compress_normal.rar", "LibarchiveAddingTest.html"},
      {"rar_invalid1.rar", "test"},
      {"rar_noeof.rar", "test.txt"},
      {"rar_unicode.rar", "abcdefghijklmnopqrs\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.txt"},
      {"rar_windows.rar", "test.txt"},
  };
  for (const auto& [fixture, member] : members) {
    SCOPED_TRACE(std::string(fixture) + " " + member);
    CopyFixture(fixture, "IN.RAR");
    RunResult run = Kit("rar", {"x", "-o+", "-c-", "-std", "-av-", "IN.RAR", member});
    std::optional<std::string> expected = BsdtarMember("IN.RAR", member);
    if (!expected) expected = UnarMember("IN.RAR", member);
    if (expected) {
      ASSERT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(Read(member), *expected);
    } else {
      EXPECT_NE(run.exit_code, 0);
      EXPECT_FALSE(run.err.empty());
      EXPECT_EQ(DirNames(dir()), std::vector<std::string>{"IN.RAR"});
    }
    std::remove(At(member).c_str());
  }
}

TEST_F(RarTest, ExtractionCommandFindsTheMemberInAnyCaseAndWritesTheAskedName) {
  Write("FILE_ID.DIZ", "DOS description\r\n");
  ASSERT_EQ(Kit("rar", {"a", "T.RAR", "FILE_ID.DIZ"}).exit_code, 0);
  ASSERT_EQ(::unlink(At("FILE_ID.DIZ").c_str()), 0);
  RunResult run = Kit("rar", {"x", "-o+", "-c-", "-std", "-av-", "T.RAR", "file_id.diz"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Read("file_id.diz"), "DOS description\r\n");
  EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"T.RAR", "file_id.diz"}));
}

// On DOS FILE_ID.DIZ and file_id.diz are one file: it is overwritten.
TEST_F(RarTest, ExtractionOverwritesAnExistingFileOfTheNameInAnyCase) {
  Write("FILE_ID.DIZ", "new\r\n");
  ASSERT_EQ(Kit("rar", {"a", "T.RAR", "FILE_ID.DIZ"}).exit_code, 0);
  Write("FILE_ID.DIZ", "old\r\n");
  ASSERT_EQ(Kit("rar", {"x", "-o+", "-c-", "-std", "-av-", "T.RAR", "file_id.diz"}).exit_code, 0);
  EXPECT_EQ(Read("FILE_ID.DIZ"), "new\r\n");
  EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"FILE_ID.DIZ", "T.RAR"}));
  RunResult kept = Kit("rar", {"x", "-o-", "T.RAR", "file_id.diz"});
  EXPECT_NE(kept.exit_code, 0);
  EXPECT_THAT(kept.out, HasSubstr("not overwritten"));
}

// An archive holding the given members (names may hold paths), made with
// the kit's writer directly.
void MakeRar(const std::string& dir, const std::string& archive,
             const std::vector<std::pair<std::string, std::string>>& members) {
  FileHandle out(::open((dir + "/" + archive).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                 archive);
  WriteAll(out, RarArchiveStart());
  for (const auto& [name, bytes] : members) {
    WriteBytes(dir + "/member.tmp", bytes);
    SourceFile source{.name = name,
                      .file = OpenForReading(dir + "/member.tmp"),
                      .size = bytes.size(),
                      .mtime = 1700000000,
                      .mode = 0644};
    AppendRarMember(out, source);
  }
  WriteAll(out, RarArchiveEnd());
  ::unlink((dir + "/member.tmp").c_str());
}

TEST_F(RarTest, OnlyTheTopLevelCountsFirstMatchWins) {
  MakeRar(
      dir(), "T.RAR",
      {{"SUB\\FILE_ID.DIZ", "under a path"}, {"File_Id.Diz", "first"}, {"FILE_ID.DIZ", "second"}});
  ASSERT_EQ(Kit("rar", {"x", "-o+", "T.RAR", "file_id.diz"}).exit_code, 0);
  EXPECT_EQ(Read("file_id.diz"), "first");
  MakeRar(dir(), "P.RAR", {{"SUB\\FILE_ID.DIZ", "under a path"}, {"../file_id.diz", "out"}});
  RunResult run = Kit("rar", {"x", "-o+", "P.RAR", "file_id.diz"});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_THAT(run.out, HasSubstr("holds no file_id.diz"));
}

// Rewrites the first file header as RAR 2.0 compression would mark it.
void MarkFirstMemberOldCompressed(const std::string& path) {
  FileHandle file = OpenForReading(path);
  RarArchive archive = ReadRarBlocks(file);
  const RarBlock& block = archive.blocks.at(0);
  std::string header = ReadAt(file, block.offset, block.header_size);
  header[24] = 20;    // version needed: 2.0
  header[25] = 0x33;  // method: normal
  SealRarHeader(header);
  FileHandle out(::open(path.c_str(), O_WRONLY), path);
  WriteAllAt(out, block.offset, header);
}

TEST_F(RarTest, OldCompressionGivesAClearError) {
  Write("FILE_ID.DIZ", "desc\r\n");
  ASSERT_EQ(Kit("rar", {"a", "T.RAR", "FILE_ID.DIZ"}).exit_code, 0);
  ASSERT_EQ(::unlink(At("FILE_ID.DIZ").c_str()), 0);
  MarkFirstMemberOldCompressed(At("T.RAR"));
  // Without unar on PATH the kit says what a sysop can do; with it, unar
  // fails on bytes that are not really compressed.
  for (const std::string& path : {std::string("/nonexistent"), std::string(getenv("PATH"))}) {
    SCOPED_TRACE(path);
    RunResult run =
        Kit("rar", {"x", "-o+", "-c-", "-std", "-av-", "T.RAR", "file_id.diz"}, {.path = path});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.err, HasSubstr("RAR 2.0 method"));
    if (path == "/nonexistent") {
      EXPECT_THAT(run.err, HasSubstr("KALVREX_PATH"));
    }
    EXPECT_EQ(DirNames(dir()), std::vector<std::string>{"T.RAR"});
  }
}

// libarchive 3.6 does not check the CRC of stored members; the kit does.
TEST_F(RarTest, DamagedArchivesWriteNothing) {
  Write("FILE_ID.DIZ", SampleBytes(3));
  ASSERT_EQ(Kit("rar", {"a", "GOOD.RAR", "FILE_ID.DIZ"}).exit_code, 0);
  ASSERT_EQ(::unlink(At("FILE_ID.DIZ").c_str()), 0);
  std::string good = Read("GOOD.RAR");
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x55;
  std::string rar5 = ReadBytes(Fixture("rar5_stored.rar"));
  rar5[rar5.find("hello lib")] ^= 0x20;
  struct Case {
    const char* name;
    std::string bytes;
    const char* member;
  } cases[] = {
      {"cut in the data", good.substr(0, good.size() / 2), "file_id.diz"},
      {"a data byte changed", flipped, "file_id.diz"},
      {"cut in the header", good.substr(0, 30), "file_id.diz"},
      {"RAR 5 data byte changed", rar5, "helloworld.txt"},
  };
  for (const Case& c : cases) {
    Write("T.RAR", c.bytes);
    RunResult run = Kit("rar", {"x", "-o+", "T.RAR", c.member});
    EXPECT_NE(run.exit_code, 0) << c.name;
    EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"GOOD.RAR", "T.RAR"})) << c.name;
  }
}

// Stands in for unar: writes `what` where unar would put lowdist-reset.bin,
// and leaves a mark that it ran.
void WriteFakeUnar(const std::string& path, const std::string& what, const std::string& mark) {
  WriteBytes(path, "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n" +
                       what + "\n: > '" + mark + "'\n");
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

// libarchive 3.6 cannot decode this member; unar can.
TEST_F(RarTest, UnarIsOnlyTriedFromPathAndWhatItWritesIsChecked) {
  CopyFixture("rar3_lowdist_reset.rar", "IN.RAR");
  ASSERT_EQ(::mkdir(At("bin").c_str(), 0755), 0);
  // A fake unar in the current directory is never found: empty and relative
  // entries of PATH are skipped.
  WriteFakeUnar(At("unar"), "printf x > \"$out/lowdist-reset.bin\"", At("RAN"));
  RunResult run = Kit("rar", {"x", "-o+", "IN.RAR", "lowdist-reset.bin"}, {.path = ":.:bin"});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_FALSE(run.err.empty());
  EXPECT_FALSE(Exists(At("RAN")));
  struct Case {
    const char* name;
    std::string script;
  } cases[] = {
      {"wrong bytes", "printf 'not the member' > \"$out/lowdist-reset.bin\""},
      {"a link", "/bin/ln -s /etc/passwd \"$out/lowdist-reset.bin\""},
      {"nothing", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFakeUnar(At("bin/unar"), c.script, At("RAN"));
    run = Kit("rar", {"x", "-o+", "IN.RAR", "lowdist-reset.bin"}, {.path = At("bin")});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_TRUE(Exists(At("RAN")));
    EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"IN.RAR", "RAN", "bin", "unar"}));
    ::unlink(At("RAN").c_str());
  }
  run = Kit("rar", {"x", "-o+", "IN.RAR", "lowdist-reset.bin"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Read("lowdist-reset.bin"), UnarMember("IN.RAR", "lowdist-reset.bin"));
}

}  // namespace
}  // namespace kalvrex::kit::testing
