/*
 * Appends entries to the list files.bbs on a faked host and checks the resulting bytes, log,
 * console and exit codes. ArchiveNameFor turns a file's name into the one listed, and file_id.diz
 * supplies the description. The entry goes after the list's existing text, and the append returns
 * the offset where it began, which CutFilesBbs takes to undo it. AppendFilesBbs does all of this
 * in one call. With a CheckedList the order is CheckFilesBbsWritable, then AppendEntry, then the
 * cut, through the same object.
 */
#include "archive/files_bbs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "archive_test_env.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"
#include "run/run_log.h"
#include "text/cp866.h"

namespace kalvrex {
namespace {

using testing_archive::ArchiveTest;

class FilesBbsTest : public ArchiveTest {
 protected:
  std::string Bbs() const { return host.files.Contents(In("files.bbs")); }
};

// The archive name applies only when ARCnoARC is exactly "YES"; "Yes" counts as no. These short
// names are cut at the first ".", so A.B.C becomes A.RAR. Archive kinds are matched in upper case
// and by substring: DATA.HAM keeps its name because of ".HA", while tools.zip is treated as a
// plain file and becomes tools.RAR.
TEST_F(FilesBbsTest, ArchiveNameForListsAPlainFileUnderItsNewArchive) {
  struct Case {
    const char* name;
    const char* arc_no_arc;
    const char* listed;
  };
  const Case cases[] = {
      {"NEWS.TXT", "YES", "NEWS.RAR"},
      {"README", "YES", "README.RAR"},
      {"A.B.C", "YES", "A.RAR"},
      {"TOOLS.ZIP", "YES", "TOOLS.ZIP"},
      {"tools.zip", "YES", "tools.RAR"},
      {"DATA.HAM", "YES", "DATA.HAM"},
      {"NEWS.TXT", "NO", "NEWS.TXT"},
      {"NEWS.TXT", "Yes", "NEWS.TXT"},
      {"ABCDEFGHIJKL", "YES", "ABCDEFGHIJKL.RAR"},
  };
  for (const Case& c : cases) {
    Settings.ARCnoARC = c.arc_no_arc;
    EXPECT_EQ(ArchiveNameFor(c.name), c.listed) << c.name << " ARCnoARC=" << c.arc_no_arc;
  }
}

// A listed name shorter than 12 characters is padded to 12 and the text follows at once; a name of
// 12 or more gets one blank instead. NEWS.RAR has 8 characters and so 4 blanks. Later lines are
// indented by 13 blanks, or by 19 with the counter, since "[000] " adds 6. An empty description
// still yields a complete line, and what follows the 255th character of a line is dropped without
// spilling into the next entry line.
TEST_F(FilesBbsTest, EntryLayouts) {
  const std::string news = "Weekly news digest\r\nissue 12\r\nplain text\r\n";
  struct Case {
    const char* what;
    const char* name;
    const char* counter;
    const char* arc_no_arc;
    std::string diz;
    std::string entry;
  };
  const Case cases[] = {
      {"without counter", "NEWS.TXT", "NO", "YES", news,
       "NEWS.RAR    Weekly news digest\r\n"
       "             issue 12\r\n"
       "             plain text\r\n"},
      {"with counter", "NEWS.TXT", "YES", "YES", news,
       "NEWS.RAR    [000] Weekly news digest\r\n"
       "                   issue 12\r\n"
       "                   plain text\r\n"},
      {"counter compared exactly", "NEWS.TXT", "Yes", "YES", "one\r\n", "NEWS.RAR    one\r\n"},
      {"own name when not packed", "NEWS.TXT", "NO", "NO", "one\r\n", "NEWS.TXT    one\r\n"},
      {"12-character name gets no blank", "ABCDEFGH.TXT", "NO", "NO", "one\r\ntwo\r\n",
       "ABCDEFGH.TXT one\r\n"
       "             two\r\n"},
      {"12-character name with counter", "ABCDEFGH.TXT", "YES", "NO", "one\r\ntwo\r\n",
       "ABCDEFGH.TXT [000] one\r\n"
       "                   two\r\n"},
      {"16-character listed name", "ABCDEFGHIJKL", "NO", "YES", "one\r\n",
       "ABCDEFGHIJKL.RAR one\r\n"},
      {"empty description", "NEWS.TXT", "NO", "YES", "", "NEWS.RAR    \r\n"},
      {"empty description with counter", "NEWS.TXT", "YES", "YES", "", "NEWS.RAR    [000] \r\n"},
      {"last line without line end", "A.ZIP", "NO", "YES", "one\r\ntwo",
       "A.ZIP       one\r\n"
       "             two\r\n"},
      {"empty line inside", "A.ZIP", "NO", "YES", "one\r\n\r\ntwo\r\n",
       "A.ZIP       one\r\n"
       "             \r\n"
       "             two\r\n"},
      {"Ctrl-Z ends the description", "A.ZIP", "NO", "YES", "one\r\n\x1Atwo\r\n",
       "A.ZIP       one\r\n"},
      {"300-character line keeps 255", "A.ZIP", "NO", "YES", std::string(300, 'd') + "\r\nend\r\n",
       "A.ZIP       " + std::string(255, 'd') + "\r\n             end\r\n"},
  };
  for (const Case& c : cases) {
    // Without this the entry would land behind the previous case's, and the comparison with a
    // single entry would fail.
    host.files.Remove(In("files.bbs"));
    Settings.Counter = c.counter;
    Settings.ARCnoARC = c.arc_no_arc;
    host.files.AddFile(In("file_id.diz"), c.diz);
    AppendFilesBbs(c.name);
    EXPECT_EQ(Bbs(), c.entry) << c.what;
    // A handle left open by the append would show here; the log is the one file allowed to stay
    // open.
    EXPECT_EQ(OpenFilesButTheLog(), 0u) << c.what;
  }
}

// A closing Ctrl-Z is sought in the last 128 bytes and cut off, as text after it would lie beyond
// the end of the list. Only a full CR LF counts as a line end, so a list ending in a bare LF or a
// lone CR gets both bytes added.
TEST_F(FilesBbsTest, AppendsAfterWhatIsThere) {
  // Long enough to push the Ctrl-Z out of reach: the list is 4 + 200 + 2 = 206 bytes, its last 128
  // start at offset 78, and the Ctrl-Z is at offset 3.
  const std::string old_tail(200, 'x');
  struct Case {
    const char* what;
    std::string before;
    std::string kept;
  };
  const Case cases[] = {
      {"closing Ctrl-Z is overwritten", "OLD.TXT     old\r\n\x1A", "OLD.TXT     old\r\n"},
      {"Ctrl-Z before the last 128 bytes stays", "OLD\x1A" + old_tail + "\r\n",
       "OLD\x1A" + old_tail + "\r\n"},
      {"no Ctrl-Z", "OLD.TXT     old\r\n", "OLD.TXT     old\r\n"},
      // An entry starts on a fresh line, whatever the list ended in.
      {"no final line end", "OLD.TXT     old", "OLD.TXT     old\r\n"},
      {"a bare LF at the end", "OLD.TXT     old\n", "OLD.TXT     old\n\r\n"},
      {"a CR alone at the end", "OLD.TXT     old\r", "OLD.TXT     old\r\r\n"},
      {"text then a closing Ctrl-Z", "OLD.TXT     old\x1A", "OLD.TXT     old\r\n"},
      {"one byte", "x", "x\r\n"},
  };
  for (const Case& c : cases) {
    host.files.AddFile(In("files.bbs"), c.before);
    host.files.AddFile(In("file_id.diz"), "new\r\n");
    AppendFilesBbs("NEWS.TXT");
    EXPECT_EQ(Bbs(), c.kept + "NEWS.RAR    new\r\n") << c.what;
  }
}

// The check before a header's first write tells where the entry will
// begin, which the record of the work under way keeps, and changes
// nothing; the list stays open for the header's entry and its cut, which
// still see what someone else wrote in between.
TEST_F(FilesBbsTest, TheCheckedListTakesTheEntryAndItsCut) {
  const std::string entry = "NEWS.RAR    new\r\n";
  struct Case {
    const char* what;
    std::optional<std::string> list;
    std::string written_between;  // by someone else, after the check
    // Offset the check foresees, with a closing Ctrl-Z already discounted. It can be outdated by
    // the time of the append: after "NEW" is added to "OLD\r\n" the check still says 5, but the
    // entry begins at 8.
    std::uint64_t next_entry;
    std::string kept;    // what the append keeps, and the cut goes back to
    std::string listed;  // before the entry, once appended
  };
  const Case cases[] = {
      {"no list yet", std::nullopt, "", 0, "", ""},
      {"a list", "OLD\r\n", "", 5, "OLD\r\n", "OLD\r\n"},
      {"its closing Ctrl-Z, cut by the append", "OLD\r\n\x1A", "", 5, "OLD\r\n", "OLD\r\n"},
      {"no line end at its end", "OLD", "", 3, "OLD", "OLD\r\n"},
      {"written to after the check", "OLD\r\n", "NEW\x1A", 5, "OLD\r\nNEW", "OLD\r\nNEW\r\n"},
      {"an empty list", "", "", 0, "", ""},
  };
  for (const Case& c : cases) {
    host.files.Remove(In("files.bbs"));
    if (c.list) host.files.AddFile(In("files.bbs"), *c.list);
    CheckedList list;
    CheckFilesBbsWritable(&list);
    EXPECT_EQ(list.next_entry(), c.next_entry) << c.what;
    // Checking must not create a missing list; only the append may.
    EXPECT_EQ(host.files.Exists(In("files.bbs")), c.list.has_value()) << c.what;
    if (c.list) {
      EXPECT_EQ(Bbs(), *c.list) << c.what;
      if (!c.written_between.empty()) {
        // Changes the contents while the CheckedList is still held, so the append has to look at
        // the end of the list again and not rely on what the check saw.
        host.files.AddFile(In("files.bbs"), *c.list + c.written_between);
      }
    }
    const std::uint64_t began = AppendEntry("NEWS.TXT", entry, &list);
    EXPECT_EQ(Bbs(), c.listed + entry) << c.what;
    // The start is counted before any line end the append adds. For "OLD" it is 3, although the
    // entry's own text starts at 5, so a cut to it removes the added CR LF too. A closing Ctrl-Z
    // is not brought back by the cut.
    EXPECT_EQ(began, c.kept.size()) << c.what;
    CutFilesBbs(began, &list);
    EXPECT_EQ(Bbs(), c.kept) << c.what;
  }
  // Made read-only after the check, the list takes no entry and no cut
  // through the open it was checked by, as a fresh open for writing would
  // take none.
  host.files.AddFile(In("files.bbs"), "OLD\r\n");
  {
    CheckedList list;
    CheckFilesBbsWritable(&list);
    host.files.SetReadOnly(In("files.bbs"), true);
    EXPECT_THROW(AppendEntry("NEWS.TXT", entry, &list), platform::DirectoryLeft);
  }
  // Needed so that the next check passes; a read-only list is refused there already.
  host.files.SetReadOnly(In("files.bbs"), false);
  {
    CheckedList list;
    CheckFilesBbsWritable(&list);
    const std::uint64_t began = AppendEntry("NEWS.TXT", entry, &list);
    host.files.SetReadOnly(In("files.bbs"), true);
    // A refused cut ends the run with the access-denied code, whereas a refused append throws
    // DirectoryLeft. The entry then stays in the list.
    EXPECT_EQ(fakes::ExitCodeOf([&] { CutFilesBbs(began, &list); }), platform::kDosAccessDenied);
    EXPECT_EQ(Bbs(), "OLD\r\n" + entry);
  }
  // The list is still read-only from the block above, so here the check itself throws.
  CheckedList list;
  EXPECT_THROW(CheckFilesBbsWritable(&list), platform::DirectoryLeft);
}

// The append does not look for an entry already there: the same file listed twice gives two
// identical lines.
TEST_F(FilesBbsTest, TwoCallsAppendTwoEntries) {
  host.files.AddFile(In("file_id.diz"), "same\r\n");
  AppendFilesBbs("NEWS.TXT");
  AppendFilesBbs("NEWS.TXT");
  EXPECT_EQ(Bbs(), "NEWS.RAR    same\r\nNEWS.RAR    same\r\n");
}

TEST_F(FilesBbsTest, ListsAndLogsALongNameWhole) {
  // Keeps the listed name equal to the file's own, so the 16 characters can be compared unchanged
  // in both the list and the log.
  Settings.ARCnoARC = "NO";
  host.files.AddFile(In("file_id.diz"), "d\r\n");
  AppendFilesBbs(Text<100>("LONGFILENAME.TXT"));
  EXPECT_EQ(Bbs(), "LONGFILENAME.TXT d\r\n");
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            Cat("Записываю в files.bbs описание файла "_cp, "LONGFILENAME.TXT")});
}

