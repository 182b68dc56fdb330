// Directory scans through a recording COMSPEC: the exact command texts the
// program hands to the interpreter, and what it does when no archiver ran.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

// Each test lays files in `in`, starts the program through Scan and then reads back what reached
// the interpreter through Recorded. MainBox is given relative to the home, so `in` has to stay a
// sibling of the home directory.
class ScanRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in = t.Dir("in");
    WriteFile(t.home() / "kalvrex.cfg",
              "UseAUUEcfg NO\r\nCounter YES\r\nMainBox ..\\in\r\n" + extra_cfg);
  }
  RunResult Scan() {
    return t.Run({"/h"}, {{"COMSPEC", RECORDING_COMSPEC},
                          {"RECORD_FILE", (t.root() / "record.txt").string()}});
  }
  std::vector<std::string> Recorded() const {
    std::vector<std::string> lines;
    std::string text = ReadFile(t.root() / "record.txt");
    // The search sits in the loop condition, so `end` is set before the body cuts the line. With
    // "a\nb\n" the pairs are 0,1 and 2,3, and the search from 4 ends the loop. Text after the last
    // newline is not returned.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  TestHome t;
  fs::path in;
  std::string extra_cfg;
};

TEST_F(ScanRecordingTest, PlainFileRunsTheNewArchiveRowAndIsKeptWhenNoArchiveCame) {
  WriteFile(in / "NEWS.HDR", "Area:   R50.NEWS\r\nSubj:   Weekly news\r\nFile:   NEWS.TXT\r\n");
  WriteFile(in / "NEWS.TXT", "news\r\n");
  const RunResult r = Scan();
  ASSERT_EQ(r.exit_code, 7) << r.console;
  // The recorder only notes the command, so NEWS.rar never appears; that absence leads to exit
  // code 7 and to both files staying.
  EXPECT_EQ(Recorded(),
            (std::vector<std::string>{
                " /c rar a -o- -av- -c- -std NEWS.rar NEWS.TXT file_id.diz NEWS.HDR "}));
  EXPECT_TRUE(fs::exists(in / "NEWS.TXT")) << "no archive was made: the file must stay";
  EXPECT_TRUE(fs::exists(in / "NEWS.HDR")) << "a later run retries it";
  // The description is built from the header alone: the Subj text comes first, then a line with
  // the Area tag. It is on disk in CP866, hence the conversion before comparing.
  EXPECT_EQ(Cp866ToUtf8ByIconv(ReadFile(in / "file_id.diz")),
            "Weekly news\r\n  Пришло из эхи: R50.NEWS\r\n");
  EXPECT_FALSE(fs::exists(in / "files.bbs")) << "no entry for an archive that is not there";
  const auto log = LogLinesUtf8(t.home() / "kalvrex.log");
  EXPECT_NE(
      std::find(log.begin(), log.end(), "Файл NEWS.TXT оставлен: архив NEWS.RAR его не содержит."),
      log.end());
}

TEST_F(ScanRecordingTest, ArchiveRunsItsExtractionCommandThenItsAddingCommand) {
  WriteFile(in / "PACK.HDR", "Subj:   Tools\r\nFile:   PACK.ZIP\r\n");
  WriteFile(in / "PACK.ZIP", "not really a zip");
  ASSERT_EQ(Scan().exit_code, 0);
  // The comparison is ordered: the archive's own file_id.diz is taken out before anything is
  // added. PACK.ZIP was there before the scan, so a recorder that packs nothing still gives exit
  // code 0 here.
  EXPECT_EQ(Recorded(), (std::vector<std::string>{
                            " /c pkunzip -e -o PACK.ZIP file_id.diz >nul",
                            " /c pkzip -a PACK.ZIP file_id.diz PACK.HDR >nul",
                        }));
  EXPECT_TRUE(fs::exists(in / "PACK.ZIP"));
}

TEST_F(ScanRecordingTest, RefusedNameRunsNothingAndTheHeaderStays) {
  // The name starts with a hyphen and holds a space and a wildcard, which on an archiver's command
  // line could read as a switch and a file mask.
  WriteFile(in / "EVIL.HDR", "Subj:   x\r\nFile:   -rf *.TXT\r\n");
  const RunResult r = Scan();
  ASSERT_EQ(r.exit_code, 6) << r.console;
  EXPECT_TRUE(Recorded().empty());
  EXPECT_TRUE(fs::exists(in / "EVIL.HDR"));
  EXPECT_FALSE(fs::exists(in / "files.bbs"));
  EXPECT_NE(r.console.find("ERROR : Недопустимое имя файла : -rf *.TXT"), std::string::npos);
}

TEST_F(ScanRecordingTest, HeaderWithoutFileLineEndsTheRunWithSix) {
  WriteFile(in / "BAD.HDR", "Subj:   only a subject\r\n");
  const RunResult r = Scan();
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_NE(r.console.find("ERROR : файл BAD.HDR имеет неправельный формат"), std::string::npos);
}

TEST_F(ScanRecordingTest, DirectoryNamedLikeAHeaderEndsTheRunWithFive) {
  // The name matches a header's but cannot be read as a file; the code differs from the 6 of a
  // malformed header.
  fs::create_directory(in / "TRAP.HDR");
  EXPECT_EQ(Scan().exit_code, 5);
}

TEST_F(ScanRecordingTest, ReadOnlyHeaderIsReportedKeptAndTheScanGoesOn) {
  // The owner-write bit is the DOS read-only attribute, for root as well.
  WriteFile(in / "LOCKED.HDR", "Subj:   locked\r\nFile:   LOCKED.ZIP\r\n");
  fs::permissions(in / "LOCKED.HDR", fs::perms(0444));
  WriteFile(in / "OTHER.HDR", "Subj:   other\r\nFile:   OTHER.ZIP\r\n");
  WriteFile(in / "LOCKED.ZIP", "PK");
  WriteFile(in / "OTHER.ZIP", "PK");
  const RunResult r = Scan();
  ASSERT_EQ(r.exit_code, 0) << r.console;
  EXPECT_TRUE(fs::exists(in / "LOCKED.HDR"));
  EXPECT_FALSE(fs::exists(in / "OTHER.HDR"));
  EXPECT_NE(r.console.find("ERROR : нет доступа к файлу : LOCKED.HDR"), std::string::npos);
  // Two headers with two commands each make 4, so the locked header had its archive handled too
  // and only its deletion was refused.
  EXPECT_EQ(Recorded().size(), 4u) << "both headers were processed: extraction and adding";
}

TEST_F(ScanRecordingTest, EmptyComspecRunsNothingAndKeepsEveryFile) {
  WriteFile(in / "NEWS.HDR", "Subj:   Weekly news\r\nFile:   NEWS.TXT\r\n");
  WriteFile(in / "NEWS.TXT", "news\r\n");
  // Run is called directly because Scan would set the recording interpreter. With no recorder
  // there is no record to read, so the missing NEWS.rar and the kept NEWS.TXT are the evidence.
  const RunResult r = t.Run({"/h"}, {{"COMSPEC", ""}});
  ASSERT_EQ(r.exit_code, 7) << r.console;
  EXPECT_TRUE(fs::exists(in / "NEWS.TXT"));
  EXPECT_FALSE(fs::exists(in / "NEWS.rar"));
}

}  // namespace
}  // namespace kalvrex::e2e
