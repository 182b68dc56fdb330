// Directory scans and saved-headers walks through the built-in interpreter
// and the real archiver kit; the archives are checked with readers that are
// not the kit's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

// Runs the program on received files with the archiver kit and checks exit codes, lists, leftover
// files and archive contents. A test builds its input in a side directory with Sh, puts files and
// headers where the configuration looks for them, then starts a scan or a saved-headers walk and
// inspects the result. Sh discards the command's output and returns the status of system(), so
// setup steps are asserted to give 0; otherwise a scan would be judged on input that was never
// made.
int Sh(const fs::path& dir, const std::string& command) {
  return system(("cd '" + dir.string() + "' && " + command + " >/dev/null 2>&1").c_str());
}

// The full path picks the kit's own program; arj and zip in the setup commands are called by bare
// name and come from the search path of the shell.
std::string Kit(const std::string& program) { return std::string(KALVREX_KIT_DIR) + "/" + program; }

// A files.bbs entry's start: the name in 11 columns, then one blank.
std::string ListedName(const std::string& name) {
  // "NEWS.RAR" has 8 characters and gets 3 blanks plus the separator, 12 columns in all. A name of
  // 11 or more gets the separator alone; the comparison also keeps the unsigned subtraction from
  // wrapping.
  return name + std::string(name.size() < 11 ? 11 - name.size() : 0, ' ') + " ";
}

// The subject serves as the description when the file brings none of its own.
std::string Header(const std::string& subject, const std::string& file) {
  return "Area:   R50.SOFT\r\nSubj:   " + subject + "\r\nFile:   " + file + "\r\n";
}

class KitScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in = t.Dir("IN");
    WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox ..\\IN\r\n");
  }
  // COMSPEC unset: the built-in interpreter, with the kit as its search list.
  RunResult Scan(const std::string& search = KALVREX_KIT_DIR) {
    // A test passes another search list to take the archivers away.
    return t.Run({"/h"}, {{"KALVREX_PATH", search}});
  }
  TestHome t;
  fs::path in;
};

