// The kit's rar adding to RAR 5 archives: archives the RAR archiver made,
// read back by lsar, unar and bsdtar, old members and new; the kinds it may
// not change left exactly as they came.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/base/checksum.h"
#include "kit/io/host_file.h"
#include "kit/rar/rar5_blocks.h"
#include "kit/rar/rar5_format.h"
#include "kit/rar/rar5_headers.h"
#include "kit/rar/rar5_writer.h"
#include "kit/rar/rar_format.h"
#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using namespace rar5;

// The closing Ctrl-Z, DOS's end-of-file mark, shows up a text-mode copy: a tool that stopped at it
// or dropped it would give 15 bytes instead of 16, and the comparisons below would fail.
const std::string kDescription = "A description\r\n\x1A";
const std::string kHeaderText = "From: someone\r\nSubj: news\r\n";
const std::string kCyrillicName = "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB.txt";  // Файл.txt

// What a reader unpacked: every file's bytes and every link's target.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> tree;
  // A reader that made no directory counts as having unpacked nothing; without this check the
  // iterator would throw on the missing path.
  if (!fs::exists(dir)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = fs::relative(entry.path(), dir).string();
    // Links are asked about first because is_regular_file follows them: a link to a file would
    // otherwise be recorded with the target's bytes and pass for a copy. Directories themselves
    // get no entry.
    if (entry.is_symlink()) {
      tree[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      tree[name] = ReadBytes(entry.path().string());
    }
  }
  return tree;
}

// The lines of `lsar -t` between the archive's name and the summary.
std::vector<std::string> TestLines(const std::string& out) {
  std::vector<std::string> lines;
  // Only text closed by a newline counts as a line; an unfinished last line is dropped.
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  // The first and last lines go, so output of three lines leaves one. The new vector is built in
  // full before it takes the place of the one it is copied from. With fewer than two lines there
  // is nothing to cut, and they come back as they are.
  if (lines.size() >= 2) lines = {lines.begin() + 1, lines.end() - 1};
  return lines;
}

class Rar5Test : public KitTest {
 protected:
  void WriteNewFiles() {
    Write("file_id.diz", kDescription);
    Write("T.HDR", kHeaderText);
    Write(kCyrillicName, "cyrillic\r\n");
  }

  // Each reader gives for the changed archive what it gave for the old one,
  // and the new members besides.
  void ExpectReadersKeepOldAndReadNew(const std::string& old, const std::string& changed) {
    // These names and contents repeat what WriteNewFiles puts on disk; change the two together.
    const std::map<std::string, std::string> added = {
        {"file_id.diz", kDescription}, {"T.HDR", kHeaderText}, {kCyrillicName, "cyrillic\r\n"}};
    RunResult old_test = Tool({"lsar", "-t", old});
    RunResult new_test = Tool({"lsar", "-t", changed});
    // The comparison is between ordered lists, so the new members are appended in the order the
    // adding command was given them: file_id.diz, T.HDR, then the Cyrillic name.
    std::vector<std::string> expected_lines = TestLines(old_test.out);
    for (const char* name : {"file_id.diz", "T.HDR"})
      expected_lines.push_back(name + std::string("... OK."));
    expected_lines.push_back(kCyrillicName + "... OK.");
    EXPECT_EQ(TestLines(new_test.out), expected_lines) << new_test.out;
    // The summary is checked only when lsar passed the old archive too, since a member it could
    // not test before would still keep the count from being all passes. With one old member the
    // line must read "4 passed, 0 failed."
    if (old_test.exit_code == 0) {
      EXPECT_THAT(new_test.out,
                  HasSubstr(std::to_string(expected_lines.size()) + " passed, 0 failed."));
    }
    struct Reader {
      const char* name;
      std::vector<std::string> argv;  // the archive and the directory follow
    };
    for (const Reader& reader :
         {Reader{"unar", {"unar", "-q", "-D", "-o"}}, Reader{"bsdtar", {"bsdtar", "-C"}}}) {
      SCOPED_TRACE(reader.name);
      std::map<std::string, std::string> trees[2];
      int exits[2] = {};
      for (int i = 0; i < 2; ++i) {
        const std::string& archive = i == 0 ? old : changed;
        // Each run unpacks into a directory of its own, such as unar-0 for the old archive and
        // unar-1 for the changed one. The mkdir below fails if one is left from an earlier call,
        // so the caller must clear them between fixtures.
        std::string out = std::string(reader.name) + "-" + std::to_string(i);
        ASSERT_EQ(::mkdir(At(out).c_str(), 0755), 0);
        std::vector<std::string> argv = reader.argv;
        // The order of words matters: unar's -o takes the directory that follows it, while
        // bsdtar's -C must have its directory before -xf names the archive.
        if (argv[0] == "unar") {
          argv.insert(argv.end(), {out, archive});
        } else {
          argv.insert(argv.end(), {out, "-xf", archive});
        }
        exits[i] = Tool(argv).exit_code;
        trees[i] = Tree(At(out));
      }
      // A reader that already failed on the old archive may fail again, but its two trees are
      // still compared, so whatever it did unpack must stay the same.
      if (exits[0] == 0) {
        EXPECT_EQ(exits[1], 0);
      }
      std::map<std::string, std::string> expected = trees[0];
      // insert leaves a key that is already there alone, so the bytes of an old member would win
      // over those of a new one with the same name.
      expected.insert(added.begin(), added.end());
      EXPECT_EQ(trees[1], expected);
    }
  }
};

