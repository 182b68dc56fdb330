// A saved-headers file through a recording COMSPEC: each record routed to
// its echo area's directory, described, listed, and its commands recorded.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

// Walks saved-headers files with a recorder in place of the command interpreter and checks both
// the commands issued and the files left behind. SetUp makes the area directories and the
// configuration, Run starts the program with the recorder, and Recorded reads back one line for
// each command, so it is called after Run. The recorder carries out "copy" but, given no KIT_DIR,
// reports success for an archiver command without running it. That is why the tests with a valid
// record expect a failing exit code and find the received files still in place.
class SavedRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"IN", "NEWS", "SOFT"}) t.Dir(d);
    WriteFile(t.home() / "kalvrex.cfg",
              "UseAUUEcfg NO\r\nMainBox ..\\IN\r\nfilebox R50.NEWS ..\\NEWS\r\n"
              "filebox R50.SOFT ..\\SOFT\r\n");
  }
  // The recorder appends, so a second call in the same test would add its commands after those of
  // the first.
  RunResult Run(const std::vector<std::string>& args) {
    return t.Run(args, {{"COMSPEC", RECORDING_COMSPEC},
                        {"RECORD_FILE", (t.root() / "record.txt").string()}});
  }
  std::vector<std::string> Recorded() const {
    std::vector<std::string> lines;
    const std::string text = ReadFile(t.root() / "record.txt");
    // Takes only lines closed by a newline, which the recorder writes after each command: "a\nb\n"
    // gives "a" and "b", and an empty text gives no lines.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  TestHome t;
};

// The configuration has no filebox for NOWHERE, so the third record falls back to MainBox, the IN
// directory.
const char kThreeAreas[] =
    "Area:   R50.NEWS\r\nSubj:   Weekly news\r\nFile:   NEWS.TXT\r\n"
    "Area:   R50.SOFT\r\nSubj:   Handy tools\r\nFile:   TOOLS.ZIP\r\n"
    "Area:   NOWHERE\r\nSubj:   Lost and found\r\nFile:   LOST.TXT\r\n";

TEST_F(SavedRecordingTest, EachRecordGoesToItsAreaOrToMainBox) {
  WriteFile(t.home() / "saved.txt", kThreeAreas);
  WriteFile(t.root() / "NEWS" / "NEWS.TXT", "news\r\n");
  WriteFile(t.root() / "SOFT" / "TOOLS.ZIP", "zip bytes");
  WriteFile(t.root() / "IN" / "LOST.TXT", "lost\r\n");
  const RunResult r = Run({"saved.txt"});
  ASSERT_EQ(r.exit_code, 7) << r.console;

  const std::string home = t.home().string() + "/";
  // The comparison covers order and blanks. Each record first gets its description copied into its
  // area, then its archiver commands; the ZIP is first asked for a description of its own. The run
  // of blanks after file_id.diz is where a directory scan names the header, which a saved record
  // does not have.
  EXPECT_EQ(Recorded(), (std::vector<std::string>{
                            "/c copy " + home + "file_id.diz ..\\NEWS\\file_id.diz >nul",
                            " /c rar a -o- -av- -c- -std NEWS.rar NEWS.TXT file_id.diz   ",
                            "/c copy " + home + "file_id.diz ..\\SOFT\\file_id.diz >nul",
                            " /c pkunzip -e -o TOOLS.ZIP file_id.diz >nul",
                            " /c pkzip -a TOOLS.ZIP file_id.diz   >nul",
                            "/c copy " + home + "file_id.diz ..\\IN\\file_id.diz >nul",
                            " /c rar a -o- -av- -c- -std LOST.rar LOST.TXT file_id.diz   ",
                        }));
  // The entry was written, then cut back: no archive holds NEWS.TXT.
  EXPECT_TRUE(fs::exists(t.root() / "NEWS" / "files.bbs"));
  // The existence check before this sets an emptied list apart from one that was never written.
  EXPECT_EQ(ReadFile(t.root() / "NEWS" / "files.bbs"), "");
  // Unlike NEWS.TXT, TOOLS.ZIP is itself the archive and is still there, so its entry stays. The
  // list is in code page 866 and is converted before it meets the UTF-8 literal.
  EXPECT_EQ(Cp866ToUtf8ByIconv(ReadFile(t.root() / "SOFT" / "files.bbs")),
            "TOOLS.ZIP   Handy tools\r\n"
            "              Пришло из эхи: R50.SOFT\r\n");  // 13 blanks, then the diz line's own
  EXPECT_EQ(Cp866ToUtf8ByIconv(ReadFile(t.root() / "SOFT" / "file_id.diz")),
            "Handy tools\r\n Пришло из эхи: R50.SOFT\r\n");
  EXPECT_TRUE(fs::exists(t.root() / "IN" / "files.bbs"));
  EXPECT_EQ(ReadFile(t.home() / "file_id.diz"), "");
  // No archive was made, so every received file is still there.
  EXPECT_TRUE(fs::exists(t.root() / "NEWS" / "NEWS.TXT"));
  EXPECT_TRUE(fs::exists(t.root() / "IN" / "LOST.TXT"));
  EXPECT_EQ(ReadFile(t.home() / "saved.txt"), kThreeAreas) << "the saved file is never changed";
  const auto log = LogLinesUtf8(t.home() / "kalvrex.log");
  EXPECT_NE(std::find(log.begin(), log.end(), "Переход в каталог эхи: \"NOWHERE\" - ..\\IN\\"),
            log.end());
}