TEST_F(KitScanTest, PlainFilesAndArchivesOfEveryKindEndDescribedListedAndPacked) {
  const fs::path make = t.Dir("make");
  WriteFile(make / "FILE_ID.DIZ", "Game of the year\r\n");
  WriteFile(make / "GAME.EXE", "MZ game");
  ASSERT_EQ(Sh(make, Kit("rar") + " a -o- -av- -c- -std GAME.RAR FILE_ID.DIZ GAME.EXE"), 0);
  // Overwritten only after GAME.RAR is made, so each archive carries its own text and a mix-up
  // would show in the list.
  WriteFile(make / "FILE_ID.DIZ", "Utilities\r\n");
  WriteFile(make / "UTIL.COM", "util");
  ASSERT_EQ(Sh(make, "arj a UTIL.ARJ FILE_ID.DIZ UTIL.COM"), 0);
  WriteFile(make / "DOC.TXT", "documentation");
  // DOCS.ZIP and PICS.LZH are made without a description, so theirs must come from the header's
  // subject.
  ASSERT_EQ(Sh(make, "zip -q DOCS.ZIP DOC.TXT"), 0);
  WriteFile(make / "PIC.BMP", "BM picture");
  ASSERT_EQ(Sh(make, Kit("lha") + " a PICS.LZH PIC.BMP"), 0);
  for (const char* archive : {"GAME.RAR", "UTIL.ARJ", "DOCS.ZIP", "PICS.LZH"}) {
    fs::copy_file(make / archive, in / archive);
  }
  WriteFile(in / "NEWS.TXT", "Weekly news\r\n");
  WriteFile(in / "NEWS.HDR", Header("Weekly news digest", "NEWS.TXT"));
  // This subject must not reach the list: GAME.RAR and UTIL.ARJ bring descriptions that take
  // precedence over it.
  WriteFile(in / "GAME.HDR", Header("from the header", "GAME.RAR"));
  WriteFile(in / "UTIL.HDR", Header("from the header", "UTIL.ARJ"));
  WriteFile(in / "DOCS.HDR", Header("Documentation", "DOCS.ZIP"));
  WriteFile(in / "PICS.HDR", Header("Pictures", "PICS.LZH"));

  const RunResult r = Scan();
  ASSERT_EQ(r.exit_code, 0) << r.console;

  EXPECT_FALSE(fs::exists(in / "NEWS.TXT")) << "packed, so deleted";
  for (const char* header : {"NEWS.HDR", "GAME.HDR", "UTIL.HDR", "DOCS.HDR", "PICS.HDR"}) {
    EXPECT_FALSE(fs::exists(in / header)) << header;
  }
  EXPECT_EQ(Members(in, "bsdtar -tf NEWS.RAR"),
            (std::set<std::string>{"NEWS.TXT", "file_id.diz", "NEWS.HDR"}));
  EXPECT_EQ(Output(in, "bsdtar -xOf NEWS.RAR NEWS.TXT"), "Weekly news\r\n");
  // The archive keeps its own FILE_ID.DIZ and gains only the header; no second file_id.diz is
  // added beside it.
  EXPECT_EQ(Members(in, "bsdtar -tf GAME.RAR"),
            (std::set<std::string>{"FILE_ID.DIZ", "GAME.EXE", "GAME.HDR"}));
  EXPECT_EQ(Members(in, "unzip -Z1 DOCS.ZIP"),
            (std::set<std::string>{"DOC.TXT", "file_id.diz", "DOCS.HDR"}));
  // The listing is in "Path = name" lines, and sed keeps just the names.
  EXPECT_EQ(Members(in, "7zz l -ba -slt UTIL.ARJ | sed -n 's/^Path = //p'"),
            (std::set<std::string>{"FILE_ID.DIZ", "UTIL.COM", "UTIL.HDR"}));
  EXPECT_EQ(Members(in, "7zz l -ba -slt PICS.LZH | sed -n 's/^Path = //p'"),
            (std::set<std::string>{"PIC.BMP", "file_id.diz", "PICS.HDR"}));

  const std::string bbs = Cp866ToUtf8ByIconv(ReadFile(in / "files.bbs"));
  for (const char* entry :
       {"NEWS.RAR    Weekly news digest\r\n", "GAME.RAR    Game of the year\r\n",
        "UTIL.ARJ    Utilities\r\n", "DOCS.ZIP    Documentation\r\n", "PICS.LZH    Pictures\r\n"}) {
    const auto at = bbs.find(entry);
    EXPECT_NE(at, std::string::npos) << entry << "\n" << bbs;
    // The second search starts one past the first hit, so a repeated entry is found. When the
    // first search fails, npos + 1 wraps to 0 and this check passes, leaving one failure to
    // report.
    EXPECT_EQ(bbs.find(entry, at + 1), std::string::npos) << "listed once: " << entry;
  }
}

TEST_F(KitScanTest, WithTheArchiverRemovedEveryPlainFileStays) {
  const fs::path empty = t.Dir("no-archivers");
  WriteFile(in / "NEWS.TXT", "Weekly news\r\n");
  WriteFile(in / "NEWS.HDR", Header("Weekly news", "NEWS.TXT"));
  // A name without an extension must be kept as well.
  WriteFile(in / "README", "read me");
  WriteFile(in / "README.HDR", Header("Read me", "README"));
  const RunResult r = Scan(empty.string());
  // The scan finds no archiver in the empty directory, and 7 reports that files were left
  // unpacked.
  ASSERT_EQ(r.exit_code, 7) << r.console;
  EXPECT_EQ(ReadFile(in / "NEWS.TXT"), "Weekly news\r\n");
  EXPECT_EQ(ReadFile(in / "README"), "read me");
  EXPECT_FALSE(fs::exists(in / "NEWS.rar"));
}