// The adding command on what the RAR archiver wrote: the old bytes stay as
// they were up to the end header, and the three readers read everything.
TEST_F(Rar5Test, AddingCommandOnArchivesOfTheRarArchiverKeepsThemAndAddsReadably) {
  WriteNewFiles();
  const std::string end_header = Rar5ArchiveEnd();
  for (const char* fixture : {"rar5_stored.rar", "rar5_compressed.rar", "rar5_multiple_files.rar",
                              "rar5_solid.rar", "rar5_symlink.rar"}) {
    SCOPED_TRACE(fixture);
    CopyFixture(fixture, "OLD.RAR");
    CopyFixture(fixture, "T.RAR");
    RunResult run = Kit(
        "rar", {"a", "-o-", "-av-", "-c-", "-std", "T.RAR", "file_id.diz", "T.HDR", kCyrillicName});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string old = Read("OLD.RAR");
    // The next check cuts the end header off by its length alone, which is right only if the old
    // archive ends with exactly these bytes and nothing after them.
    ASSERT_TRUE(old.ends_with(end_header));
    EXPECT_TRUE(Read("T.RAR").starts_with(old.substr(0, old.size() - end_header.size())));
    ExpectReadersKeepOldAndReadNew("OLD.RAR", "T.RAR");
    // The readers' output directories must go before the next fixture, or making them again would
    // fail. The new files stay, as they are written only once, before the loop.
    for (const std::string& made : DirNames(dir())) {
      if (made != "OLD.RAR" && made != "T.RAR" && made != "file_id.diz" && made != "T.HDR" &&
          made != kCyrillicName) {
        fs::remove_all(At(made));
      }
    }
  }
}

// The fields of a new header as RAR 5 records them.
TEST_F(Rar5Test, NewHeadersCarryCrcSizeTimeAttributesAndUtf8Name) {
  CopyFixture("rar5_stored.rar", "T.RAR");
  Write(kCyrillicName, kDescription);
  // Without write permission the file should be recorded as read-only: 0x20 for archive plus 0x01
  // for read-only is 0x21, the 33 looked for in the listing.
  ASSERT_EQ(::chmod(At(kCyrillicName).c_str(), 0444), 0);
  ASSERT_EQ(Kit("rar", {"a", "-o-", "T.RAR", kCyrillicName}).exit_code, 0);
  std::vector<Rar5File> files = ReadRar5Files(OpenForReading(At("T.RAR")));
  // The fixture brings one member, so the added one is files[1].
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].name, kCyrillicName);
  EXPECT_TRUE(files[1].has_crc);
  EXPECT_EQ(files[1].crc, Crc32(0, kDescription));
  EXPECT_EQ(files[1].size, kDescription.size());
  std::string listing = Tool({"lsar", "-L", "T.RAR"}).out;
  EXPECT_THAT(listing, HasSubstr("RAR5Attributes:                 33"));  // archive, read-only
  EXPECT_THAT(listing, HasSubstr("RAR5OSName:                     Windows"));
  EXPECT_THAT(listing, HasSubstr("Compression type:               None"));
  struct stat st {};
  ASSERT_EQ(::stat(At(kCyrillicName).c_str(), &st), 0);
  char when[32];
  // The expected time is formatted in UTC, to the second; whatever the listing prints after the
  // seconds is not compared.
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::gmtime(&st.st_mtime));
  EXPECT_THAT(listing, HasSubstr(std::string("Last modified:                  ") + when));
}