// Names longer than 12 characters, once trailing blanks are gone, follow other rules than short
// ones: they are cut at the last "." and only the last extension tells the kind. So
// linux-tools-1.2.3.tar.gz loses just ".gz". A name that already ends in .rar, in whatever letter
// case, is its own archive and keeps its spelling.
TEST_F(FilesBbsTest, ListedNames) {
  struct Case {
    const char* name;
    const char* listed;
  };
  const Case cases[] = {
      // A DOS name padded past 12 characters keeps its first 12.
      {"NEWS.TXT          ", "NEWS.RAR"},
      {"tools.rar", "tools.rar"},
      {"TOOLS.Rar", "TOOLS.Rar"},
      {"tools.zip", "tools.RAR"},
      {"release-notes-2026.txt", "release-notes-2026.RAR"},
      {"linux-tools-1.2.3.tar.gz", "linux-tools-1.2.3.tar.RAR"},
      {"my.rarities.txt", "my.rarities.RAR"},
      {"MY-LONG-TOOLS.ZIP", "MY-LONG-TOOLS.ZIP"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArchiveNameFor(c.name), c.listed) << c.name;
  // A long name without a "." keeps all of it, ".RAR" after it.
  const std::string hundred(100, 'n');
  // The result has 104 characters, so the returned text needs room for more than the 100 of the
  // name.
  EXPECT_EQ(ArchiveNameFor(hundred).str(), hundred + ".RAR");
}

// The entry must go into the list that exists under its upper-case name, not into a second one in
// lower case.
TEST_F(FilesBbsTest, FindsDescriptionAndListInAnyLetterCase) {
  host.files.AddFile(In("FILE_ID.DIZ"), "upper\r\n");
  host.files.AddFile(In("FILES.BBS"), "OLD\r\n");
  AppendFilesBbs("NEWS.TXT");
  EXPECT_EQ(host.files.Contents(In("FILES.BBS")), "OLD\r\nNEWS.RAR    upper\r\n");
}

// The log line announcing the entry comes before file_id.diz is opened, so a missing description
// leaves two log lines, and the list keeps its old bytes.
TEST_F(FilesBbsTest, MissingDescriptionStopsWith104BeforeWritingAnEntry) {
  host.files.AddFile(In("files.bbs"), "OLD\r\n");
  EXPECT_EQ(fakes::ExitCodeOf([] { AppendFilesBbs("NEWS.TXT"); }), 104);
  EXPECT_EQ(Bbs(), "OLD\r\n");
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                Cat("Записываю в files.bbs описание файла "_cp, "NEWS.TXT"),
                std::string("ERROR: Hе могу откpыть file_id.diz пpи создании files.bbs"_cp)}));
  // Stops the test here if nothing was printed, because back() on an empty vector is undefined.
  ASSERT_FALSE(host.console.lines().empty());
  EXPECT_EQ(host.console.lines().back().text.rfind("Runtime error 104 at ", 0), 0u);
}

