/*
 * Writes small keyword files into a fake file system and checks what the Cfg calls read from them:
 * values, numbered lines, counts, searches and open errors. Most tests run inside a fake run,
 * during which a file once read is answered from memory until it changes; the later tests make
 * opens fail to tell a kept answer from a fresh read. The last test holds the single-line helpers
 * to the same results as the file readers.
 */
#include "keyfile/keyword_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_home.h"
#include "support/fake_host.h"
#include "text/cp866.h"

namespace kalvrex {
namespace {

using fakes::ExitCodeOf;
using fakes::FakeHost;

// The tests name files without a path, so SetUp makes /cfg the current directory. The host is
// declared before the run and therefore outlives it.
class KeywordFileTest : public ::testing::Test {
 protected:
  // Writing again replaces the whole file. Tables that rewrite test.cfg for each case thus also
  // rely on the readers noticing the change.
  void Write(const std::string& bytes) { host.files.AddFile("/cfg/test.cfg", bytes); }
  void SetUp() override {
    host.files.AddDir("/cfg");
    host.files.ChangeDir("/cfg");
  }
  FakeHost host;
  // While this object lives, files read are kept in memory; a test of reading without a run cannot
  // use this fixture.
  fakes::FakeRun run;
};

std::string Line(const std::string& text) { return text + "\r\n"; }

struct ValueCase {
  const char* name;
  std::string file;
  std::string key;
  std::string value;  // CfgGetValue with default "DEF"
  std::string first;  // CfgGetNth(1) with default "DEF"
  int count;
};

// A value starts at the first blank after the key, so "MainBoxes c:\x" still gives " C:\X" for
// MainBox. Where no blank follows, CfgGetNth gives a single blank. CfgGetValue takes a single
// blank as no value and returns the default without looking at later lines, but it does go on past
// a line that is too long.
TEST_F(KeywordFileTest, ValuesFirstLinesAndCounts) {
  // The key and its blank are 8 characters, so 71 more make a line of 79, the longest that gives a
  // value, and 72 more make 80, the shortest that gives none.
  const std::string l79 = "MainBox " + std::string(71, 'x');
  const std::string l80 = "MainBox " + std::string(72, 'x');
  const std::string up79 = " " + std::string(71, 'X');
  const ValueCase cases[] = {
      {"key alone", Line("MainBox"), "MainBox", "DEF", " ", 1},
      {"key and one blank", Line("MainBox "), "MainBox", "DEF", " ", 1},
      {"key and two blanks", Line("MainBox  "), "MainBox", "  ", "  ", 1},
      {"no such key", Line("DelHdr yes"), "MainBox", "DEF", "DEF", 0},
      {"lower case value", Line("DelHdr yes"), "DelHdr", " YES", " YES", 1},
      {"path upper-cased", Line("MainBox d:\\Files\\Inbox"), "MainBox", " D:\\FILES\\INBOX",
       " D:\\FILES\\INBOX", 1},
      {"inner blanks stay", Line("From Received from echo"), "From", " RECEIVED FROM ECHO",
       " RECEIVED FROM ECHO", 1},
      {"cyrillic keeps its case", Line(std::string("From ") + std::string("Пришло"_cp)), "From",
       " " + std::string("Пришло"_cp), " " + std::string("Пришло"_cp), 1},
      {"key inside a longer word", Line("MainBoxes c:\\x"), "MainBox", " C:\\X", " C:\\X", 1},
      {"only the first occurrence", Line("MainBox c:\\mainbox"), "MainBox", " C:\\MAINBOX",
       " C:\\MAINBOX", 1},
      {"key inside another value decides at once",
       Line("OutDir c:\\filebox\\in") + Line("filebox R50 d:\\r50"), "filebox", "DEF", " ", 2},
      {"comment in column 1", Line(";MainBox c:\\a"), "MainBox", "DEF", "DEF", 0},
      {"comment in column 2", Line(" ;MainBox c:\\a"), "MainBox", "DEF", "DEF", 0},
      {"comment in column 3", Line("  ;MainBox c:\\a"), "MainBox", "DEF", "DEF", 0},
      {"comment after two letters", Line("Ma;inBox c:\\a"), "MainBox", "DEF", "DEF", 0},
      {"semicolon further right", Line("MainBox c:\\a;b"), "MainBox", " C:\\A;B", " C:\\A;B", 1},
      {"79 characters give a value", Line(l79), "MainBox", up79, up79, 1},
      {"80 characters give none, a later line does", Line(l80) + Line("MainBox c:\\b"), "MainBox",
       " C:\\B", "DEF", 2},
      {"key beyond column 100 is unseen", Line(std::string(100, 'y') + " MainBox c:\\z"), "MainBox",
       "DEF", "DEF", 0},
      {"key after column 80 is counted, gives nothing", Line(std::string(85, 'y') + "MainBox"),
       "MainBox", "DEF", "DEF", 1},
      // A file saved by a Linux editor.
      {"bare LF ends a line", "DelHdr no\nMainBox c:\\m\n", "MainBox", " C:\\M", " C:\\M", 1},
      {"bare LF: the second key is seen", "MainBox c:\\m\nDelHdr no\n", "DelHdr", " NO", " NO", 1},
      {"Ctrl-Z ends the text", Line("DelHdr no") + "\x1A" + Line("MainBox c:\\m"), "MainBox", "DEF",
       "DEF", 0},
      {"CR only line ends", "DelHdr no\rMainBox c:\\m\r", "MainBox", " C:\\M", " C:\\M", 1},
      {"NUL and 8-bit bytes are characters", Line(std::string("MainBox a\0\xE9", 11)), "MainBox",
       std::string(" A\0\xE9", 4), std::string(" A\0\xE9", 4), 1},
      {"last line without a line end", "MainBox c:\\last", "MainBox", " C:\\LAST", " C:\\LAST", 1},
      {"empty key is carried by no line", Line("MainBox c:\\m"), "", "DEF", "DEF", 0},
      {"empty file", "", "MainBox", "DEF", "DEF", 0},
  };
  for (const ValueCase& c : cases) {
    Write(c.file);
    // DEF can only be the default: each value expected from a file begins with the blank that
    // follows the key.
    EXPECT_EQ(CfgGetValue(c.key, "test.cfg", "DEF").str(), c.value) << c.name;
    EXPECT_EQ(CfgGetNth(c.key, "test.cfg", 1, "DEF").str(), c.first) << c.name;
    EXPECT_EQ(CfgCountKey(c.key, "test.cfg"), c.count) << c.name;
  }
}

// The comment line gets no number, but the line of 80 characters does. It is number 2 and gives
// the default, which leaves the C line as number 3. Numbers below 1 or past the last line give the
// default too.
TEST_F(KeywordFileTest, NthLineCountsLongLinesAndMissingNumbersGiveTheDefault) {
  const std::string l80 = "filebox " + std::string(72, 'x');
  Write(Line("filebox A c:\\a") + Line("; filebox NOT c:\\n") + Line(l80) +
        Line("filebox C c:\\c"));
  EXPECT_EQ(CfgCountKey("filebox", "test.cfg"), 3);
  EXPECT_EQ(CfgGetNth("filebox", "test.cfg", 1, "").str(), " A C:\\A");
  EXPECT_EQ(CfgGetNth("filebox", "test.cfg", 2, "").str(), "");
  EXPECT_EQ(CfgGetNth("filebox", "test.cfg", 3, "").str(), " C C:\\C");
  EXPECT_EQ(CfgGetNth("filebox", "test.cfg", 4, "none").str(), "none");
  EXPECT_EQ(CfgGetNth("filebox", "test.cfg", 0, "none").str(), "none");
  EXPECT_EQ(CfgGetNth("filebox", "test.cfg", -1, "none").str(), "none");
}

// The default is not upper-cased as values are: "Yes" comes back as "Yes". Only its length is
// limited, here from 100 characters to 80.
TEST_F(KeywordFileTest, DefaultsComeBackAsGivenCutToEighty) {
  Write("");
  EXPECT_EQ(CfgGetValue("Counter", "test.cfg", "Yes").str(), "Yes");
  const std::string long_default(100, 'd');
  EXPECT_EQ(CfgGetValue("Counter", "test.cfg", long_default).str(), std::string(80, 'd'));
}

// The key stands within the first 100 characters, so the line is counted, but it is too long to
// give a value. The rest of it must be skipped up to its line end, or DelHdr would not be found as
// the next line.
TEST_F(KeywordFileTest, AVeryLongLineIsReadByItsFirstHundredCharacters) {
  Write(Line("MainBox " + std::string(10 * 1024 * 1024, 'q')) + Line("DelHdr yes"));
  EXPECT_EQ(CfgCountKey("MainBox", "test.cfg"), 1);
  EXPECT_EQ(CfgGetValue("MainBox", "test.cfg", "DEF").str(), "DEF");
  EXPECT_EQ(CfgGetValue("DelHdr", "test.cfg", "DEF").str(), " YES");
}

// "abcdefgh.cfg" is exactly 12 characters (8 + 1 + 3), so the cut drops ".bak" and the existing
// file is opened.
TEST_F(KeywordFileTest, ReadersCutTheFileNameToTwelveCharacters) {
  host.files.AddFile("/cfg/abcdefgh.cfg", Line("Key v"));
  EXPECT_EQ(CfgGetValue("Key", "abcdefgh.cfg.bak", "DEF").str(), " V");
}

// The open test serves the saved-headers file too, whose Linux name may be
// longer than 8.3.
TEST_F(KeywordFileTest, OpenTestTakesTheNameWhole) {
  host.files.AddFile("/cfg/abcdefgh.cfg", Line("Key v"));
  host.files.AddFile("/cfg/SAVEDHEADERS.TXT", Line("Key v"));
  // Cut to 12 characters this name would match the existing file and give 0; error 2 shows that
  // the whole name was looked up.
  EXPECT_EQ(CfgFileOpenError("abcdefgh.cfgXYZ"), 2);
  EXPECT_EQ(CfgFileOpenError("SAVEDHEADERS.TXT"), 0);
}

// The open test returns the error and prints nothing, so a caller can decide what to do. The
// readers end the program with the same number as exit code, after a "Runtime error 2" line on the
// console.
TEST_F(KeywordFileTest, MissingFileIsReportedByTheTestAndStopsTheReaders) {
  EXPECT_EQ(CfgFileOpenError("none.cfg"), 2);
  EXPECT_EQ(host.console.lines().size(), 0u);
  EXPECT_EQ(ExitCodeOf([] { CfgGetValue("Key", "none.cfg", "DEF"); }), 2);
  EXPECT_EQ(host.console.Utf8Lines().back().rfind("Runtime error 2 at ", 0), 0u);
  EXPECT_EQ(ExitCodeOf([] { CfgCountKey("Key", "none.cfg"); }), 2);
}

TEST_F(KeywordFileTest, NamesAreFoundWithoutRegardToCase) {
  host.files.AddFile("/cfg/KALVREX.CFG", Line("Key v"));
  EXPECT_EQ(CfgFileOpenError("kalvrex.cfg"), 0);
}

// The search that RouteEchoArea makes over the filebox lines: the values as
// CfgGetNth gives them, the first accepted number, or 0.
TEST_F(KeywordFileTest, FindNthOffersTheValuesInTurn) {
  const std::string l80 = "filebox " + std::string(72, 'x');
  Write(Line("filebox A c:\\a") + Line(l80) + Line("filebox C c:\\c"));
  std::vector<std::string> offered;
  const auto offer_all = [&](std::string_view value) {
    offered.emplace_back(value);
    return false;
  };
  // The limit of 4 is one more than the lines with the key. The long line and the missing fourth
  // are both offered as empty text, so the callback has to cope with an empty value.
  EXPECT_EQ(CfgFindNth("filebox", "test.cfg", 4, offer_all), 0);
  EXPECT_EQ(offered, (std::vector<std::string>{" A C:\\A", "", " C C:\\C", ""}));
  const auto is_c = [](std::string_view value) { return value.starts_with(" C"); };
  EXPECT_EQ(CfgFindNth("filebox", "test.cfg", 3, is_c), 3);
  // The C line is number 3, so a limit of 2 ends the search before it.
  EXPECT_EQ(CfgFindNth("filebox", "test.cfg", 2, is_c), 0);
}

// The same search by a value's first word: the first line of that word
// among the first `last`, never a longer word that begins with it, nor a
// word with no blank after it, nor a line too long to give a value.
TEST_F(KeywordFileTest, FindFirstWordTakesTheFirstLineOfThatWord) {
  // 12 + 72 = 84 characters: the word fits, but the line is too long to give a value. It still
  // takes number 2, so the first usable R50 line is number 3.
  const std::string long_line = "filebox R50 " + std::string(72, 'x');
  Write(Line("filebox R50.FILES c:\\long") + Line(long_line) + Line("filebox   r50 c:\\r50") +
        Line("filebox R50 c:\\again") + Line("filebox LONE") + Line("filebox B c:\\b"));
  struct Case {
    const char* word;
    std::int16_t last;
    const char* value;  // nullptr: none
  };
  const Case cases[] = {
      {"R50", 6, "   R50 C:\\R50"},
      {"R50", 2, nullptr},
      {"R50.FILES", 1, " R50.FILES C:\\LONG"},
      {"LONE", 6, nullptr},
      {"B", 6, " B C:\\B"},
      {"B", 5, nullptr},
      {"C", 6, nullptr},
      {"", 6, nullptr},
  };
  for (const Case& c : cases) {
    // Stays empty unless the callback runs, which shows that a search without a match never calls
    // it.
    std::optional<std::string> taken;
    const bool found =
        CfgFindFirstWord("filebox", "test.cfg", c.last, c.word,
                         [&](std::string_view value) { taken = std::string(value); });
    EXPECT_EQ(found, c.value != nullptr) << c.word << " " << c.last;
    EXPECT_EQ(taken, c.value ? std::optional<std::string>(c.value) : std::nullopt) << c.word;
  }
}

// Read once, then answered from memory while the file is the same and
// unchanged: an open that would fail now is never tried.
TEST_F(KeywordFileTest, AnUnchangedFileIsNotReadAgain) {
  Write(Line("DelHdr yes") + Line("filebox A c:\\a"));
  EXPECT_EQ(CfgGetValue("DelHdr", "test.cfg", "DEF").str(), " YES");
  // From here on a new open would end the program with code 5, so correct answers can only come
  // from memory.
  host.files.FailOpen("/cfg/test.cfg", 5);
  // ExitCodeOf gives -1 when the code inside returns without ending the program.
  EXPECT_EQ(ExitCodeOf([] {
              EXPECT_EQ(CfgGetValue("DelHdr", "test.cfg", "DEF").str(), " YES");
              EXPECT_EQ(CfgGetNth("filebox", "test.cfg", 1, "").str(), " A C:\\A");
              EXPECT_EQ(CfgCountKey("filebox", "test.cfg"), 1);
            }),
            -1);
}

// The files read are the run's: outside a run (--check) every look reads
// the file again, and a new run starts with none.
TEST(KeywordFileOutsideARunTest, EveryLookReadsTheFile) {
  FakeHost host;
  host.files.AddDir("/cfg");
  host.files.ChangeDir("/cfg");
  host.files.AddFile("/cfg/test.cfg", Line("DelHdr yes"));
  EXPECT_EQ(CfgGetValue("DelHdr", "test.cfg", "DEF").str(), " YES");
  // With no run alive nothing was kept from the read above, so the next look meets the failing
  // open.
  host.files.FailOpen("/cfg/test.cfg", 5);
  EXPECT_EQ(ExitCodeOf([] { CfgGetValue("DelHdr", "test.cfg", "DEF"); }), 5);
  {
    // This run lives only to the end of the block. Error 0 lets opens succeed again, so the file
    // is read and kept for this run.
    fakes::FakeRun first;
    host.files.FailOpen("/cfg/test.cfg", 0);
    EXPECT_EQ(CfgGetValue("DelHdr", "test.cfg", "DEF").str(), " YES");
  }
  // The file has not changed since the first run read it. Exit code 5 therefore shows that what
  // was kept went with that run.
  fakes::FakeRun second;
  host.files.FailOpen("/cfg/test.cfg", 5);
  EXPECT_EQ(ExitCodeOf([] { CfgGetValue("DelHdr", "test.cfg", "DEF"); }), 5);
}

// Every change is seen by the next call: new bytes of the same length, the
// file replaced by another, a modification so recent that a second one
// within the same tick would not show.
TEST_F(KeywordFileTest, EveryChangeIsSeenByTheNextCall) {
  Write(Line("Key one"));
  EXPECT_EQ(CfgGetValue("Key", "test.cfg", "DEF").str(), " ONE");
  // "one" and "two" have the same length, so comparing sizes alone would miss this change.
  Write(Line("Key two"));
  EXPECT_EQ(CfgGetValue("Key", "test.cfg", "DEF").str(), " TWO");
  host.files.AddFile("/cfg/next.cfg", Line("Key six"));
  ASSERT_EQ(host.files.Rename("/cfg/next.cfg", "/cfg/test.cfg"), 0);
  EXPECT_EQ(CfgGetValue("Key", "test.cfg", "DEF").str(), " SIX");

  // The clock counts nanoseconds, so this puts the change one second ago, inside the two seconds
  // in which a reading is not relied on.
  host.files.SetModified("/cfg/test.cfg", host.clock.epoch_ns - 1'000'000'000);
  EXPECT_EQ(CfgGetValue("Key", "test.cfg", "DEF").str(), " SIX");
  host.files.FailOpen("/cfg/test.cfg", 5);
  EXPECT_EQ(ExitCodeOf([] { CfgGetValue("Key", "test.cfg", "DEF"); }), 5)
      << "read within two seconds of its change, so read again";
}

// The text is changed in place. The Cyrillic letters are of mixed case, so a change in either
// direction would show.
TEST(CfgUpperTest, OnlyLatinLettersChange) {
  std::string text = std::string("abz AZ 09 ;") + std::string("пРи"_cp) + "\xE0";
  CfgUpper(text);
  EXPECT_EQ(text, std::string("ABZ AZ 09 ;") + std::string("пРи"_cp) + "\xE0");
}

// The rules a look at single lines uses (the setup check's) are the
// reader's own: a line is a comment, carries the key and gives the value
// exactly as the reading calls find it in a file of that one line.
TEST_F(KeywordFileTest, OneLineIsSeenAsTheReaderReadsIt) {
  const struct {
    std::string line;
    std::string key;
  } cases[] = {
      {"MainBox d:\\in", "MainBox"},
      {"    ; MainBox d:\\old", "MainBox"},
      {"  ; MainBox d:\\old", "MainBox"},
      {"Ma;inBox d:\\a", "MainBox"},
      {"OutDir c:\\filebox\\in", "filebox"},
      {"outdir C:\\FileBox", "FILEBOX"},
      {"MainBoxes c:\\x", "MainBox"},
      {"MainBox", "MainBox"},
      {"MainBox " + std::string(72, 'x'), "MainBox"},
      {"DelHdr yes", "MainBox"},
      {"DelHdr yes", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Write(Line(c.line));
    // A line counts for a key only if it is no comment and carries the key. CfgLines does not look
    // at the key, so its size depends on the first condition alone.
    const bool read = !IsCommentOrEmpty(c.line);
    const auto at = CfgKeyAt(c.line, c.key);
    EXPECT_EQ(CfgCountKey(c.key, "test.cfg"), read && at ? 1 : 0);
    EXPECT_EQ(CfgLines("test.cfg").size(), read ? 1u : 0u);
    if (!read || !at) continue;
    // CfgValueAt gives the text as written, while CfgGetNth upper-cases it, so CfgUpper must come
    // before the comparison. The line of 80 characters gives no value and becomes DEF, which
    // upper-casing leaves alone.
    std::string value(CfgValueAt(c.line, *at).value_or("DEF"));
    CfgUpper(value);
    EXPECT_EQ(CfgGetNth(c.key, "test.cfg", 1, "DEF").str(), value);
  }
}

}  // namespace
}  // namespace kalvrex