// The first run names only a file the archive already holds in lower case, so the archive must
// stay the same byte for byte. The second mixes that name with a new one: the old member is passed
// over and the other still added.
TEST_F(Rar5Test, KeepSwitchLeavesAMemberOfTheSameNameInAnyCase) {
  CopyFixture("rar5_stored.rar", "T.RAR");
  Write("HELLOWORLD.TXT", "mine\r\n");
  Write("file_id.diz", kDescription);
  ASSERT_EQ(Kit("rar", {"a", "-o-", "T.RAR", "HELLOWORLD.TXT"}).exit_code, 0);
  EXPECT_EQ(Read("T.RAR"), ReadBytes(Fixture("rar5_stored.rar")));
  ASSERT_EQ(Kit("rar", {"a", "-o-", "T.RAR", "HELLOWORLD.TXT", "file_id.diz"}).exit_code, 0);
  EXPECT_EQ(Tool({"bsdtar", "-tf", "T.RAR"}).out, "helloworld.txt\nfile_id.diz\n");
  EXPECT_EQ(Tool({"bsdtar", "-xOf", "T.RAR", "helloworld.txt"}).out,
            "hello libarchive test suite!\n");
}

// The old test2.bin is matched without regard to case and leaves its place in the middle; the
// replacement goes to the end under the name as typed. Four members before, four after.
TEST_F(Rar5Test, WithoutKeepSwitchTheMemberIsReplaced) {
  CopyFixture("rar5_multiple_files.rar", "T.RAR");
  Write("TEST2.BIN", "new bytes");
  ASSERT_EQ(Kit("rar", {"a", "-o+", "T.RAR", "TEST2.BIN"}).exit_code, 0);
  EXPECT_EQ(Tool({"bsdtar", "-tf", "T.RAR"}).out, "test1.bin\ntest3.bin\ntest4.bin\nTEST2.BIN\n");
  EXPECT_EQ(Tool({"bsdtar", "-xOf", "T.RAR", "TEST2.BIN"}).out, "new bytes");
  EXPECT_THAT(Tool({"lsar", "-t", "T.RAR"}).out, HasSubstr("4 passed, 0 failed."));
}

// The archive flags of rar5_stored.rar's main header changed, its CRC made right.
std::string WithMainFlags(std::string archive, std::uint8_t flags) {
  // The marker fills bytes 0 to 7 and the CRC bytes 8 to 11, so the 11 bytes the CRC covers are 12
  // to 22. The flags are a single byte at 16, so a value must stay below 0x80 to be a whole vint.
  // They have to be set before the CRC is computed.
  const std::size_t header = 12, size = 11, flags_at = 16;  // after marker and CRC
  archive[flags_at] = static_cast<char>(flags);
  std::string crc;
  PutLe32(crc, Crc32(0, std::string_view(archive).substr(header, size)));
  return archive.replace(8, 4, crc);
}

TEST_F(Rar5Test, ArchivesItMayNotChangeAreLeftAsTheyCame) {
  Write("file_id.diz", kDescription);
  // This file matters to the solid case, the one run with -o+, where adding it would mean taking a
  // member out of a solid archive.
  Write("test.bin", "would replace a solid member");
  const std::string stored = ReadBytes(Fixture("rar5_stored.rar"));
  std::string encryption;  // version 0, no check value, 2^15 rounds, a salt
  // The type comes first, then the header's own flags as a zero, then the fields named above. The
  // 15 is an exponent, 2^15 being 32768 rounds.
  PutVint(encryption, kEncryptionHeader);
  PutVint(encryption, 0);
  PutVint(encryption, 0);
  PutVint(encryption, 0);
  PutVint(encryption, 15);
  encryption += std::string(16, '\x5A');
  std::string bad_crc = stored;
  // The main header ends at byte 22 and the file header's CRC takes 23 to 26, so byte 28 is among
  // those the CRC covers and the stored value no longer matches.
  bad_crc[0x1C] ^= 0x01;  // inside the file header
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"locked", WithMainFlags(stored, 0x10), {"-o-"}, "a locked archive"},
      {"volume", WithMainFlags(stored, 0x01), {"-o-"}, "a multi-volume archive"},
      {"headers encrypted",
       std::string(rar::kMarker5) + SealRar5Header(encryption) + std::string(64, '\x33'),
       {"-o-"},
       "its headers are encrypted"},
      {"solid, a member replaced", ReadBytes(Fixture("rar5_solid.rar")), {"-o+"}, "solid"},
      {"header CRC wrong", bad_crc, {"-o-"}, "damaged"},
      {"cut in the data", stored.substr(0, 80), {"-o-"}, "damaged"},
      {"cut in a header", stored.substr(0, 20), {"-o-"}, "damaged"},
  };
  // T.RAR is written afresh for each case. The cut at 20 bytes falls inside the main header, which
  // runs to byte 22.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("T.RAR", c.bytes);
    std::vector<std::string> args = {"a"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"T.RAR", "file_id.diz", "test.bin"});
    RunResult run = Kit("rar", args);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    // Both checks are needed: the archive keeps its bytes, and no half-made temporary file is left
    // beside it.
    EXPECT_EQ(Read("T.RAR"), c.bytes);
    EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"T.RAR", "file_id.diz", "test.bin"}));
  }
}