// The list is opened, and created if need be, before the description, so the stop leaves an empty
// list behind.
TEST_F(FilesBbsTest, MissingDescriptionAndNoListCreatesAnEmptyList) {
  EXPECT_EQ(fakes::ExitCodeOf([] { AppendFilesBbs("NEWS.TXT"); }), 104);
  EXPECT_TRUE(host.files.Exists(In("files.bbs")));
  EXPECT_EQ(Bbs(), "");
}

TEST_F(FilesBbsTest, EntryIsOneWriteAndReturnsWhereItBegan) {
  host.files.AddFile(In("files.bbs"), "OLD\r\n");
  host.files.AddFile(In("file_id.diz"), "one\r\ntwo\r\nthree\r\n");
  LogLine("measure");  // the log exists: its line costs the same each time
  const int before = host.files.write_calls();
  LogLine("measure");
  // The append writes one log line itself; knowing its cost in write calls lets the entry's own
  // writes be counted apart.
  const int per_log_line = host.files.write_calls() - before;
  const int start = host.files.write_calls();
  EXPECT_EQ(AppendFilesBbs("NEWS.TXT"), 5u);
  // Exactly one write beyond the log line: both the name and all three description lines go out
  // together.
  EXPECT_EQ(host.files.write_calls() - start, per_log_line + 1);
  // Without a CheckedList the cut works on the list by itself; 5 is the length of "OLD\r\n".
  CutFilesBbs(5);
  EXPECT_EQ(Bbs(), "OLD\r\n");
}

