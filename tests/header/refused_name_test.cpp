#include "header/refused_name.h"

#include <gtest/gtest.h>

#include <string>

#include "header_test_env.h"

namespace kalvrex {
namespace {

using testing_header::HeaderTest;
using testing_header::InColor;
using testing_header::Red;

TEST(RefusedNameTest, NamesThatWouldChangeACommandOrAPath) {
  struct Case {
    const char* what;
    std::string name;
  };
  const Case cases[] = {
      {"empty", ""},
      {"blanks only", "   "},
      {"current directory", "."},
      {"parent directory", ".."},
      {"parent directory among blanks", " ..  "},
      {"an archiver switch", "-r"},
      {"a switch after blanks", "  -NEWS.TXT"},
      {"backslash", "..\\NEWS.TXT"},
      {"slash", "IN/NEWS.TXT"},
      {"drive colon", "C:NEWS.TXT"},
      {"inner blank", "NEWS TXT"},
      {"tab", "NEWS\tTXT"},
      {"line feed", "NEWS\nTXT"},
      {"carriage return", "NEWS\rTXT"},
      {"NUL", std::string("NEWS\0TXT", 8)},
      {"escape", "\x1B[2J"},
      {"unit separator", "A\x1F"},
      {"DEL", "A\x7F"},
      {"star", "*.*"},
      {"question mark", "NEWS.TX?"},
      {"less than", "<NEWS"},
      {"greater than", "NEWS>"},
      {"bar", "A|B"},
      {"double quote", "\"A\""},
  };
  for (const Case& c : cases) EXPECT_TRUE(IsRefusedName(c.name)) << c.what;
}

TEST(RefusedNameTest, OrdinaryNamesPass) {
  const std::string accepted[] = {
      "NEWS.TXT",     std::string("файл.txt"_cp),
      "README",       "A.B.C",
      "PACK-1.ZIP",   "A!B.RAR",
      ".hidden",      "...",
      "NEWS.TXT   ",  "  NEWS.TXT",
      "A;B&C$D",      "X.",
      "ABCDEFGHIJKL",
  };
  for (const std::string& name : accepted) EXPECT_FALSE(IsRefusedName(name)) << name;
}

class ReportRefusedNameTest : public HeaderTest {};

// A header must never make the program pack away, overwrite or erase its
// own working files, whatever the letter case or padding.
TEST_F(ReportRefusedNameTest, TheProgramsOwnFilesAndHeadersAreRefused) {
  host.env.executable_path = "/srv/bbs/kalvrex";
  SavedHeadersName = "saved.txt";
  const char* const own[] = {"FILE_ID.DIZ", "file_id.diz", "Files.Bbs", "KALVREX.CFG",
                             "kalvrex.log", "AUTOUUE.CFG", "SAVED.TXT", "KALVREX", "kalvrex   ",
                             "OTHER.HDR", "x.hdr", "  NEWS.Hdr ",
                             // the record of a header's unfinished work
                             "KALVREX.INT", "kalvrex.int.new"};
  for (const char* name : own) {
    EXPECT_TRUE(IsOwnFileName(name)) << name;
    EXPECT_TRUE(IsRefusedFileName(name)) << name;
  }
  const char* const others[] = {"NEWS.TXT", "KALVREX.EXE", "FILE_ID.TXT", "HDR",
                                "A.HDRX",   "SAVED.TX",    ".hdr.txt"};
  for (const char* name : others) EXPECT_FALSE(IsRefusedFileName(name)) << name;
  // A long name whole, and a name given with its directory by its name.
  for (const char* saved : {"saved-headers-2026.txt", "/srv/fido/saved-headers-2026.txt",
                            "..\\SAVED\\saved-headers-2026.txt"}) {
    SavedHeadersName = saved;
    EXPECT_TRUE(IsOwnFileName("SAVED-HEADERS-2026.TXT")) << saved;
    EXPECT_FALSE(IsOwnFileName("saved-headers-2026")) << saved;
  }
  SavedHeadersName = "";
  EXPECT_FALSE(IsOwnFileName("SAVED.TXT")) << "no saved-headers file in this run";
  EXPECT_TRUE(IsRefusedFileName("-r")) << "and the names that change a command";
}

TEST_F(ReportRefusedNameTest, BlankLineRedErrorWhiteAndTheLog) {
  host.console.SetColor(platform::kLightGrey);
  ReportRefusedName("-r");
  const std::string message = Cat("ERROR : Недопустимое имя файла : "_cp, "-r");
  EXPECT_EQ(ConsoleLines(),
            (testing_header::Lines{InColor("", platform::kLightGrey), Red(message)}));
  EXPECT_EQ(host.console.color(), platform::kWhite);
  EXPECT_EQ(LogLines(), testing_header::Lines{message});
}

// A name from the network must not move the terminal's cursor or split a
// line of the log.
TEST_F(ReportRefusedNameTest, ControlCharactersAreShownAsQuestionMarks) {
  ReportRefusedName("A\x1B[2J\r\nB");
  const std::string message = Cat("ERROR : Недопустимое имя файла : "_cp, "A?[2J??B");
  EXPECT_EQ(ConsoleLines().back(), Red(message));
  EXPECT_EQ(LogLines(), testing_header::Lines{message});
}

}  // namespace
}  // namespace kalvrex