TEST_F(KitScanTest, OlderArchiveWithAnotherFileOfTheSameNameKeepsTheNewFile) {
  const fs::path make = t.Dir("make");
  WriteFile(make / "NEWS.TXT", "last week's news");
  // The older archive has the name that packing NEWS.TXT would use, and a member with the same
  // name but other bytes.
  ASSERT_EQ(Sh(make, Kit("rar") + " a -o- -av- -c- -std NEWS.rar NEWS.TXT"), 0);
  fs::copy_file(make / "NEWS.rar", in / "NEWS.rar");
  WriteFile(in / "NEWS.TXT", "this week's news");
  WriteFile(in / "NEWS.HDR", Header("Weekly news", "NEWS.TXT"));
  ASSERT_EQ(Scan().exit_code, 7);
  // Finding a NEWS.TXT in the archive is not enough to delete the received one, as the stored
  // bytes are last week's.
  EXPECT_EQ(ReadFile(in / "NEWS.TXT"), "this week's news") << "-o- kept the old member";
  EXPECT_EQ(Output(in, "bsdtar -xOf NEWS.rar NEWS.TXT"), "last week's news");
}

// No archiver can add to them: each is kept as it came, unlisted, its
// header there for the sysop, and the run owes 7.
TEST_F(KitScanTest, DamagedEmptyOrFalseArchivesAreKeptAsReceivedWithTheirHeaders) {
  const fs::path make = t.Dir("make");
  WriteFile(make / "DOC.TXT", std::string(4000, 'd'));
  ASSERT_EQ(Sh(make, "zip -q CUT.ZIP DOC.TXT"), 0);
  // A ZIP keeps its central directory at the end, so the first half alone has lost the end record
  // that readers look for.
  const std::string whole = ReadFile(make / "CUT.ZIP");
  const std::pair<std::string, std::string> received[] = {
      {"CUT.ZIP", whole.substr(0, whole.size() / 2)},
      {"EMPTY.RAR", ""},
      {"TEXT.ARJ", "this is no archive\r\n"},
      {"JUNK.LZH", std::string(300, '\x7f')},
      {"NOISE.HA", "HA\x01\x00garbage"},
  };
  for (const auto& [name, bytes] : received) {
    WriteFile(in / name, bytes);
    // The header takes the name up to the first dot: CUT.ZIP gets CUT.HDR.
    WriteFile(in / (name.substr(0, name.find('.')) + ".HDR"), Header("Received " + name, name));
  }
  const RunResult r = Scan();
  ASSERT_EQ(r.exit_code, 7) << r.console;
  const std::vector<std::string> log = LogLinesUtf8(t.home() / "kalvrex.log");
  for (const auto& [name, bytes] : received) {
    EXPECT_EQ(ReadFile(in / name), bytes) << name << " must stay as it came";
    EXPECT_TRUE(fs::exists(in / (name.substr(0, name.find('.')) + ".HDR"))) << name;
    // The count must be exactly 1, so a file that is reported twice fails as surely as one passed
    // over in silence.
    EXPECT_EQ(
        std::count(log.begin(), log.end(), "Файл " + name + " оставлен: архиватор вернул код 1."),
        1)
        << name;
  }
  EXPECT_FALSE(fs::exists(in / "files.bbs")) << "nothing listed";
}

