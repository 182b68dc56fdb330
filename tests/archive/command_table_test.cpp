#include "archive/command_table.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvrex {
namespace {

struct RowCase {
  const char* row;
  std::string formed;
  const char* expected;
};

std::string E(ArchiveKind kind, const char* name) { return ExtractionRow(kind, name); }
std::string A(ArchiveKind kind, const char* name, std::string_view add, const char* header) {
  return AddingRow(kind, name, add, header);
}

using K = ArchiveKind;
constexpr std::string_view kWith = kAddWithDescription;
constexpr std::string_view kOnly = kAddHeaderOnly;

TEST(CommandTableTest, EveryRowIsFormedByteForByte) {
  const RowCase rows[] = {
      {"E1", E(K::RAR, "A.RAR.ZIP"), " /c rar x -o+ -c- -std -av- A.RAR.ZIP file_id.diz >nul"},
      {"E2", E(K::HA, "DATA.HAM"), " /c ha e DATA.HAM file_id.diz >nul"},
      {"E3", E(K::ARJ, "X.ARJ"), " /c arj x -y X.ARJ file_id.diz >nul"},
      {"E4", E(K::LZH, "x.lzh"), " /c lha e /m x.lzh file_id.diz >nul"},
      {"E5", E(K::ZIP, "pack.zip"), " /c pkunzip -e -o pack.zip file_id.diz >nul"},
      {"N1", NewArchiveRow("NEWS.TXT", kWith, "NEWS.HDR"),
       " /c rar a -o- -av- -c- -std NEWS.rar NEWS.TXT file_id.diz NEWS.HDR "},
      {"N1 blank", NewArchiveRow("README", kWith, " "),
       " /c rar a -o- -av- -c- -std README.rar README file_id.diz   "},
      {"N2", NewArchiveRow("A.B.C", kOnly, "A.HDR"),
       " /c rar a -o- -av- -c- -std A.rar A.B.C A.HDR "},
      {"N2 blank", NewArchiveRow("tools.zip", kOnly, " "),
       " /c rar a -o- -av- -c- -std tools.rar tools.zip   "},
      {"A1", A(K::RAR, "A.RAR.ZIP", kWith, "A.HDR"),
       " /c rar a -o- -av- -c- -std A.RAR.ZIP file_id.diz A.HDR >nul"},
      // One blank header with ADD " ": NAME, three blanks, >nul.
      {"A1 blank", A(K::RAR, "X.RAR", kOnly, " "), " /c rar a -o- -av- -c- -std X.RAR   >nul"},
      {"A2", A(K::ARJ, "X.ARJ", kOnly, "X.HDR"), " /c arj a X.ARJ X.HDR >nul"},
      {"A3", A(K::HA, "DATA.HAM", kWith, "DATA.HDR"),
       " /c ha a DATA.HAM file_id.diz DATA.HDR >nul"},
      {"A4", A(K::ZIP, "PACK.ZIP", kWith, "PACK.HDR"),
       " /c pkzip -a PACK.ZIP file_id.diz PACK.HDR >nul"},
      {"A4 blank", A(K::ZIP, "PACK.ZIP", kWith, " "), " /c pkzip -a PACK.ZIP file_id.diz   >nul"},
      {"A5", A(K::LZH, "x.lzh", kOnly, "X.HDR"), " /c lha a x.lzh X.HDR >nul"},
  };
  for (const RowCase& r : rows) EXPECT_EQ(r.formed, r.expected) << r.row;
}

// The longest line the callers can form, with 12-character names, still
// fits the 126 characters of a DOS command tail.
TEST(CommandTableTest, LongestRowHas83Characters) {
  EXPECT_EQ(NewArchiveRow("ABCDEFGHIJKL", kWith, "ABCDEFGHIJKL").size(), 83u);
}

}  // namespace
}  // namespace kalvrex