// A service block: the archive's comment, its quick-open cache, its
// recovery record, or a member's own stream.
std::string ServiceBlock(std::string_view name, std::string_view data) {
  // The fields follow the order of a RAR 5 file header. The data size appears twice, as packed and
  // as unpacked size, because the data is stored uncompressed. The data goes after the sealed
  // header, so the header's CRC does not cover it.
  std::string fields;
  PutVint(fields, kServiceHeader);
  PutVint(fields, kHasData);
  PutVint(fields, data.size());
  PutVint(fields, 0);
  PutVint(fields, data.size());
  PutVint(fields, 0);
  PutVint(fields, 0);
  PutVint(fields, kHostWindows);
  PutVint(fields, name.size());
  fields += name;
  return SealRar5Header(fields) + std::string(data);
}

// An archive as a RAR archiver with quick open and a recovery record
// writes it: the locator in the main header points at both.
void MakeArchiveWithLocator(const std::string& dir, const std::string& comment) {
  std::string locator;
  PutVint(locator, kLocatorRecord);
  PutVint(locator, 3);    // both offsets follow
  PutVint(locator, 200);  // quick open
  PutVint(locator, 300);  // recovery record
  std::string extra;
  // An extra record starts with its own size, which counts the bytes after the size field; that is
  // why the locator is built first and measured.
  PutVint(extra, locator.size());
  extra += locator;
  FileHandle out(::open((dir + "/T.RAR").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), "T.RAR");
  WriteAll(out, std::string(rar::kMarker5) + Rar5MainHeader(kHasExtra, kRecoveryRecord, extra) +
                    comment);
  for (const char* name : {"OLD.TXT", "REPLACED.TXT"}) {
    WriteBytes(dir + "/member.tmp", std::string("old ") + name);
    // The size must match the bytes just written: "old " is 4 and OLD.TXT is 7, so 11 for the
    // first member and 16 for the second.
    SourceFile source{.name = name,
                      .file = OpenForReading(dir + "/member.tmp"),
                      .size = 4 + std::string_view(name).size(),
                      .mtime = 1700000000,
                      .mode = 0644};
    AppendRar5Member(out, source);
  }
  // STM has to come straight after REPLACED.TXT, the last member, because a stream belongs to the
  // file before it. QO and RR belong to the whole archive.
  WriteAll(out, ServiceBlock("STM", "a stream of REPLACED.TXT") +
                    ServiceBlock("QO", "cached headers") + ServiceBlock("RR", "recovery") +
                    Rar5ArchiveEnd());
  ::unlink((dir + "/member.tmp").c_str());
}

TEST_F(Rar5Test, StaleQuickOpenAndRecoveryGoTheCommentStays) {
  const std::string comment = ServiceBlock("CMT", "the archive's comment");
  MakeArchiveWithLocator(dir(), comment);
  Write("REPLACED.TXT", "new text");
  ASSERT_EQ(Kit("rar", {"a", "-o+", "T.RAR", "REPLACED.TXT"}).exit_code, 0);
  std::string changed = Read("T.RAR");
  // The whole comment block is looked for, header, CRC and data, so it must have been copied
  // without a change.
  EXPECT_THAT(changed, HasSubstr(comment));
  Rar5Archive archive = ReadRar5Blocks(OpenForReading(At("T.RAR")));
  // With the QO and RR blocks gone, a locator offset or a recovery flag left in the main header
  // would send readers to data that is no longer there.
  EXPECT_FALSE(archive.locator_points);
  EXPECT_EQ(archive.main_flags & kRecoveryRecord, 0u);
  std::vector<std::string> names;
  for (const Rar5Block& block : archive.blocks) names.push_back(block.name);
  // One ordered list shows it all: STM went with the member it belonged to, QO and RR are gone,
  // and the new REPLACED.TXT stands last.
  EXPECT_EQ(names, (std::vector<std::string>{"CMT", "OLD.TXT", "REPLACED.TXT"}));
  EXPECT_THAT(Tool({"lsar", "-t", "T.RAR"}).out, HasSubstr("2 passed, 0 failed."));
  EXPECT_EQ(Tool({"bsdtar", "-xOf", "T.RAR", "OLD.TXT"}).out, "old OLD.TXT");
  EXPECT_EQ(Tool({"bsdtar", "-xOf", "T.RAR", "REPLACED.TXT"}).out, "new text");
}

}  // namespace
}  // namespace kalvrex::kit::testing