// Archives the RAR archiver made in its own (RAR 5) format get the
// description and the header like every other kind.
TEST_F(KitScanTest, Rar5ArchivesGetTheDescriptionAndTheHeader) {
  const std::string fixtures = KALVREX_FIXTURES;
  fs::copy_file(fixtures + "/rar5_multiple_files.rar", in / "TESTS.RAR");
  fs::copy_file(fixtures + "/rar5_solid.rar", in / "SOLID.RAR");
  // copy_file carries the permissions over, so a read-only fixture would give an archive that
  // cannot be added to. The add option leaves the other bits alone.
  fs::permissions(in / "TESTS.RAR", fs::perms::owner_write, fs::perm_options::add);
  fs::permissions(in / "SOLID.RAR", fs::perms::owner_write, fs::perm_options::add);
  WriteFile(in / "TESTS.HDR", Header("Test files", "TESTS.RAR"));
  WriteFile(in / "SOLID.HDR", Header("Solid test files", "SOLID.RAR"));
  // Read before the scan, to show afterwards that adding members left the old data intact.
  const std::string old_member = Output(in, "bsdtar -xOf TESTS.RAR test3.bin");
  // Without this, a failed read before and after would give two empty strings that compare equal.
  ASSERT_FALSE(old_member.empty());

  const RunResult r = Scan();
  ASSERT_EQ(r.exit_code, 0) << r.console;

  EXPECT_EQ(Members(in, "bsdtar -tf TESTS.RAR"),
            (std::set<std::string>{"test1.bin", "test2.bin", "test3.bin", "test4.bin",
                                   "file_id.diz", "TESTS.HDR"}));
  // Four original members plus the description and the header make the six that lsar tests.
  EXPECT_NE(Output(in, "lsar -t TESTS.RAR").find("6 passed, 0 failed."), std::string::npos);
  EXPECT_EQ(Output(in, "bsdtar -xOf TESTS.RAR test3.bin"), old_member);
  EXPECT_EQ(Output(in, "unar -q -o - TESTS.RAR TESTS.HDR"), Header("Test files", "TESTS.RAR"));
  EXPECT_EQ(Output(in, "bsdtar -xOf SOLID.RAR SOLID.HDR"), Header("Solid test files", "SOLID.RAR"));
  EXPECT_EQ(Output(in, "unar -q -o - SOLID.RAR file_id.diz"),
            Output(in, "bsdtar -xOf SOLID.RAR file_id.diz"));
  const std::string bbs = Cp866ToUtf8ByIconv(ReadFile(in / "files.bbs"));
  for (const char* entry : {"TESTS.RAR   Test files\r\n", "SOLID.RAR   Solid test files\r\n"}) {
    EXPECT_NE(bbs.find(entry), std::string::npos) << entry << "\n" << bbs;
  }
  const std::string description = Output(in, "unar -q -o - TESTS.RAR file_id.diz");
  // Only the first line is fixed here; the next check has a second reader return the same whole
  // text.
  EXPECT_TRUE(description.starts_with("Test files\r\n")) << description;
  EXPECT_EQ(Output(in, "bsdtar -xOf TESTS.RAR file_id.diz"), description);
}

TEST(KitSavedTest, RecordsForThreeAreasEndPackedInTheirOwnDirectories) {
  TestHome t;
  const fs::path news = t.Dir("NEWS"), soft = t.Dir("SOFT"), main_box = t.Dir("IN");
  const fs::path auue = t.Dir("AUUE");
  // UseAUUEcfg is not switched off here, so the area directories come from autouue.cfg, found
  // through AUUEPath.
  WriteFile(t.home() / "kalvrex.cfg", "MainBox ..\\IN\r\nAUUEPath ..\\AUUE\r\n");
  WriteFile(auue / "autouue.cfg",
            "OutDir ..\\IN\r\nfilebox R50.NEWS ..\\NEWS\r\n"
            "filebox R50.SOFT ..\\SOFT\r\n");
  WriteFile(t.home() / "saved.txt",
            "Area:   R50.NEWS\r\nSubj:   Weekly news\r\nFile:   NEWS.TXT\r\n"
            "Area:   R50.SOFT\r\nSubj:   Handy tools\r\nFile:   TOOLS.TXT\r\n"
            "Area:   NOWHERE\r\nSubj:   Lost and found\r\nFile:   LOST.TXT\r\n");
  WriteFile(news / "NEWS.TXT", "news");
  WriteFile(soft / "TOOLS.TXT", "tools");
  WriteFile(main_box / "LOST.TXT", "lost");
  const RunResult r = t.Run({"saved.txt"}, {{"KALVREX_PATH", KALVREX_KIT_DIR}});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  const std::pair<fs::path, std::string> packed[] = {
      {news, "NEWS"}, {soft, "TOOLS"}, {main_box, "LOST"}};
  for (const auto& [dir, base] : packed) {
    EXPECT_FALSE(fs::exists(dir / (base + ".TXT"))) << base;
    // A saved record has no header file to pack, so each archive holds two members where a scan
    // would leave three.
    EXPECT_EQ(Members(dir, "bsdtar -tf " + base + ".RAR"),
              (std::set<std::string>{base + ".TXT", "file_id.diz"}))
        << base;
    EXPECT_NE(Cp866ToUtf8ByIconv(ReadFile(dir / "files.bbs")).find(ListedName(base + ".RAR")),
              std::string::npos)
        << base;
  }
  // The walk adds a line naming the area after the subject, and the packed description is in code
  // page 866 like the list.
  EXPECT_EQ(Cp866ToUtf8ByIconv(Output(soft, "bsdtar -xOf TOOLS.RAR file_id.diz")),
            "Handy tools\r\n Пришло из эхи: R50.SOFT\r\n");
}

