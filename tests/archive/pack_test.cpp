#include "archive/pack.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "archive_test_env.h"
#include "platform/dos_error.h"
#include "text/cp866.h"
#include "text/text_ops.h"

namespace kalvrex {
namespace {

using testing_archive::ArchiveTest;
using testing_archive::MakeArchive;
using Lines = std::vector<std::string>;

enum class Routine { kWithDescription, kHeaderOnly };

void Pack(Routine routine, const Text<100>& file, const Text<255>& header) {
  if (routine == Routine::kWithDescription) {
    PackWithDescription(file, header);
  } else {
    PackHeaderOnly(file, header);
  }
}

struct RowsCase {
  const char* name;
  Routine routine;
  const char* header;
  const char* hdr_in_arc;
  Lines rows;
};

void PrintTo(const RowsCase& c, std::ostream* os) {
  *os << c.name << (c.routine == Routine::kWithDescription ? " with description" : " header only")
      << ", header '" << c.header << "', HDRinARC " << c.hdr_in_arc;
}

class PackCommandsTest : public ArchiveTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(PackCommandsTest, RunsExactlyTheseArgumentTextsInThisOrder) {
  const RowsCase& c = GetParam();
  Settings.HDRinARC = c.hdr_in_arc;
  // The received file is there; the played archiver makes nothing.
  host.files.AddFile(In(c.name), "received");
  Pack(c.routine, c.name, c.header);
  EXPECT_EQ(host.commands.Arguments(), c.rows);
  for (const auto& call : host.commands.calls) EXPECT_EQ(call.program, "COMMAND.COM");
}

constexpr auto kWith = Routine::kWithDescription;
constexpr auto kOnly = Routine::kHeaderOnly;
constexpr const char* kNewRar = " /c rar a -o- -av- -c- -std ";

std::string N(const char* rest) { return std::string(kNewRar) + rest; }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Names, PackCommandsTest, testing::Values(
    // Each name packed with its description and the header X.HDR.
    RowsCase{"NEWS.TXT", kWith, "X.HDR", "YES", {N("NEWS.rar NEWS.TXT file_id.diz X.HDR ")}},
    RowsCase{"README", kWith, "X.HDR", "YES", {N("README.rar README file_id.diz X.HDR ")}},
    RowsCase{"A.B.C", kWith, "X.HDR", "YES", {N("A.rar A.B.C file_id.diz X.HDR ")}},
    RowsCase{"DATA.HAM", kWith, "X.HDR", "YES", {" /c ha a DATA.HAM file_id.diz X.HDR >nul"}},
    RowsCase{"PACK.ZIP", kWith, "X.HDR", "YES", {" /c pkzip -a PACK.ZIP file_id.diz X.HDR >nul"}},
    RowsCase{"pack.zip", kWith, "X.HDR", "YES", {N("pack.rar pack.zip file_id.diz X.HDR "),
                                                 " /c pkzip -a pack.zip file_id.diz X.HDR >nul"}},
    RowsCase{"Pack.Zip", kWith, "X.HDR", "YES", {N("Pack.rar Pack.Zip file_id.diz X.HDR ")}},
    RowsCase{"tools.zip", kWith, "X.HDR", "YES", {N("tools.rar tools.zip file_id.diz X.HDR "),
                                                  " /c pkzip -a tools.zip file_id.diz X.HDR >nul"}},
    RowsCase{"A.RAR.ZIP", kWith, "X.HDR", "YES", {N("A.RAR.ZIP file_id.diz X.HDR >nul"),
                                                  " /c pkzip -a A.RAR.ZIP file_id.diz X.HDR >nul"}},
    // Adding runs ARJ before HA and ZIP before LZH, unlike extraction.
    RowsCase{"X.HA.ARJ", kWith, "X.HDR", "YES", {" /c arj a X.HA.ARJ file_id.diz X.HDR >nul",
                                                 " /c ha a X.HA.ARJ file_id.diz X.HDR >nul"}},
    RowsCase{"F.LZH.ZIP", kWith, "X.HDR", "YES", {" /c pkzip -a F.LZH.ZIP file_id.diz X.HDR >nul",
                                                  " /c lha a F.LZH.ZIP file_id.diz X.HDR >nul"}},
    // A name that is its own new archive's name is a RAR archive in any
    // letter case, never packed into itself.
    RowsCase{"x.rar", kWith, "X.HDR", "YES", {N("x.rar file_id.diz X.HDR >nul")}},
    RowsCase{"TOOLS.rar", kOnly, "X.HDR", "YES", {N("TOOLS.rar X.HDR >nul")}},
    RowsCase{"Tools.Rar", kWith, "X.HDR", "YES", {N("Tools.Rar file_id.diz X.HDR >nul")}},
    RowsCase{"release-2026.rar", kWith, "X.HDR", "YES",
             {N("release-2026.rar file_id.diz X.HDR >nul")}},
    // A.B.rar is not its own new archive (A.rar): a plain file.
    RowsCase{"A.B.rar", kWith, "X.HDR", "YES", {N("A.rar A.B.rar file_id.diz X.HDR "),
                                                N("A.B.rar file_id.diz X.HDR >nul")}},
    // HDRinARC not "YES": the header becomes one blank.
    RowsCase{"NEWS.TXT", kWith, "X.HDR", "NO", {N("NEWS.rar NEWS.TXT file_id.diz   ")}},
    RowsCase{"PACK.ZIP", kWith, "X.HDR", "NO", {" /c pkzip -a PACK.ZIP file_id.diz   >nul"}},
    RowsCase{"tools.zip", kWith, "X.HDR", "Yes", {N("tools.rar tools.zip file_id.diz   "),
                                                  " /c pkzip -a tools.zip file_id.diz   >nul"}},
    // The saved-headers walk passes one blank: file_id.diz and no header.
    RowsCase{"NEWS.TXT", kWith, " ", "YES", {N("NEWS.rar NEWS.TXT file_id.diz   ")}},
    RowsCase{"A.RAR.ZIP", kWith, " ", "YES", {N("A.RAR.ZIP file_id.diz   >nul"),
                                              " /c pkzip -a A.RAR.ZIP file_id.diz   >nul"}},
    // Only the header.
    RowsCase{"NEWS.TXT", kOnly, "X.HDR", "YES", {N("NEWS.rar NEWS.TXT X.HDR ")}},
    RowsCase{"PACK.ZIP", kOnly, "X.HDR", "YES", {" /c pkzip -a PACK.ZIP X.HDR >nul"}},
    RowsCase{"DATA.HAM", kOnly, "DATA.HDR", "YES", {" /c ha a DATA.HAM DATA.HDR >nul"}},
    RowsCase{"tools.zip", kOnly, "X.HDR", "YES", {N("tools.rar tools.zip X.HDR "),
                                                  " /c pkzip -a tools.zip X.HDR >nul"}},
    RowsCase{"A.RAR.ZIP", kOnly, "X.HDR", "YES", {N("A.RAR.ZIP X.HDR >nul"),
                                                  " /c pkzip -a A.RAR.ZIP X.HDR >nul"}},
    // Only the header, and it is a blank: an adding command would name no file
    // and is not run; the new-archive row still names the file.
    RowsCase{"NEWS.TXT", kOnly, "X.HDR", "NO", {N("NEWS.rar NEWS.TXT   ")}},
    RowsCase{"PACK.ZIP", kOnly, "X.HDR", "NO", {}},
    RowsCase{"PACK.ZIP", kOnly, " ", "YES", {}},
    RowsCase{"tools.zip", kOnly, "X.HDR", "NO", {N("tools.rar tools.zip   ")}},
    RowsCase{"A.RAR.ZIP", kOnly, "X.HDR", "NO", {}},
    // Header names are host names: longer than 12 characters stay whole.
    RowsCase{"PACK.ZIP", kWith, "pack-from-the-net.hdr", "YES",
             {" /c pkzip -a PACK.ZIP file_id.diz pack-from-the-net.hdr >nul"}},
    // A long name is used whole; its BASE ends at its last ".", its kind is
    // in its last extension only.
    RowsCase{"VERYLONGNAME.TXT", kWith, "X.HDR", "YES",
             {N("VERYLONGNAME.rar VERYLONGNAME.TXT file_id.diz X.HDR ")}},
    RowsCase{"linux-tools-1.2.3.tar.gz", kWith, "X.HDR", "YES",
             {N("linux-tools-1.2.3.tar.rar linux-tools-1.2.3.tar.gz file_id.diz X.HDR ")}},
    RowsCase{"my.rarities.txt", kWith, "X.HDR", "YES",
             {N("my.rarities.rar my.rarities.txt file_id.diz X.HDR ")}},
    RowsCase{"MY-LONG-TOOLS.ZIP", kWith, "X.HDR", "YES",
             {" /c pkzip -a MY-LONG-TOOLS.ZIP file_id.diz X.HDR >nul"}},
    RowsCase{"old.ZIP.release.txt", kOnly, "X.HDR", "YES",
             {N("old.ZIP.release.rar old.ZIP.release.txt X.HDR ")}}));
// clang-format on

class PackTest : public ArchiveTest {
 protected:
  // The new-archive command, played: the child ends with exit_code and, when
  // archive is not empty, leaves it as BASE.rar.
  void ArchiverLeaves(const std::string& base_rar, const std::string& archive, int exit_code) {
    host.commands.effect = [=, this](std::string_view, std::string_view) {
      if (!archive.empty()) host.files.AddFile(In(base_rar), archive);
      return platform::ChildOutcome{0, exit_code};
    };
  }
  static std::string Kept(const char* file, const char* base) {
    return Cat("Файл "_cp, file, " оставлен: архив "_cp, base, ".RAR его не содержит."_cp);
  }
  static std::string AlreadyThere(const char* file, const char* base) {
    return Cat("Файл "_cp, file, " оставлен: архив "_cp, base, ".RAR уже есть."_cp);
  }
  static std::string Packing(const char* file, const char* base) {
    return Cat("Архивирование файлa \""_cp, file, "\" в файл : "_cp, base, ".RAR");
  }
};

TEST_F(PackTest, PlainFileIsDeletedOnlyWhenItsArchiveHoldsIt) {
  const std::string news = "news of the week\r\n";
  struct Case {
    const char* what;
    std::string older_archive;  // BASE.rar before the run; none when empty
    std::string made_archive;   // what the child leaves; nothing when empty
    int start_error;
    int exit_code;
    bool deleted;
  };
  const Case cases[] = {
      {"archive holds the file", "", MakeArchive({{"NEWS.TXT", news}}), 0, 0, true},
      {"member name in other case", "", MakeArchive({{"news.txt", news}}), 0, 0, true},
      {"archiver failed", "", MakeArchive({{"NEWS.TXT", news}}), 0, 1, false},
      {"interpreter did not start", "", "", 2, 0, false},
      {"exit 0 but no archive", "", "", 0, 0, false},
      {"archive without the file", "", MakeArchive({{"OTHER.TXT", news}}), 0, 0, false},
      {"archive with a shorter copy", "", MakeArchive({{"NEWS.TXT", news.substr(1)}}), 0, 0, false},
      {"older archive, same name, other bytes",
       MakeArchive({{"NEWS.TXT", std::string(news.size(), 'o')}}), "", 0, 0, false},
      {"older archive already holds these bytes", MakeArchive({{"NEWS.TXT", news}}), "", 0, 0,
       true},
  };
  for (const Case& c : cases) {
    const std::string dir = EnterFreshDir();
    host.files.AddFile(dir + "/NEWS.TXT", news);
    host.files.AddFile(dir + "/file_id.diz", "d\r\n");
    if (!c.older_archive.empty()) host.files.AddFile(dir + "/NEWS.rar", c.older_archive);
    host.commands.effect = [&](std::string_view, std::string_view) {
      if (!c.made_archive.empty()) host.files.AddFile(dir + "/NEWS.rar", c.made_archive);
      return platform::ChildOutcome{c.start_error, c.exit_code};
    };
    const std::size_t mark = LogMark();

    EXPECT_EQ(PackWithDescription("NEWS.TXT", "NEWS.HDR"), c.deleted) << c.what;
    EXPECT_EQ(host.files.Exists(dir + "/NEWS.TXT"), !c.deleted) << c.what;
    // A proven archive takes the spelling files.bbs lists.
    const bool made = !c.made_archive.empty() || !c.older_archive.empty();
    EXPECT_EQ(host.files.Exists(dir + "/NEWS.RAR"), c.deleted) << c.what;
    EXPECT_EQ(host.files.Exists(dir + "/NEWS.rar"), made && !c.deleted) << c.what;
    EXPECT_EQ(host.files.Contents(dir + "/file_id.diz"), "d\r\n") << c.what;
    Lines expected = {Packing("NEWS.TXT", "NEWS")};
    // An older archive of other bytes is a received one: never packed into.
    const bool received = !c.older_archive.empty() && !c.deleted;
    if (!c.deleted)
      expected.push_back(received ? AlreadyThere("NEWS.TXT", "NEWS") : Kept("NEWS.TXT", "NEWS"));
    EXPECT_EQ(LogSince(mark), expected) << c.what;
    if (received) {
      EXPECT_EQ(host.commands.calls.size(), 0u) << c.what;
    }
    host.commands.calls.clear();
  }
}

// A file or an archive renamed into place between the archiver and the
// erase (a mailer finishing a second copy) is left alone: the file counts
// as kept, whatever the archive holds.
TEST_F(PackTest, AFileOrArchiveReplacedMeanwhileIsNeverErased) {
  const std::string news = "news of the week\r\n";
  struct Case {
    const char* what;
    bool new_file;     // a second NEWS.TXT arrives while the check reads
    bool new_archive;  // another NEWS.rar arrives after the check
  };
  const Case cases[] = {
      {"a second copy of the file", true, false},
      {"another archive", false, true},
  };
  for (const Case& c : cases) {
    const std::string dir = EnterFreshDir();
    host.files.AddFile(dir + "/NEWS.TXT", news);
    host.commands.effect = [&](std::string_view, std::string_view) {
      host.files.AddFile(dir + "/NEWS.rar", MakeArchive({{"NEWS.TXT", news}}));
      // The check ends by closing the archive and the file it read.
      host.files.BeforeNthCall(fakes::FakeFileSystem::Call::kClose, 2, [&] {
        const std::string target = dir + (c.new_file ? "/NEWS.TXT" : "/NEWS.rar");
        host.files.AddFile(dir + "/NEWS.NEW",
                           c.new_file ? news : MakeArchive({{"NEWS.TXT", news}}));
        EXPECT_EQ(host.files.Rename(dir + "/NEWS.NEW", target), 0);
      });
      return platform::ChildOutcome{0, 0};
    };
    EXPECT_FALSE(PackWithDescription("NEWS.TXT", "NEWS.HDR")) << c.what;
    EXPECT_EQ(host.files.Contents(dir + "/NEWS.TXT"), news) << c.what;
  }
}

// The file the walk checked is the one packed: a copy renamed into place
// after the check, with the archive holding that copy, is kept all the same.
TEST_F(PackTest, AFileReplacedAfterItsCheckIsKept) {
  const std::string news = "news of the week\r\n";
  host.files.AddFile(In("NEWS.TXT"), "the copy checked\r\n");
  platform::FileStatus checked;
  ASSERT_EQ(host.files.Stat(In("NEWS.TXT"), &checked), 0);
  host.files.AddFile(In("NEWS.NEW"), news);
  ASSERT_EQ(host.files.Rename(In("NEWS.NEW"), In("NEWS.TXT")), 0);
  ArchiverLeaves("NEWS.rar", MakeArchive({{"NEWS.TXT", news}}), 0);
  LeaseAtErase at_erase{platform::kNoFile, "NEWS.HDR", false, checked};
  EXPECT_FALSE(PackWithDescription("NEWS.TXT", "NEWS.HDR", &at_erase));
  EXPECT_EQ(host.files.Contents(In("NEWS.TXT")), news);
  EXPECT_EQ(LogLines().back(), Kept("NEWS.TXT", "NEWS"));
  // Unchanged since its check, it goes.
  ASSERT_EQ(host.files.Stat(In("NEWS.TXT"), &checked), 0);
  host.files.Remove(In("NEWS.rar"));
  at_erase.checked = checked;
  EXPECT_TRUE(PackWithDescription("NEWS.TXT", "NEWS.HDR", &at_erase));
  EXPECT_FALSE(host.files.Exists(In("NEWS.TXT")));
}

// The host failing the check's reads keeps the file: a check that could not
// read the archive proves nothing. (A single failed open or read is tried
// again by the check; here every one fails, and the log's own read of its
// tail may then stop the run, as a disk read error does.)
TEST_F(PackTest, AnArchiveThatCannotBeReadBackKeepsTheFile) {
  using Call = fakes::FakeFileSystem::Call;
  const std::string news = "news of the week\r\n";
  const Call calls[] = {Call::kRead, Call::kSize, Call::kSeek};
  for (const Call call : calls) {
    const std::string dir = EnterFreshDir();
    host.files.AddFile(dir + "/NEWS.TXT", news);
    host.commands.effect = [&](std::string_view, std::string_view) {
      host.files.AddFile(dir + "/NEWS.rar", MakeArchive({{"NEWS.TXT", news}}));
      host.files.FailNthCall(call, 1, platform::kDosDiskRead, true);
      return platform::ChildOutcome{0, 0};
    };
    bool packed = true;
    const int exit_code =
        fakes::ExitCodeOf([&] { packed = PackWithDescription("NEWS.TXT", "NEWS.HDR"); });
    EXPECT_TRUE(exit_code == -1 || exit_code == platform::kDosDiskRead) << static_cast<int>(call);
    if (exit_code == -1) {
      EXPECT_FALSE(packed) << static_cast<int>(call);
    }
    EXPECT_EQ(host.files.Contents(dir + "/NEWS.TXT"), news) << static_cast<int>(call);
    host.files.FailNthCall(call, 1, 0);
  }
}

TEST_F(PackTest, ReadOnlyPlainFileThatCannotBeDeletedIsLogged) {
  host.files.AddFile(In("README"), "read me");
  host.files.SetReadOnly(In("README"), true);
  ArchiverLeaves("README.rar", MakeArchive({{"README", "read me"}}), 0);
  PackHeaderOnly("README", "README.HDR");
  EXPECT_TRUE(host.files.Exists(In("README")));
  EXPECT_EQ(LogLines(), (Lines{Packing("README", "README"),
                               Cat("Не могу удалить "_cp, "README",
                                   " - возможно отсутствует. (все сделано раньше?)"_cp)}));
}

// Once tools.zip is inside tools.rar and erased, no adding command makes a
// new tools.zip of the description and the header alone.
TEST_F(PackTest, LowerCaseArchiveIsPackedAndNotMadeAgain) {
  host.files.AddFile(In("tools.zip"), "zip bytes");
  ArchiverLeaves("tools.rar", MakeArchive({{"tools.zip", "zip bytes"}}), 0);
  EXPECT_TRUE(PackWithDescription("tools.zip", "TOOLS.HDR"));
  EXPECT_FALSE(host.files.Exists(In("tools.zip")));
  EXPECT_EQ(host.commands.Arguments(), Lines{N("tools.rar tools.zip file_id.diz TOOLS.HDR ")});
  EXPECT_EQ(LogLines(), Lines{Packing("tools.zip", "tools")});
}

// BASE.rar of x.rar is x.rar itself: it is added to, never packed into itself.
TEST_F(PackTest, LowerCaseRarIsAddedToAsTheArchiveItIs) {
  const std::string rar = MakeArchive({{"INSIDE.TXT", "inside"}});
  host.files.AddFile(In("x.rar"), rar);
  EXPECT_TRUE(PackWithDescription("x.rar", "X.HDR"));
  EXPECT_EQ(host.commands.Arguments(), Lines{N("x.rar file_id.diz X.HDR >nul")});
  EXPECT_EQ(LogLines(), Lines{Cat("Архивирование в файл : "_cp, "x.rar")});
}

TEST_F(PackTest, LogLinesOfTheArchiveCase) {
  struct Case {
    const char* what;
    Routine routine;
    const char* name;
    const char* arc_no_arc;
    const char* hdr_in_arc;
    std::string line;
    std::size_t commands;
  };
  const Case cases[] = {
      {"with description", kWith, "TOOLS.ZIP", "YES", "YES",
       Cat("Архивирование в файл : "_cp, "TOOLS.ZIP"), 1},
      {"header only", kOnly, "TOOLS.ZIP", "YES", "YES",
       Cat("Архивирование только HDR в файл : "_cp, "TOOLS.ZIP"), 1},
      {"header only, nothing to add", kOnly, "TOOLS.ZIP", "YES", "NO",
       Cat("Архивирование только HDR в файл : "_cp, "TOOLS.ZIP"), 0},
      {"HA by substring", kWith, "DATA.HAM", "YES", "YES",
       Cat("Архивирование в файл : "_cp, "DATA.HAM"), 1},
      {"no new archives: plain file gets the line, no command", kWith, "NEWS.TXT", "NO", "YES",
       Cat("Архивирование в файл : "_cp, "NEWS.TXT"), 0},
      {"a long name whole", kWith, "MY-LONG-TOOLS.ZIP", "YES", "YES",
       Cat("Архивирование в файл : "_cp, "MY-LONG-TOOLS.ZIP"), 1},
      {"an archive that is not there gets no command", kWith, "GONE.ZIP", "YES", "YES",
       Cat("Архивирование в файл : "_cp, "GONE.ZIP"), 0},
  };
  for (const Case& c : cases) {
    host.commands.calls.clear();
    if (std::string_view(c.name) != "GONE.ZIP") host.files.AddFile(In(c.name), "received");
    Settings.ARCnoARC = c.arc_no_arc;
    Settings.HDRinARC = c.hdr_in_arc;
    const std::size_t mark = LogMark();
    Pack(c.routine, c.name, "X.HDR");
    EXPECT_EQ(LogSince(mark), Lines{c.line}) << c.what;
    EXPECT_EQ(host.commands.calls.size(), c.commands) << c.what;
  }
}

TEST_F(PackTest, NewArchiveLineNamesALongFileWhole) {
  Pack(kWith, "release-notes-2026.txt", "X.HDR");
  EXPECT_EQ(LogLines(), (Lines{Packing("release-notes-2026.txt", "release-notes-2026"),
                               Kept("release-notes-2026.txt", "release-notes-2026")}));
}

// A "File:" value is often padded; the name on disk and in the archive is not.
TEST_F(PackTest, PaddedNameIsProvenByItsUnpaddedMember) {
  host.files.AddFile(In("NEWS.TXT"), "news");
  ArchiverLeaves("NEWS.rar", MakeArchive({{"NEWS.TXT", "news"}}), 0);
  EXPECT_TRUE(PackWithDescription("NEWS.TXT    ", "NEWS.HDR"));
  EXPECT_FALSE(host.files.Exists(In("NEWS.TXT")));
}

// A received NEWS.RAR is never NEWS.TXT's new archive: neither packed into
// nor replaced by the respelling; the file is kept.
TEST_F(PackTest, AReceivedArchiveOfTheNewArchivesNameIsLeftAlone) {
  host.files.AddFile(In("NEWS.TXT"), "news");
  host.files.AddFile(In("NEWS.RAR"), "a file of the listed spelling");
  ArchiverLeaves("NEWS.rar", MakeArchive({{"NEWS.TXT", "news"}}), 0);
  EXPECT_FALSE(PackWithDescription("NEWS.TXT", "NEWS.HDR"));
  EXPECT_EQ(host.files.Contents(In("NEWS.RAR")), "a file of the listed spelling");
  EXPECT_FALSE(host.files.Exists(In("NEWS.rar")));
  EXPECT_TRUE(host.files.Exists(In("NEWS.TXT")));
  EXPECT_EQ(LogLines(), (Lines{Packing("NEWS.TXT", "NEWS"), AlreadyThere("NEWS.TXT", "NEWS")}));
}

// An adding command that fails leaves the archive as its archiver left it,
// and the file counts as kept: the caller takes its listing back and keeps
// its header. A name with two kinds gets no second command after a failed
// first.
TEST_F(PackTest, AnAddingCommandThatFailsKeepsTheFileWithTheArchiversCode) {
  struct Case {
    Routine routine;
    const char* name;
    platform::ChildOutcome outcome;  // of every adding command
    bool packed;
    Lines logged;  // after the archiving line
    std::size_t commands;
  };
  const auto kept = [](const char* name, const char* code) {
    return Cat("Файл "_cp, name, " оставлен: архиватор вернул код "_cp, code, ".");
  };
  const Case cases[] = {
      {kWith, "PACK.ZIP", {0, 0, 0}, true, {}, 1},
      {kWith, "PACK.ZIP", {0, 3, 0}, false, {kept("PACK.ZIP", "3")}, 1},
      {kOnly, "PACK.ZIP", {0, 3, 0}, false, {kept("PACK.ZIP", "3")}, 1},
      {kWith, "PACK.ZIP    ", {0, 9, 0}, false, {kept("PACK.ZIP", "9")}, 1},
      {kWith, "GAME.RAR", {2, 0, 0}, false, {kept("GAME.RAR", "2")}, 1},
      {kWith,
       "UTIL.ARJ",
       {0, 143, 4},
       false,
       {Cat("Команда "_cp, "arj", " прервана: работала дольше "_cp, "4", " сек."_cp),
        kept("UTIL.ARJ", "143")},
       1},
      {kWith, "A.RAR.ZIP", {0, 1, 0}, false, {kept("A.RAR.ZIP", "1")}, 1},
      {kWith, "A.RAR.ZIP", {0, 0, 0}, true, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" exit ") + std::to_string(c.outcome.exit_code));
    const std::string dir = EnterFreshDir();
    const std::string on_disk(WithoutTrailingBlanks(c.name));
    host.files.AddFile(dir + "/" + on_disk, "received");
    host.commands.calls.clear();
    host.commands.outcome = c.outcome;
    const std::size_t mark = LogMark() + 1;
    const bool packed =
        c.routine == kWith ? PackWithDescription(c.name, "X.HDR") : PackHeaderOnly(c.name, "X.HDR");
    EXPECT_EQ(packed, c.packed);
    EXPECT_EQ(LogSince(mark), c.logged);
    EXPECT_EQ(host.commands.calls.size(), c.commands);
    EXPECT_EQ(host.files.Contents(dir + "/" + on_disk), "received");
  }
}

TEST_F(PackTest, CallersHeaderTextIsNotChanged) {
  Settings.HDRinARC = "NO";
  const Text<255> header("X.HDR");
  PackWithDescription("PACK.ZIP", header);
  EXPECT_EQ(header, "X.HDR");
}

}  // namespace
}  // namespace kalvrex
