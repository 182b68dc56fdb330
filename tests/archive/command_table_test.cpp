/*
 * Compares the command lines for extracting, adding and making a new archive with their full
 * expected text, blanks included. Names, the choice of adding the description and the header go in
 * as plain arguments, and no archiver is run. A single changed switch or blank fails the row that
 * its label names.
 */
#include "archive/command_table.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvrex {
namespace {

struct CommandCase {
  const char* what;
  std::string formed;
  const char* expected;
};

// The kind is an argument and is not worked out from the name, so A.RAR.ZIP can be formed as a RAR
// command here although it also ends in .ZIP.
std::string E(ArchiveKind kind, const char* name) { return ExtractionCommandFor(kind, name); }
std::string A(ArchiveKind kind, const char* name, std::string_view add, const char* header) {
  return AddingCommandFor(kind, name, add, header);
}

using K = ArchiveKind;
constexpr std::string_view kWith = kAddWithDescription;
constexpr std::string_view kOnly = kAddHeaderOnly;

TEST(CommandTableTest, EveryCommandIsFormedByteForByte) {
  // A header of " " stands for none and still takes its place: the blank before it, itself and the
  // blank after it make three in a row. New archive lines end in a blank and have no >nul, and
  // their archive's name stops at the first dot, so A.B.C gives A.rar.
  const CommandCase commands[] = {
      {"rar extraction", E(K::RAR, "A.RAR.ZIP"),
       " /c rar x -o+ -c- -std -av- A.RAR.ZIP file_id.diz >nul"},
      {"ha extraction", E(K::HA, "DATA.HAM"), " /c ha e DATA.HAM file_id.diz >nul"},
      {"arj extraction", E(K::ARJ, "X.ARJ"), " /c arj x -y X.ARJ file_id.diz >nul"},
      {"lha extraction", E(K::LZH, "x.lzh"), " /c lha e /m x.lzh file_id.diz >nul"},
      {"pkunzip extraction", E(K::ZIP, "pack.zip"), " /c pkunzip -e -o pack.zip file_id.diz >nul"},
      {"new archive with description", NewArchiveCommand("NEWS.TXT", kWith, "NEWS.HDR"),
       " /c rar a -o- -av- -c- -std NEWS.rar NEWS.TXT file_id.diz NEWS.HDR "},
      {"new archive with description, blank header", NewArchiveCommand("README", kWith, " "),
       " /c rar a -o- -av- -c- -std README.rar README file_id.diz   "},
      {"new archive, header only", NewArchiveCommand("A.B.C", kOnly, "A.HDR"),
       " /c rar a -o- -av- -c- -std A.rar A.B.C A.HDR "},
      {"new archive, header only, blank header", NewArchiveCommand("tools.zip", kOnly, " "),
       " /c rar a -o- -av- -c- -std tools.rar tools.zip   "},
      {"rar adding", A(K::RAR, "A.RAR.ZIP", kWith, "A.HDR"),
       " /c rar a -o- -av- -c- -std A.RAR.ZIP file_id.diz A.HDR >nul"},
      // One blank header with ADD " ": NAME, three blanks, >nul.
      {"rar adding, blank header", A(K::RAR, "X.RAR", kOnly, " "),
       " /c rar a -o- -av- -c- -std X.RAR   >nul"},
      {"arj adding", A(K::ARJ, "X.ARJ", kOnly, "X.HDR"), " /c arj a X.ARJ X.HDR >nul"},
      {"ha adding", A(K::HA, "DATA.HAM", kWith, "DATA.HDR"),
       " /c ha a DATA.HAM file_id.diz DATA.HDR >nul"},
      {"pkzip adding", A(K::ZIP, "PACK.ZIP", kWith, "PACK.HDR"),
       " /c pkzip -a PACK.ZIP file_id.diz PACK.HDR >nul"},
      {"pkzip adding, blank header", A(K::ZIP, "PACK.ZIP", kWith, " "),
       " /c pkzip -a PACK.ZIP file_id.diz   >nul"},
      {"lha adding", A(K::LZH, "x.lzh", kOnly, "X.HDR"), " /c lha a x.lzh X.HDR >nul"},
  };
  for (const CommandCase& c : commands) EXPECT_EQ(c.formed, c.expected) << c.what;
}

// With 12-character names the longest line the callers form has 83
// characters, as on DOS; longer names make longer lines, passed whole.
TEST(CommandTableTest, LongestCommandHas83Characters) {
  // The switches up to the archive's name take 28 characters, the name with .rar 16, and the file,
  // file_id.diz and the header 12, 11 and 12. Four single blanks bring the sum to 83.
  EXPECT_EQ(NewArchiveCommand("ABCDEFGHIJKL", kWith, "ABCDEFGHIJKL").size(), 83u);
}

}  // namespace
}  // namespace kalvrex
