#include "header/saved_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "archive/command_table.h"
#include "header_test_env.h"
#include "keyfile/keyword_file.h"
#include "platform/dos_error.h"
#include "text/exit_codes.h"

namespace kalvrex {
namespace {

using fakes::ExitCodeOf;
using testing_header::HeaderTest;
using testing_header::InColor;
using testing_header::Lines;
using testing_header::Red;

class SavedHeadersTest : public HeaderTest {
 protected:
  void SetUp() override {
    HeaderTest::SetUp();
    host.env.Set("KALVREX_DRIVE_D", "/d");
    for (const char* dir : {"/d/R50", "/d/OTHER", "/d/MAIN", "/auue"}) host.files.AddDir(dir);
    Settings.MainBox = "D:\\MAIN\\";
    UseKeywordFile("/home/kalvrex.cfg", "NO", "d:\\r50");
  }

  void UseKeywordFile(const std::string& path, const char* use_auue, const std::string& r50_dir) {
    host.files.AddFile(path, "filebox R50.FILES " + r50_dir + "\r\nfilebox OTHER d:\\other\r\n");
    Settings.UseAUUEcfg = use_auue;
    Settings.AUUEPath = "/auue/";
    host.files.ChangeDir(path.substr(0, path.rfind('/')));
    BoxCount = CfgCountKey("filebox", path.substr(path.rfind('/') + 1));
    host.files.ChangeDir("/home");
  }

  // The exit code the walk stopped with or owes at its end; -1 for none.
  int Walk(const std::string& saved) {
    host.files.AddFile("/home/SAVED.TXT", saved);
    int owed = 0;
    const int stopped = ExitCodeOf([&] { owed = ProcessSavedHeaders("SAVED.TXT", Settings.From); });
    if (stopped != -1) return stopped;
    return owed != 0 ? owed : -1;
  }

