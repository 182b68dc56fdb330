/*
 * Checks the two readers of a received file's header. HeaderFileName finds the file's name and
 * returns a problem code when it cannot, while WriteDescription turns the subject and area lines
 * into file_id.diz, returns the name it stopped at, and ends the run when a file fails it. Each
 * test puts a header on the fake disk, calls one of them, and compares the result, the console
 * with its colours, the log and the files left open. Settings.WriteFr decides whether area lines
 * go into the description, so it is set before the call where that matters.
 */
#include "header/header_file.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>

#include "header_test_env.h"
#include "platform/dos_error.h"

namespace kalvrex {
namespace {

using fakes::ExitCodeOf;
using testing_header::HeaderTest;
using testing_header::InColor;
using testing_header::Red;

class HeaderFileTest : public HeaderTest {
 protected:
  // Uses the same name each time, so that a table's next case replaces the header of the one
  // before.
  void AddHeader(const std::string& bytes) { host.files.AddFile(In("NEWS.HDR"), bytes); }
};

// The label may stand anywhere in the line, but the name is cut by position: the first 8
// characters go, whatever they are. "xFile:abNEWS.TXT" therefore gives NEWS.TXT, and "Subj:   see
// File: X" gives "see File: X".
TEST_F(HeaderFileTest, FileNameIsColumnsNineToTwentyOfTheFirstFileLine) {
  struct Case {
    const char* what;
    std::string header;
    std::string name;
  };
  // Length decides on the 12-column limit. A.TXT with 12 blanks after it is a short name once its
  // padding is set aside, so it is cut to 12 characters, blanks included; release-notes-2026.txt
  // is longer than 12 without its padding, so it comes back whole and unpadded. Lines are read up
  // to 100 characters: after 96 x's only "File" still fits, without its colon, so that line holds
  // no label and the next one gives OK.
  const Case cases[] = {
      {"label in column 1", "Area:   R50\r\nFile:   NEWS.TXT\r\n", "NEWS.TXT"},
      {"label not in column 1", "  File: NEWS.TXT\r\n", "NEWS.TXT"},
      {"columns 1 to 8 go whatever they hold", "xFile:abNEWS.TXT\r\n", "NEWS.TXT"},
      {"other letter case is no label", "FILE:   WRONG.TXT\r\nFile:   RIGHT.TXT\r\n", "RIGHT.TXT"},
      {"line of 8 characters", "File:   \r\n", ""},
      {"line shorter than 8", "File:\r\n", ""},
      {"value longer than 12 is a name whole", "File:   ABCDEFGHIJKLMNOP.TXT\r\n",
       "ABCDEFGHIJKLMNOP.TXT"},
      {"long name without its padding", "File:   release-notes-2026.txt   \r\n",
       "release-notes-2026.txt"},
      {"padded DOS name keeps 12", "File:   A.TXT            \r\n", "A.TXT       "},
      {"trailing blanks stay", "File:   A.TXT   \r\n", "A.TXT   "},
      {"last line without line end", "Subj:   news\r\nFile:   NEWS.TXT", "NEWS.TXT"},
      {"first file line wins", "File:   ONE.TXT\r\nFile:   TWO.TXT\r\n", "ONE.TXT"},
      {"label inside a subject", "Subj:   see File: X\r\nFile:   NEWS.TXT\r\n", "see File: X"},
      // A header that a Linux tool wrote.
      {"bare LF ends a line", "Subj:   a\nFile:   B.TXT\n", "B.TXT"},
      {"CR alone ends a line", "Subj:   a\rFile:   B.TXT\r", "B.TXT"},
      {"NUL bytes are characters", std::string("File:   A\0B.TXT\r\n", 18),
       std::string("A\0B.TXT", 7)},
      {"100 KB line before", std::string(100000, 'x') + "File: HIDDEN\r\nFile:   NEWS.TXT\r\n",
       "NEWS.TXT"},
      {"label cut off by the 100-character line",
       std::string(96, 'x') + "File: HIDDEN\r\nFile:   OK\r\n", "OK"},
  };
  for (const Case& c : cases) {
    AddHeader(c.header);
    const HeaderFileLine line = HeaderFileName("NEWS.HDR");
    EXPECT_EQ(line.name.str(), c.name) << c.what;
    EXPECT_EQ(line.problem, 0) << c.what;
    // The header must be closed again on each way out, the empty name and the overlong line
    // included.
    EXPECT_EQ(host.files.open_files(), 0u) << c.what;
  }
}

TEST_F(HeaderFileTest, HeaderWithoutFileLineIsReportedWithSix) {
  const char* const headers[] = {
      "", "Area:   R50\r\nSubj:   news\r\n", "FILE:   NEWS.TXT\r\n",
      "Subj:   news\r\n\x1A"
      "File:   NEWS.TXT\r\n",  // Ctrl-Z ends the text
  };
  for (const char* header : headers) {
    AddHeader(header);
    // A known colour is set first, to show that this message is printed in whatever colour is
    // current, unlike the red one for a header that does not open.
    host.console.SetColor(platform::kLightGrey);
    const std::size_t shown = host.console.lines().size();
    const std::size_t logged = LogLines().size();
    EXPECT_EQ(HeaderFileName("NEWS.HDR").problem, 6) << header;
    const std::string message =
        Cat("ERROR : файл "_cp, "NEWS.HDR", " имеет неправельный формат"_cp);
    ASSERT_EQ(host.console.lines().size(), shown + 1);
    EXPECT_EQ(ConsoleLines().back(), InColor(message, platform::kLightGrey));
    ASSERT_EQ(LogLines().size(), logged + 1);
    EXPECT_EQ(LogLines().back(), message);
    // The report itself opens the log, so the log is left out of the count; the header must be
    // closed even when no file line was found.
    EXPECT_EQ(OpenFilesButTheLog(), 0u);
  }
}

TEST_F(HeaderFileTest, HeaderThatDoesNotOpenIsReportedWithFive) {
  host.files.AddDir(In("DIR.HDR"));  // a directory is no header
  for (const char* name : {"MISSING.HDR", "DIR.HDR"}) {
    host.console.SetColor(platform::kLightGrey);
    const std::size_t shown = host.console.lines().size();
    EXPECT_EQ(HeaderFileName(name).problem, 5) << name;
    const std::string message = Cat("ERROR : Не могу открыть файл : "_cp, name);
    // Two lines are due: an empty one in the old colour, then the message in red. The colour stays
    // white afterwards.
    ASSERT_EQ(host.console.lines().size(), shown + 2);
    EXPECT_EQ(ConsoleLines()[shown], InColor("", platform::kLightGrey));
    EXPECT_EQ(ConsoleLines()[shown + 1], Red(message));
    EXPECT_EQ(host.console.color(), platform::kWhite);
    EXPECT_EQ(LogLines().back(), message);
  }
}

TEST_F(HeaderFileTest, DescriptionFromSubjectLines) {
  // The area line is two blanks, the From text, a blank and the value of the Area: line.
  const std::string area = Cat("  ", Settings.From, " R50.FILES");
  struct Case {
    const char* what;
    const char* write_fr;
    std::string header;
    std::string diz;
    std::string name_after;
  };
  // A subject is written when it is met, followed by the latest area text if WriteFr is exactly
  // "YES"; with no area yet that line is a single blank. A subject that is empty or one blank
  // becomes the third argument, but two blanks stay. Area: is looked for first, and only under
  // "YES", so "Subj:   Area: X" is then an area line and no subject. In "Subj:   see File:
  // X.TXT" the 8 columns are cut twice, once for the subject and once for the name, which leaves
  // ":   X.TXT".
  const Case cases[] = {
      {"subject and area line", "YES",
       "Area:   R50.FILES\r\nSubj:   Weekly news\r\nFile:   NEWS.TXT\r\n",
       "Weekly news\r\n" + area + "\r\n", "NEWS.TXT"},
      {"WriteFr compared exactly", "Yes",
       "Area:   R50.FILES\r\nSubj:   Weekly news\r\nFile:   NEWS.TXT\r\n", "Weekly news\r\n",
       "NEWS.TXT"},
      {"subject before any area line", "YES",
       "Subj:   one\r\nArea:   R50.FILES\r\nSubj:   two\r\nFile:   N\r\n",
       "one\r\n \r\ntwo\r\n" + area + "\r\n", "N"},
      {"each subject takes the last area", "YES",
       "Area:   OLD\r\nArea:   R50.FILES\r\nSubj:   one\r\nFile:   N\r\n",
       "one\r\n" + area + "\r\n", "N"},
      {"empty subject is the file name", "NO", "Subj:\r\nSubj:   \r\nFile:   N\r\n",
       "IN.TXT\r\nIN.TXT\r\n", "N"},
      {"one blank is the file name", "NO", "Subj:    \r\nFile:   N\r\n", "IN.TXT\r\n", "N"},
      {"two blanks stay", "NO", "Subj:     \r\nFile:   N\r\n", "  \r\n", "N"},
      {"blanks around a subject stay", "NO", "Subj:    a b  \r\nFile:   N\r\n", " a b  \r\n", "N"},
      {"no subject lines", "YES", "Area:   R50\r\nFile:   N\r\n", "", "N"},
      {"subject holding Area: is an area line", "YES",
       "Subj:   Area: X\r\nSubj:   one\r\nFile:   N\r\n",
       Cat("one\r\n  ", Settings.From, " Area: X\r\n"), "N"},
      {"subject holding Area: without WriteFr", "NO", "Subj:   Area: X\r\nFile:   N\r\n",
       "Area: X\r\n", "N"},
      {"subject holding File: ends the header", "NO",
       "Subj:   see File:   X.TXT\r\nSubj:   never\r\n", "see File:   X.TXT\r\n", ":   X.TXT"},
      {"file name comes back up to 100", "NO", "File:   " + std::string(150, 'n') + "\r\n", "",
       std::string(100, 'n')},
      {"lines after the file line are not read", "NO", "File:   N\r\nSubj:   late\r\n", "", "N"},
  };
  for (const Case& c : cases) {
    Settings.WriteFr = c.write_fr;
    AddHeader(c.header);
    const Text<100> name = WriteDescription("NEWS.HDR", Settings.From, "IN.TXT");
    EXPECT_EQ(Diz(), c.diz) << c.what;
    EXPECT_EQ(name.str(), c.name_after) << c.what;
    EXPECT_EQ(host.files.open_files(), 0u) << c.what;
  }
}

TEST_F(HeaderFileTest, DescriptionLinesAreReadUpTo255Characters) {
  Settings.WriteFr = "YES";
  const std::string long_area(300, 'a');
  const std::string long_subject(300, 's');
  AddHeader("Area:   " + long_area + "\r\nSubj:   " + long_subject + "\r\nFile:   N\r\n");
  WriteDescription("NEWS.HDR", Settings.From, "IN.TXT");
  // The area text holds 255 characters; its line gets one blank more.
  const std::string area_text = Cat(" ", Settings.From, " ", long_area).substr(0, 255);
  // 255 characters of the subject line are read, and less the 8 columns of the label 247 remain.
  // The area line also loses its 8 columns, so From and its two blanks must make up at least 8
  // characters for the text to reach 255.
  EXPECT_EQ(Diz(), std::string(247, 's') + "\r\n " + area_text + "\r\n");
}

TEST_F(HeaderFileTest, DescriptionReplacesAnOldOne) {
  // The old text is longer than the new one, so a file overwritten without being cut to length
  // would show leftover bytes.
  host.files.AddFile(In("file_id.diz"), "old description that is longer\r\n");
  AddHeader("Subj:   new\r\nFile:   N\r\n");
  Settings.WriteFr = "NO";
  WriteDescription("NEWS.HDR", Settings.From, "N");
  EXPECT_EQ(Diz(), "new\r\n");
}

TEST_F(HeaderFileTest, DescriptionFailuresEndTheRunWithThree) {
  struct Case {
    const char* what;
    const char* header;
    bool diz_read_only;
    std::string_view shown;
    std::string_view logged;
  };
  // The log's wording lacks the blank that the console has after the colon, so the two texts are
  // kept apart.
  const Case cases[] = {
      {"header does not open", "MISSING.HDR", false, "ERROR : Не могу открыть *.hdr фал"_cp,
       "ERROR :Не могу открыть *.hdr фал"_cp},
      {"file_id.diz cannot be created", "NEWS.HDR", true, "ERROR : Не могу создать file_id.diz"_cp,
       "ERROR :Не могу создать file_id.diz"_cp},
  };
  AddHeader("Subj:   new\r\nFile:   N\r\n");
  for (const Case& c : cases) {
    // Laid afresh for each case. The old description must outlive both failures, which means the
    // header has to open before file_id.diz is created: the other order would empty it for a
    // missing header.
    host.files.AddFile(In("file_id.diz"), "kept\r\n");
    // Set in both directions, so the state of the file follows from the case and not from the one
    // before it.
    host.files.SetReadOnly(In("file_id.diz"), c.diz_read_only);
    host.console.SetColor(platform::kLightGrey);
    EXPECT_EQ(ExitCodeOf([&] { WriteDescription(c.header, Settings.From, "N"); }), 3) << c.what;
    EXPECT_EQ(ConsoleLines().back(), InColor(c.shown, platform::kLightGrey)) << c.what;
    EXPECT_EQ(LogLines().back(), c.logged) << c.what;
    EXPECT_EQ(Diz(), "kept\r\n") << c.what;
  }
}

TEST_F(HeaderFileTest, FullDiskWhileWritingTheDescriptionStopsTheRun) {
  AddHeader("Subj:   new\r\nFile:   N\r\n");
  // Writes fail from the first one on. The run must end with the write error as its exit code, not
  // leave a cut description and go on.
  host.files.FailWritesFrom(1, platform::kDosDiskWrite);
  EXPECT_EQ(ExitCodeOf([&] { WriteDescription("NEWS.HDR", Settings.From, "N"); }), 101);
  EXPECT_TRUE(host.console.lines().back().text.starts_with("Runtime error 101 at "));
}

// A header the disk cannot read, or a description that does not close:
// the unchecked-I/O stop with the host's error, not a header taken as empty.
TEST_F(HeaderFileTest, ReadAndCloseFailuresStopTheRunWithTheirError) {
  using Call = fakes::FakeFileSystem::Call;
  struct Case {
    const char* what;
    Call call;
    std::function<void()> body;
  };
  // The bodies are kept as functions because the fault has to be armed first and the call made
  // inside ExitCodeOf, which catches the end of the run.
  const Case cases[] = {
      {"the header's read", Call::kRead, [] { HeaderFileName("NEWS.HDR"); }},
      {"the description's close", Call::kClose,
       [] { WriteDescription("NEWS.HDR", Settings.From, "N"); }},
  };
  for (const Case& c : cases) {
    AddHeader("Subj:   new\r\nFile:   N\r\n");
    // The close fails with the disk read error too, an unlikely one for it, which shows that the
    // host's own code is passed on: exit code and message both say 100.
    host.files.FailNthCall(c.call, 1, platform::kDosDiskRead, true);
    EXPECT_EQ(ExitCodeOf(c.body), platform::kDosDiskRead) << c.what;
    EXPECT_TRUE(host.console.lines().back().text.starts_with("Runtime error 100 at ")) << c.what;
    // Sets the error back to 0, so that the fault does not reach into the next case.
    host.files.FailNthCall(c.call, 1, 0);
  }
}

}  // namespace
}  // namespace kalvrex