// The list deliberately lacks a line end, so cutting back has to remove the added CR LF as well as
// the partial entry and return to 3 bytes.
TEST_F(FilesBbsTest, WriteThatFailsHalfWayIsCutBackBeforeTheStop) {
  host.files.AddFile(In("files.bbs"), "OLD");
  host.files.AddFile(In("file_id.diz"), "one\r\ntwo\r\n");
  const int before = host.files.write_calls();
  LogLine("measure");
  const int per_log_line = host.files.write_calls() - before;
  // The append's log line uses up the first per_log_line writes, so the next one is the write to
  // the list.
  host.files.CutNthWrite(per_log_line + 1, 9, 101);
  EXPECT_EQ(fakes::ExitCodeOf([] { AppendFilesBbs("NEWS.TXT"); }), 101);
  EXPECT_EQ(Bbs(), "OLD") << "no half entry stays";
}

TEST_F(FilesBbsTest, FailedWriteOfTheEntryStopsWithItsError) {
  host.files.AddFile(In("file_id.diz"), "one\r\ntwo\r\n");
  const int before = host.files.write_calls();
  LogLine("measure");
  const int per_log_line = host.files.write_calls() - before;
  // The first write after the "Записываю" log line is the entry's own.
  host.files.FailNthWrite(per_log_line + 1, 101);
  EXPECT_EQ(fakes::ExitCodeOf([] { AppendFilesBbs("NEWS.TXT"); }), 101);
  // Unlike a missing description, a failed write adds no ERROR line to the log; the error shows
  // only on the console and in the exit code.
  EXPECT_EQ(LogLines().back(), Cat("Записываю в files.bbs описание файла "_cp, "NEWS.TXT"));
  EXPECT_EQ(host.console.lines().back().text.rfind("Runtime error 101 at ", 0), 0u);
}

}  // namespace
}  // namespace kalvrex