  // The commands other than the copies of the description into the areas.
  Lines Archivers() const {
    Lines commands;
    for (const auto& args : host.commands.Arguments()) {
      if (!args.starts_with("/c copy ")) commands.push_back(args);
    }
    return commands;
  }
  Lines CopiedTo() const {
    Lines dirs;
    for (const auto& args : host.commands.Arguments()) {
      if (args.starts_with("/c copy /home/file_id.diz ")) dirs.push_back(args.substr(26));
    }
    return dirs;
  }
  std::string AreaLine(const std::string& tag) const { return Cat(" ", Settings.From, " ", tag); }
  std::string Packed(const std::string& file) const {
    return NewArchiveCommand(file, kAddWithDescription, " ");
  }
};

TEST_F(SavedHeadersTest, RecordIsRoutedDescribedListedThenPacked) {
  host.files.AddFile("/d/R50/NEWS.TXT", "bytes");
  bool listed_before_packing = false;
  std::string packed_in;
  host.commands.effect = [&](std::string_view, std::string_view arguments) {
    if (arguments == Packed("NEWS.TXT")) {
      listed_before_packing = host.files.Exists("files.bbs");
      packed_in = host.files.CurrentDir();
    }
    PlayNewArchive(arguments);
    return platform::ChildOutcome{};
  };
  EXPECT_EQ(Walk("Area:   R50.FILES\r\nSubj:   Weekly news\r\nFile:   NEWS.TXT\r\n"), -1);
  EXPECT_EQ(host.commands.Arguments(),
            (Lines{"/c copy /home/file_id.diz D:\\R50\\file_id.diz >nul", Packed("NEWS.TXT")}));
  EXPECT_TRUE(host.files.Exists("/home/file_id.diz"));
  EXPECT_EQ(host.files.Contents("/home/file_id.diz"), "");
  EXPECT_EQ(host.files.Contents("/d/R50/file_id.diz"),
            "Weekly news\r\n" + AreaLine("R50.FILES") + "\r\n");
  EXPECT_EQ(packed_in, "/d/R50");
  EXPECT_TRUE(listed_before_packing);
  EXPECT_TRUE(host.files.Contents("/d/R50/files.bbs").starts_with("NEWS.RAR    Weekly news\r\n"));
  EXPECT_EQ(host.files.CurrentDir(), "/home");
}

// The entry written before packing is taken back when the adding command
// fails: files.bbs as it was, the archive untouched, no intent record, 7.
TEST_F(SavedHeadersTest, AnArchiveTheArchiverFailsOnHasItsEntryTakenBack) {
  const std::string older = "OLD.ZIP     older\r\n";
  host.files.AddFile("/d/R50/files.bbs", older);
  host.files.AddFile("/d/R50/PACK.ZIP", "PK");
  host.commands.effect = [&](std::string_view, std::string_view arguments) {
    return platform::ChildOutcome{0, arguments.starts_with(" /c pkzip -a ") ? 4 : 0};
  };
  EXPECT_EQ(Walk("Area:   R50.FILES\r\nSubj:   Tools\r\nFile:   PACK.ZIP\r\n"),
            exit_code::kFileKept);
  EXPECT_EQ(host.files.Contents("/d/R50/files.bbs"), older);
  EXPECT_EQ(host.files.Contents("/d/R50/PACK.ZIP"), "PK");
  EXPECT_FALSE(host.files.Exists("/d/R50/kalvrex.int"));
  EXPECT_EQ(Logged(Cat("Файл "_cp, "PACK.ZIP", " оставлен: архиватор вернул код "_cp, "4.")), 1);
}

TEST_F(SavedHeadersTest, FileWithoutRecordsEndsTheRunWithFive) {
  host.files.AddFile("/home/file_id.diz", "an old description");
  host.console.SetColor(platform::kLightGrey);
  EXPECT_EQ(Walk(""), 5);
  EXPECT_EQ(host.files.Contents("/home/file_id.diz"), "");
  const std::string message =
      Cat("ERROR : файл "_cp, "SAVED.TXT", " не содержит записаных hdr файлов"_cp);
  EXPECT_EQ(ConsoleLines(), (Lines{InColor("", platform::kLightGrey), Red(message)}));
  EXPECT_EQ(host.console.color(), platform::kWhite);
  EXPECT_EQ(LogLines(), Lines{message});
}

TEST_F(SavedHeadersTest, EndOfFileTestCountsSubjectsFileLinesAndDescriptions) {
  host.files.AddFile("/d/R50/PACK.ZIP", "PK");
  host.files.AddFile("/d/R50/NEWS.TXT", "news");
  ZipCarriesDescription();
  std::string many_subjects;
  // 65536 would read as 0 in a 16-bit count.
  for (int i = 0; i < 65536; ++i) many_subjects += "Subj:   s\r\n";
  struct Case {
    const char* what;
    std::string saved;
    int exit_code;
  };
  const Case cases[] = {
      {"subject and file line", "Area:   R50.FILES\r\nSubj:   s\r\nFile:   PACK.ZIP\r\n", -1},
      {"file line, description written", "Area:   R50.FILES\r\nFile:   NEWS.TXT\r\n", -1},
      {"file line, archive's own description", "Area:   R50.FILES\r\nFile:   PACK.ZIP\r\n", 5},
      {"two subjects, no file line", "Subj:   one\r\nSubj:   two\r\n", -1},
      {"labels in other letter case", "SUBJ:   one\r\nfile:   NEWS.TXT\r\n", 5},
      {"binary garbage", std::string("\0\xFF\x01Sub\0j:\x1B\r\n\n\xC4\xC4", 15), 5},
      {"many subject lines", many_subjects, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Walk(c.saved), c.exit_code) << c.what;
    EXPECT_EQ(host.files.CurrentDir(), "/home") << c.what;
  }
}

TEST_F(SavedHeadersTest, DescriptionIsTheLastSubjectAndTheAreaLine) {
  const std::string long_tag(95, 'T');
  struct Case {
    const char* what;
    const char* write_fr;
    std::string saved;
    std::string dir;
    std::string diz;
  };
  const Case cases[] = {
      {"last subject counts", "YES",
       "Area:   OTHER\r\nSubj:   one\r\nSubj:   two\r\nFile:   N.TXT\r\n", "/d/OTHER",
       "two\r\n" + AreaLine("OTHER") + "\r\n"},
      {"empty subject is \"file\"", "NO", "Area:   OTHER\r\nSubj:\r\nFile:   N.TXT\r\n", "/d/OTHER",
       "file\r\n"},
      {"one blank stays", "NO", "Area:   OTHER\r\nSubj:    \r\nFile:   N.TXT\r\n", "/d/OTHER",
       " \r\n"},
      {"WriteFr compared exactly", "Yes", "Area:   OTHER\r\nSubj:   s\r\nFile:   N.TXT\r\n",
       "/d/OTHER", "s\r\n"},
      {"area line cut to 100", "YES", "Area:   " + long_tag + "\r\nSubj:   s\r\nFile:   N.TXT\r\n",
       "/d/MAIN", "s\r\n" + AreaLine(long_tag).substr(0, 100) + "\r\n"},
      {"subject holding File: ends the record", "NO", "Area:   OTHER\r\nSubj:   xFile:  N.TXT\r\n",
       "/d/OTHER", "xFile:  N.TXT\r\n"},
      {"CR alone ends a line", "NO", "Area:   OTHER\rSubj:   s\rFile:   N.TXT\r", "/d/OTHER",
       "s\r\n"},
  };
  for (const Case& c : cases) {
    Settings.WriteFr = c.write_fr;
    host.files.AddFile(c.dir + "/N.TXT", "n");
    EXPECT_EQ(Walk(c.saved), -1) << c.what;
    EXPECT_EQ(host.files.Contents(c.dir + "/file_id.diz"), c.diz) << c.what;
  }
}

TEST_F(SavedHeadersTest, RecordsTakeWhatTheyLackFromTheRecordBefore) {
  for (const char* file : {"/d/MAIN/A.TXT", "/d/R50/B.TXT", "/d/R50/C.TXT", "/d/OTHER/D.TXT"}) {
    host.files.AddFile(file, file);
  }
  EXPECT_EQ(Walk("File:   A.TXT\r\n"
                 "Area:   R50.FILES\r\nSubj:   first\r\nFile:   B.TXT\r\n"
                 "File:   C.TXT\r\n"
                 "Area:   OTHER\r\nFile:   D.TXT\r\n"),
            -1);
  // The first record has no area yet: the empty tag goes to MainBox.
  EXPECT_EQ(CopiedTo(), (Lines{"D:\\MAIN\\file_id.diz >nul", "D:\\R50\\file_id.diz >nul",
                               "D:\\R50\\file_id.diz >nul", "D:\\OTHER\\file_id.diz >nul"}));
  EXPECT_EQ(host.files.Contents("/d/MAIN/file_id.diz"), "\r\n\r\n");
  EXPECT_EQ(host.files.Contents("/d/OTHER/file_id.diz"), "first\r\n" + AreaLine("OTHER") + "\r\n");
  const std::string bbs = host.files.Contents("/d/R50/files.bbs");
  EXPECT_NE(bbs.find("B.RAR       first"), std::string::npos) << bbs;
  EXPECT_NE(bbs.find("C.RAR       first"), std::string::npos) << bbs;
}

// A long name is used whole, as much of it as the 100-character line holds.
TEST_F(SavedHeadersTest, LongFileNameIsUsedWhole) {
  const std::string name = "ABCDEFGHIJKLMNOP" + std::string(100, 'Q');
  const std::string kept = name.substr(0, 92);
  host.files.AddFile("/d/OTHER/ABCDEFGHIJKL", "the first twelve");
  host.files.AddFile("/d/OTHER/" + kept, "long");
  EXPECT_EQ(Walk("Area:   OTHER\r\nSubj:   s\r\nFile:   " + name + "\r\n"), -1);
  EXPECT_EQ(Archivers(), Lines{Packed(kept)});
}

TEST_F(SavedHeadersTest, RecordWithARefusedNameIsNeitherRoutedNorWritten) {
  host.console.SetColor(platform::kLightGrey);
  host.files.AddFile("/d/R50/GOOD.TXT", "good");
  EXPECT_EQ(Walk("Area:   OTHER\r\nSubj:   evil\r\nFile:   ..\\..\\x\r\n"
                 "Area:   OTHER\r\nSubj:   evil\r\nFile:   -r *.*\r\n"
                 "Area:   R50.FILES\r\nSubj:   good\r\nFile:   GOOD.TXT\r\n"),
            6);
  EXPECT_EQ(CopiedTo(), Lines{"D:\\R50\\file_id.diz >nul"});
  EXPECT_EQ(Archivers(), Lines{Packed("GOOD.TXT")});
  EXPECT_FALSE(host.files.Exists("/d/OTHER/file_id.diz"));
  EXPECT_FALSE(host.files.Exists("/d/OTHER/files.bbs"));
  for (const char* name : {"..\\..\\x", "-r *.*"}) {
    EXPECT_EQ(Logged(Cat("ERROR : Недопустимое имя файла : "_cp, name)), 1) << name;
  }
  EXPECT_EQ(host.files.CurrentDir(), "/home");
}

// One bad area: its first record is reported, with the code the run then
// owes; its later records wait with it for a later run, neither copied to
// nor reported again; the records of another area, before and after, are
// all worked.
TEST_F(SavedHeadersTest, ABadAreaIsLeftOnceAndTheOthersAreWorked) {
  struct Case {
    const char* what;
    std::string r50_dir;   // the filebox line's directory
    const char* area_dir;  // as the walk reads it
    std::function<void()> spoil;
    int owed;
    std::string message;
  };
  const std::string diz_refused = "Runtime error 5 at ProcessSavedHeaders.";
  const Case cases[] = {
      {"area directory missing", "d:\\gone", "D:\\GONE\\", [] {}, 4,
       Cat("ERROR : Не могу перейти в каталог : "_cp, "D:\\GONE\\")},
      {"area on an unmapped drive", "q:\\r50", "Q:\\R50\\", [] {}, 4,
       Cat("ERROR : Не могу перейти в каталог : "_cp, "Q:\\R50\\")},
      {"read-only file_id.diz", "d:\\r50", "D:\\R50\\",
       [&] {
         host.files.AddFile("/d/R50/file_id.diz", "old\r\n");
         host.files.SetReadOnly("/d/R50/file_id.diz", true);
       },
       5, diz_refused},
      {"no new file allowed", "d:\\r50", "D:\\R50\\",
       [&] { host.files.FailOpen("/d/R50/file_id.diz", platform::kDosAccessDenied); }, 5,
       diz_refused},
      {"read-only files.bbs", "d:\\r50", "D:\\R50\\",
       [&] {
         host.files.AddFile("/d/R50/files.bbs", "OLD.RAR     old\r\n");
         host.files.SetReadOnly("/d/R50/files.bbs", true);
       },
       5, "Runtime error 5 at AppendFilesBbs."},
  };
  Settings.WriteFr = "NO";
  const std::string saved =
      "Area:   OTHER\r\nSubj:   first\r\nFile:   ONE.TXT\r\n"
      "Area:   R50.FILES\r\nSubj:   bad\r\nFile:   TWO.TXT\r\n"
      "Area:   R50.FILES\r\nSubj:   bad too\r\nFile:   THREE.TXT\r\n"
      "Area:   OTHER\r\nSubj:   last\r\nFile:   FOUR.TXT\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* dir : {"/d/OTHER/", "/d/R50/"}) {
      for (const std::string& name : host.files.Names(dir)) {
        host.files.SetReadOnly(dir + name, false);
        host.files.Remove(dir + name);
      }
    }
    host.files.FailOpen("/d/R50/file_id.diz", 0);
    host.commands.calls.clear();
    UseKeywordFile("/home/kalvrex.cfg", "NO", c.r50_dir);
    for (const char* name : {"ONE.TXT", "FOUR.TXT"})
      host.files.AddFile(Cat("/d/OTHER/", name), "o");
    for (const char* name : {"TWO.TXT", "THREE.TXT"}) host.files.AddFile(Cat("/d/R50/", name), "r");
    c.spoil();
    const std::vector<std::string> r50_before = host.files.Names("/d/R50");
    const std::size_t shown_before = host.console.lines().size();
    EXPECT_EQ(Walk(saved), c.owed);
    const auto& shown = host.console.lines();
    EXPECT_EQ(std::count_if(shown.begin() + static_cast<std::ptrdiff_t>(shown_before), shown.end(),
                            [&](const auto& line) { return line.text == c.message; }),
              1);
    EXPECT_EQ(host.files.Names("/d/R50"), r50_before);
    EXPECT_EQ(Archivers(), (Lines{Packed("ONE.TXT"), Packed("FOUR.TXT")}));
    const Lines copies = CopiedTo();
    EXPECT_EQ(std::count(copies.begin(), copies.end(), Cat(c.area_dir, "file_id.diz >nul")), 1);
    EXPECT_EQ(host.files.Contents("/d/OTHER/files.bbs"),
              "ONE.RAR     first\r\nFOUR.RAR    last\r\n");
    EXPECT_FALSE(host.files.Exists("/d/OTHER/FOUR.TXT"));
    EXPECT_EQ(host.files.CurrentDir(), "/home");
  }
}

TEST_F(SavedHeadersTest, RoutingReadsAutouueCfgInAuuePath) {
  UseKeywordFile("/auue/autouue.cfg", "YES", "!d:\\r50");
  host.files.Remove("/home/kalvrex.cfg");
  EXPECT_EQ(Walk("Area:   R50.FILES\r\nSubj:   s\r\nFile:   N.TXT\r\n"), -1);
  // The mark of autouue.cfg is treated.
  EXPECT_EQ(CopiedTo(), Lines{"D:\\R50\\file_id.diz >nul"});
  EXPECT_EQ(host.files.CurrentDir(), "/home");
}

}  // namespace
}  // namespace kalvrex