// A files.bbs the sysop made read-only leaves the directory before the
// file is packed: nothing is erased or recorded, and the run ends with 5.
// Once it is writable again, the next run packs and lists the file once.
TEST_F(KitScanTest, AReadOnlyListIsWrittenOnceWhenMended) {
  WriteFile(in / "NEWS.TXT", "Weekly news\r\n");
  WriteFile(in / "NEWS.HDR", Header("Weekly news digest", "NEWS.TXT"));
  // An entry from earlier shows that the list is added to and not written afresh.
  WriteFile(in / "files.bbs", "OLD.RAR     older\r\n");
  fs::permissions(in / "files.bbs", fs::perms::owner_read | fs::perms::group_read);
  const RunResult left = Scan();
  // The run stops short of packing because the entry could not be listed; packing first would
  // delete NEWS.TXT with no record of where it went.
  EXPECT_EQ(left.exit_code, 5) << left.console;
  EXPECT_TRUE(fs::exists(in / "NEWS.TXT"));
  EXPECT_TRUE(fs::exists(in / "NEWS.HDR"));
  EXPECT_FALSE(fs::exists(in / "NEWS.RAR"));
  EXPECT_FALSE(fs::exists(in / "kalvrex.int"));
  fs::permissions(in / "files.bbs", fs::perms::owner_read | fs::perms::owner_write);
  // The first pass does the work left over; the second finds no header and must change nothing.
  for (int run = 0; run < 2; ++run) {
    const RunResult r = Scan();
    EXPECT_EQ(r.exit_code, 0) << r.console;
    const std::string bbs = Cp866ToUtf8ByIconv(ReadFile(in / "files.bbs"));
    // Matching at position 0 proves both that the old entry is still first and that the new one
    // follows it directly.
    EXPECT_EQ(bbs.rfind("OLD.RAR     older\r\nNEWS.RAR    Weekly news digest\r\n", 0), 0u) << bbs;
    // The inner find gives the first mention, and the outer one starts a character later to look
    // for a second.
    EXPECT_EQ(bbs.find("NEWS.RAR", bbs.find("NEWS.RAR") + 1), std::string::npos) << bbs;
    EXPECT_FALSE(fs::exists(in / "NEWS.HDR"));
    EXPECT_FALSE(fs::exists(in / "kalvrex.int"));
  }
  // Checked after both passes, so the second one has neither dropped nor added a member.
  EXPECT_EQ(Members(in, "bsdtar -tf NEWS.RAR"),
            (std::set<std::string>{"NEWS.TXT", "file_id.diz", "NEWS.HDR"}));
}

}  // namespace
}  // namespace kalvrex::e2e
