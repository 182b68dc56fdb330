#include "header/header_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "archive/command_table.h"
#include "dos/dir_search.h"
#include "header_test_env.h"
#include "platform/dos_error.h"
#include "text/exit_codes.h"

namespace kalvrex {
namespace {

using fakes::ExitCodeOf;
using testing_header::HeaderTest;
using testing_header::InColor;
using testing_header::Lines;
using testing_header::Red;

std::string PlainHeader(const std::string& file) {
  return "Area:   R50.FILES\r\nSubj:   Weekly news\r\nFile:   " + file + "\r\n";
}

class HeaderScanTest : public HeaderTest {
 protected:
  void AddPlain(const std::string& header, const std::string& file) {
    host.files.AddFile(In(header), PlainHeader(file));
    host.files.AddFile(In(file), "the file's own bytes");
  }
  bool Exists(const std::string& name) const { return host.files.Exists(In(name)); }
  std::string Bbs() const { return host.files.Contents(In("files.bbs")); }
  bool Ran(const std::string& arguments) const {
    const auto args = host.commands.Arguments();
    return std::find(args.begin(), args.end(), arguments) != args.end();
  }
  std::string NewArchive(const std::string& file, const std::string& header) const {
    return NewArchiveCommand(file, kAddWithDescription, header);
  }
};

TEST_F(HeaderScanTest, PlainFileIsDescribedPackedListedAndItsHeaderErased) {
  AddPlain("NEWS.HDR", "NEWS.TXT");
  bool listed_before_packing = true;
  host.commands.effect = [&](std::string_view, std::string_view arguments) {
    listed_before_packing = Exists("files.bbs");
    PlayNewArchive(arguments);
    return platform::ChildOutcome{};
  };
  EXPECT_EQ(ScanHeaderDir("/in/"), 0);
  ASSERT_EQ(host.commands.calls.size(), 1u);
  EXPECT_EQ(host.commands.calls[0].program, "COMMAND.COM");
  EXPECT_EQ(host.commands.calls[0].arguments, NewArchive("NEWS.TXT", "NEWS.HDR"));
  EXPECT_FALSE(listed_before_packing) << "packed first, then listed";
  EXPECT_EQ(Diz(), Cat("Weekly news\r\n  ", Settings.From, " R50.FILES\r\n"));
  EXPECT_TRUE(Bbs().starts_with("NEWS.RAR    Weekly news\r\n"));
  EXPECT_FALSE(Exists("NEWS.HDR"));
  EXPECT_FALSE(Exists("NEWS.TXT")) << "proven inside NEWS.RAR";
  EXPECT_TRUE(Exists("NEWS.RAR")) << "the spelling files.bbs lists";
  EXPECT_EQ(host.files.CurrentDir(), "/in");
  EXPECT_TRUE(host.console.lines().empty());
}

TEST_F(HeaderScanTest, ArchiveWithItsOwnDescription) {
  struct Case {
    const char* overwrite_diz;
    std::string add;
    std::string bbs_start;
  };
  const Case cases[] = {
      {"NO", std::string(kAddHeaderOnly), "PACK.ZIP    From the archive\r\n"},
      {"YES", std::string(kAddWithDescription), "PACK.ZIP    Weekly news\r\n"},
  };
  for (const Case& c : cases) {
    Settings.OverwriteDIZ = c.overwrite_diz;
    host.files.Remove(In("files.bbs"));
    host.commands.calls.clear();
    host.files.AddFile(In("PACK.HDR"), PlainHeader("PACK.ZIP"));
    host.files.AddFile(In("PACK.ZIP"), "PK");
    ZipCarriesDescription();
    ScanHeaderDir("/in/");
    EXPECT_EQ(host.commands.Arguments(),
              (Lines{ExtractionCommandFor(ArchiveKind::ZIP, "PACK.ZIP"),
                     AddingCommandFor(ArchiveKind::ZIP, "PACK.ZIP", c.add, "PACK.HDR")}))
        << c.overwrite_diz;
    EXPECT_TRUE(Bbs().starts_with(c.bbs_start)) << c.overwrite_diz << Bbs();
    EXPECT_FALSE(Exists("PACK.HDR"));
  }
}

// An archive its archiver fails to add to is kept as it came: files.bbs
// back to its bytes before (the archive's own description was listed
// first), its header there for a later run, no intent record left, and
// the scan owes 7.
TEST_F(HeaderScanTest, AnArchiveTheArchiverFailsOnIsKeptWithItsHeaderAndNoListing) {
  const std::string older = "OLD.ZIP     older\r\n";
  const std::string kept =
      Cat("Файл "_cp, "PACK.ZIP", " оставлен: архиватор вернул код "_cp, "12.");
  long kept_before = 0;
  for (const char* overwrite_diz : {"NO", "YES"}) {
    SCOPED_TRACE(overwrite_diz);
    Settings.OverwriteDIZ = overwrite_diz;
    host.files.AddFile(In("files.bbs"), older);
    host.files.AddFile(In("PACK.HDR"), PlainHeader("PACK.ZIP"));
    host.files.AddFile(In("PACK.ZIP"), "PK");
    ZipCarriesDescription();
    const auto listing = host.commands.effect;
    host.commands.effect = [&](std::string_view program, std::string_view arguments) {
      if (arguments.starts_with(" /c pkzip -a ")) return platform::ChildOutcome{0, 12};
      return listing(program, arguments);
    };
    EXPECT_EQ(ScanHeaderDir("/in/"), exit_code::kFileKept);
    EXPECT_EQ(Bbs(), older);
    EXPECT_TRUE(Exists("PACK.HDR"));
    EXPECT_EQ(host.files.Contents(In("PACK.ZIP")), "PK");
    EXPECT_FALSE(Exists("kalvrex.int"));
    EXPECT_EQ(Logged(kept), ++kept_before);
  }
}

TEST_F(HeaderScanTest, HeadersStayUnlessDelHdrIsExactlyYes) {
  for (const char* del_hdr : {"Yes", "NO", "YES "}) {
    Settings.DelHdr = del_hdr;
    AddPlain("NEWS.HDR", "NEWS.TXT");
    ScanHeaderDir("/in/");
    EXPECT_TRUE(Exists("NEWS.HDR")) << del_hdr;
  }
  EXPECT_TRUE(host.console.lines().empty());
}

TEST_F(HeaderScanTest, ReadOnlyHeaderIsReportedAndTheScanGoesOn) {
  AddPlain("A.HDR", "A.TXT");
  AddPlain("B.HDR", "B.TXT");
  host.files.SetReadOnly(In("A.HDR"), true);
  ScanHeaderDir("/in/");
  EXPECT_TRUE(Ran(NewArchive("A.TXT", "A.HDR")));
  EXPECT_TRUE(Ran(NewArchive("B.TXT", "B.HDR")));
  EXPECT_TRUE(Exists("A.HDR"));
  EXPECT_FALSE(Exists("B.HDR"));
  const std::string message = Cat("ERROR : нет доступа к файлу : "_cp, "A.HDR");
  EXPECT_EQ(ConsoleLines(), (Lines{InColor("", platform::kLightGrey), Red(message)}));
  EXPECT_EQ(host.console.color(), platform::kWhite);
  EXPECT_EQ(Logged(message), 1);
}

TEST_F(HeaderScanTest, DirectoryNamedLikeAHeaderIsReportedWithFive) {
  host.files.AddDir(In("X.HDR"));
  EXPECT_EQ(ScanHeaderDir("/in/"), 5);
  EXPECT_EQ(LogLines().back(), Cat("ERROR : Не могу открыть файл : "_cp, "X.HDR"));
}

// Any stranger can send a header without a file line: it stays, and every
// other header of the directory is done, whatever order the search gives.
TEST_F(HeaderScanTest, HeaderWithoutFileLineStaysAndTheScanGoesOn) {
  AddPlain("A.HDR", "A.TXT");
  host.files.AddFile(In("M.HDR"), "Subj:   no file line\r\n");
  AddPlain("Z.HDR", "Z.TXT");
  EXPECT_EQ(ScanHeaderDir("/in/"), 6);
  for (const char* header : {"A", "Z"}) {
    const std::string name = Cat(header, ".HDR");
    EXPECT_TRUE(Ran(NewArchive(Cat(header, ".TXT"), name))) << name;
    EXPECT_FALSE(Exists(name)) << name;
    EXPECT_NE(Bbs().find(Cat(header, ".RAR")), std::string::npos) << name;
  }
  EXPECT_TRUE(Exists("M.HDR"));
  EXPECT_EQ(Logged(Cat("ERROR : файл "_cp, "M.HDR", " имеет неправельный формат"_cp)), 1);
}

// A header whose file is not ready, or could not be packed, stays for a
// later run, and files.bbs names nothing that is not there.
TEST_F(HeaderScanTest, HeaderWaitsForItsFileOrForAnArchiveThatHoldsIt) {
  struct Case {
    const char* what;
    bool file_there;
    bool being_written;
    bool archiver_works;
    int exit_code;
    std::string log_line;
  };
  const Case cases[] = {
      {"not arrived", false, false, true, 0,
       Cat("Файл "_cp, "NEWS.TXT", " не найден: "_cp, "NEWS.HDR", " оставлен."_cp)},
      {"still being received", true, true, true, 0,
       Cat("Файл "_cp, "NEWS.TXT", " еще принимается: "_cp, "NEWS.HDR", " оставлен."_cp)},
      {"no archive made", true, false, false, 7,
       Cat("Файл "_cp, "NEWS.TXT", " оставлен: архив "_cp, "NEWS", ".RAR его не содержит."_cp)},
  };
  for (const Case& c : cases) {
    host.files.Remove(In("files.bbs"));
    host.files.Remove(In("NEWS.TXT"));
    host.files.AddFile(In("files.bbs"), "OLD\r\n");
    host.files.AddFile(In("NEWS.HDR"), PlainHeader("NEWS.TXT"));
    if (c.file_there) host.files.AddFile(In("NEWS.TXT"), "news");
    host.files.SetBeingWritten(In("NEWS.TXT"), c.being_written);
    if (!c.archiver_works) host.commands.effect = nullptr;
    EXPECT_EQ(ScanHeaderDir("/in/"), c.exit_code) << c.what;
    EXPECT_TRUE(Exists("NEWS.HDR")) << c.what;
    EXPECT_EQ(Exists("NEWS.TXT"), c.file_there) << c.what;
    EXPECT_EQ(Bbs(), "OLD\r\n") << c.what;
    EXPECT_EQ(LogLines().back(), c.log_line) << c.what;
  }
}

TEST_F(HeaderScanTest, HeaderWithARefusedNameIsLeftAlone) {
  for (const char* name : {"-R.HDR", "A B.HDR", "*.HDR"})
    host.files.AddFile(In(name), PlainHeader("NEWS.TXT"));
  AddPlain("GOOD.HDR", "GOOD.TXT");
  ScanHeaderDir("/in/");
  EXPECT_EQ(host.commands.Arguments(), Lines{NewArchive("GOOD.TXT", "GOOD.HDR")});
  for (const char* name : {"-R.HDR", "A B.HDR", "*.HDR"}) {
    EXPECT_TRUE(Exists(name)) << name;
    const std::string message = Cat("ERROR : Недопустимое имя файла : "_cp, name);
    EXPECT_EQ(Logged(message), 1) << name;
  }
  EXPECT_EQ(Bbs().find("NEWS"), std::string::npos);
}

TEST_F(HeaderScanTest, HeaderDescribingARefusedNameIsLeftAlone) {
  struct Case {
    const char* header;
    std::string file_line_value;
    std::string shown;  // the part of the name the commands would use
  };
  const Case cases[] = {
      {"UP.HDR", "..\\..\\etc\\x", "..\\..\\etc\\x"},
      {"SWITCH.HDR", "-r NEWS.TXT", "-r NEWS.TXT"},
      {"WILD.HDR", "*.*", "*.*"},
      {"EMPTY.HDR", "", ""},
      {"BLANK.HDR", "A B", "A B"},
      // A long name is tested, and shown, whole.
      {"LONG.HDR", "ABCDEFGHIJK|rm", "ABCDEFGHIJK|rm"},
      {"LONGER.HDR", "release-notes-2026.txt|rm", "release-notes-2026.txt|rm"},
  };
  for (const Case& c : cases) {
    host.files.AddFile(In(c.header), "Subj:   x\r\nFile:   " + c.file_line_value + "\r\n");
  }
  ScanHeaderDir("/in/");
  EXPECT_TRUE(host.commands.calls.empty());
  EXPECT_FALSE(Exists("files.bbs"));
  EXPECT_FALSE(Exists("file_id.diz"));
  for (const Case& c : cases) {
    EXPECT_TRUE(Exists(c.header)) << c.header;
    const std::string message = Cat("ERROR : Недопустимое имя файла : "_cp, c.shown);
    EXPECT_EQ(Logged(message), 1) << c.header;
  }
}

// The description reader sees 255 characters of a line where the name
// reader saw 100, so its file line can name another file.
TEST_F(HeaderScanTest, NameReplacedByTheDescriptionIsTestedAgain) {
  const std::string subject = "Subj:   12345678a b" + std::string(100, 'x') + "File:";
  host.files.AddFile(In("NEWS.HDR"), subject + "\r\nFile:   NEWS.TXT\r\n");
  host.files.AddFile(In("NEWS.TXT"), "bytes");
  ScanHeaderDir("/in/");
  EXPECT_TRUE(host.commands.calls.empty());
  EXPECT_FALSE(Exists("files.bbs"));
  EXPECT_TRUE(Exists("NEWS.HDR"));
  EXPECT_TRUE(Exists("NEWS.TXT"));
  // The long name whole, as far as the log's 100 characters go.
  EXPECT_EQ(LogLines().back(),
            Text<100>(Cat("ERROR : Недопустимое имя файла : "_cp, "a b", std::string(100, 'x'))));
}

// A description that keeps the name the header gave leaves the file as it
// was checked a moment before: it is not looked at again.
TEST_F(HeaderScanTest, FileKeptByTheDescriptionIsCheckedOnce) {
  AddPlain("NEWS.HDR", "NEWS.TXT");
  host.commands.effect = [&](std::string_view, std::string_view arguments) {
    PlayNewArchive(arguments);
    return platform::ChildOutcome{};
  };
  EXPECT_EQ(ScanHeaderDir("/in/"), 0);
  EXPECT_EQ(host.files.writer_checks(), 1);
  EXPECT_FALSE(Exists("NEWS.HDR"));
}

TEST_F(HeaderScanTest, DirectoryThatCannotBeEnteredIsReportedWithFour) {
  host.console.SetColor(platform::kLightGrey);
  EXPECT_EQ(ScanHeaderDir("/nowhere/"), 4);
  const std::string message = Cat("ERROR : Не могу перейти в каталог : "_cp, "/nowhere/");
  EXPECT_EQ(ConsoleLines(), Lines{InColor(message, platform::kLightGrey)});
  EXPECT_EQ(LogLines(), Lines{message});
}

// A directory that refuses file_id.diz or files.bbs for want of
// permission is reported once and left as it is: every header and file in
// place, no archiver started, nothing recorded. The scan returns what the
// run owes instead of ending it.
TEST_F(HeaderScanTest, DirectoryRefusingItsWritesIsLeftAsItIs) {
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> spoil;
    int owed;
    std::string message;
  };
  const std::string diz_refused(Cat("ERROR : Не могу создать file_id.diz"_cp));
  const std::string bbs_refused = "Runtime error 5 at AppendFilesBbs.";
  const Case cases[] = {
      {"read-only file_id.diz",
       [&](const std::string& dir) {
         host.files.AddFile(dir + "/file_id.diz", "old\r\n");
         host.files.SetReadOnly(dir + "/file_id.diz", true);
       },
       3, diz_refused},
      {"no new file_id.diz allowed",
       [&](const std::string& dir) {
         host.files.FailOpen(dir + "/file_id.diz", platform::kDosAccessDenied);
       },
       3, diz_refused},
      {"read-only files.bbs",
       [&](const std::string& dir) {
         host.files.AddFile(dir + "/files.bbs", "OLD.RAR     old\r\n");
         host.files.SetReadOnly(dir + "/files.bbs", true);
       },
       5, bbs_refused},
      {"files.bbs a directory",
       [&](const std::string& dir) { host.files.AddDir(dir + "/files.bbs"); }, 5, bbs_refused},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = "/area" + std::to_string(++n);
    host.files.AddDir(dir);
    for (const char* name : {"A", "B"}) {
      host.files.AddFile(dir + "/" + name + ".HDR", PlainHeader(std::string(name) + ".TXT"));
      host.files.AddFile(dir + "/" + name + ".TXT", "bytes");
    }
    c.spoil(dir);
    const std::vector<std::string> before = host.files.Names(dir);
    const std::string bbs_before =
        host.files.IsDir(dir + "/files.bbs") ? "" : host.files.Contents(dir + "/files.bbs");
    host.commands.calls.clear();
    const std::size_t shown_before = host.console.lines().size();
    EXPECT_EQ(ScanHeaderDir(dir + "/"), c.owed);
    EXPECT_EQ(host.files.Names(dir), before);
    if (!host.files.IsDir(dir + "/files.bbs")) {
      EXPECT_EQ(host.files.Contents(dir + "/files.bbs"), bbs_before);
    }
    EXPECT_TRUE(host.commands.calls.empty());
    const auto& shown = host.console.lines();
    EXPECT_EQ(std::count_if(shown.begin() + static_cast<std::ptrdiff_t>(shown_before), shown.end(),
                            [&](const auto& line) { return line.text == c.message; }),
              1);
    EXPECT_EQ(host.files.CurrentDir(), dir);
  }
}

// Only want of permission leaves a directory: a file_id.diz that cannot be
// made for another reason, as on a full disk, still ends the run.
TEST_F(HeaderScanTest, DescriptionNotMadeForAnotherReasonStillEndsTheRun) {
  AddPlain("NEWS.HDR", "NEWS.TXT");
  host.files.FailOpen(In("file_id.diz"), platform::kDosDiskWrite);
  EXPECT_EQ(ExitCodeOf([] { ScanHeaderDir("/in/"); }), 3);
  EXPECT_TRUE(Exists("NEWS.HDR"));
}

TEST_F(HeaderScanTest, DirectoryWithoutHeadersIsLeftCurrentWithoutAWord) {
  host.files.AddDir("/empty");
  host.files.AddFile("/empty/NEWS.TXT", "bytes");
  ScanHeaderDir("/empty/");
  EXPECT_EQ(host.files.CurrentDir(), "/empty");
  EXPECT_TRUE(host.console.lines().empty());
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(host.commands.calls.empty());
}

TEST_F(HeaderScanTest, EmptyDirectoryTextScansTheCurrentOne) {
  AddPlain("NEWS.HDR", "NEWS.TXT");
  ScanHeaderDir("");
  EXPECT_EQ(host.files.CurrentDir(), "/in");
  EXPECT_FALSE(Exists("NEWS.HDR"));
}

}  // namespace
}  // namespace kalvrex