TEST_F(SavedRecordingTest, NameThenFScansFirstThenWalksTheFile) {
  WriteFile(t.home() / "saved.txt", "Area:   R50.NEWS\r\nSubj:   Saved\r\nFile:   STORED.TXT\r\n");
  WriteFile(t.root() / "IN" / "SCAN.HDR", "Subj:   Scanned\r\nFile:   SCAN.TXT\r\n");
  WriteFile(t.root() / "IN" / "SCAN.TXT", "scanned");
  WriteFile(t.root() / "NEWS" / "STORED.TXT", "saved");
  ASSERT_EQ(Run({"saved.txt", "/f"}).exit_code, 7) << "the recorder packs nothing";
  const auto recorded = Recorded();
  // One command comes from the scan and two from the saved record. The size is asserted because
  // the lines below index into the list.
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0], " /c rar a -o- -av- -c- -std SCAN.rar SCAN.TXT file_id.diz SCAN.HDR ");
  // rfind with position 0 is a starts-with test; the rest of the command holds the scratch path,
  // which differs between runs.
  EXPECT_EQ(recorded[1].rfind("/c copy ", 0), 0u);
  EXPECT_EQ(recorded[2], " /c rar a -o- -av- -c- -std STORED.rar STORED.TXT file_id.diz   ");
}

TEST_F(SavedRecordingTest, FileWithoutRecordsEndsWithFive) {
  WriteFile(t.home() / "saved.txt", "just some text\r\n");
  const RunResult r = Run({"saved.txt"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_NE(r.console.find("ERROR : файл saved.txt не содержит записаных hdr файлов"),
            std::string::npos);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(SavedRecordingTest, RefusedRecordIsNeitherRoutedNorRunAndTheWalkGoesOn) {
  WriteFile(t.home() / "saved.txt",
            "Area:   R50.NEWS\r\nSubj:   bad\r\nFile:   ../../etc/x\r\n"
            "Area:   R50.NEWS\r\nSubj:   good\r\nFile:   GOOD.TXT\r\n");
  WriteFile(t.root() / "NEWS" / "GOOD.TXT", "good");
  const RunResult r = Run({"saved.txt"});
  // The refused record decides the exit code, even though the good record after it is still
  // handled.
  ASSERT_EQ(r.exit_code, 6) << r.console;
  EXPECT_NE(r.console.find("ERROR : Недопустимое имя файла : ../../etc/x"), std::string::npos);
  const auto recorded = Recorded();
  // Both commands, the copy and the packing, belong to GOOD.TXT; the refused record adds none.
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[1], " /c rar a -o- -av- -c- -std GOOD.rar GOOD.TXT file_id.diz   ");
}

TEST_F(SavedRecordingTest, GarbageWithNulBytesAndCrOnlyLinesDoesNoHarm) {
  std::string garbage;
  // 7919 is odd, so i * 7919 modulo 256 passes through all 256 byte values in every 256 steps,
  // NUL, CR and LF among them. The sequence starts 0, 239, 222.
  for (int i = 0; i < 20000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  garbage += "\rArea:   R50.SOFT\rSubj:   cr only\rFile:   CR.TXT\r";
  WriteFile(t.home() / "saved.txt", garbage);
  WriteFile(t.root() / "SOFT" / "CR.TXT", "keep me");
  const RunResult r = Run({"saved.txt"});
  // Whether the CR-only record is recognised is left open; the received file must survive either
  // way.
  EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 5) << r.exit_code << r.console;
  EXPECT_EQ(ReadFile(t.root() / "SOFT" / "CR.TXT"), "keep me");
}

TEST_F(SavedRecordingTest, ManyRecordsWithoutArchiversLoseNothing) {
  // No interpreter at all: every record is routed; the few files that have
  // arrived are described and listed, nothing is packed, and so nothing may
  // be deleted and no entry stays.
  std::string saved;
  // areas and dirs are both indexed by i % 3, so their entries must stay in the same order.
  const char* areas[] = {"R50.NEWS", "R50.SOFT", "NOWHERE"};
  const fs::path dirs[] = {t.root() / "NEWS", t.root() / "SOFT", t.root() / "IN"};
  for (int i = 0; i < 3000; ++i) {
    // Starting at 100000 keeps the names equally long and distinct, from F100000.TXT to
    // F102999.TXT.
    const std::string name = "F" + std::to_string(100000 + i) + ".TXT";
    saved += std::string("Area:   ") + areas[i % 3] + "\r\nSubj:   file " + std::to_string(i) +
             "\r\nFile:   " + name + "\r\n" + std::string(150, 'z') + "\r\n";
    // Only 30 of the 3000 files arrive. As 100 % 3 is 1, they rotate through the directories: 0
    // goes to NEWS, 100 to SOFT, 200 to IN, ten files to each.
    if (i % 100 == 0) WriteFile(dirs[i % 3] / name, "received");
  }
  WriteFile(t.home() / "saved.txt", saved);
  const RunResult r = t.Run({"saved.txt"}, {{"COMSPEC", ""}});
  ASSERT_EQ(r.exit_code, 7) << r.console;
  for (int i = 0; i < 3000; i += 100) {
    const std::string name = "F" + std::to_string(100000 + i) + ".TXT";
    EXPECT_EQ(ReadFile(dirs[i % 3] / name), "received") << name;
  }
  const std::string bbs = ReadFile(t.root() / "SOFT" / "files.bbs");
  EXPECT_EQ(bbs, "") << "every entry cut back";
}

}  // namespace
}  // namespace kalvrex::e2e
