#include <gtest/gtest.h>

#include "kit/rar/rar_blocks.h"
#include "kit/rar/rar_format.h"
#include "kit/rar/rar_writer.h"

namespace kalvrex::kit {
namespace {

TEST(RarName, AsciiNamesAreStoredAsTheyAre) {
  bool unicode = true;
  EXPECT_EQ(RarNameField("file_id.diz", unicode), "file_id.diz");
  EXPECT_FALSE(unicode);
}

// A Cyrillic name gets its CP866 form for DOS readers and the Unicode form
// after a NUL for the others; both must read back as the host name.
TEST(RarName, OtherNamesCarryOemAndUnicodeForms) {
  const std::string names[] = {"\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B.TXT",  // ФАЙЛ.TXT
                               "caf\xC3\xA9-\xE2\x82\xAC.txt",          // café-€.txt
                               "\xF0\x9F\x93\x81.diz"};                 // beyond the BMP
  for (const std::string& name : names) {
    bool unicode = false;
    std::string field = RarNameField(name, unicode);
    EXPECT_TRUE(unicode);
    EXPECT_EQ(DecodeRarName(field, rar::kUnicode, rar::kHostMsDos), name);
  }
  bool unicode = false;
  std::string field = RarNameField("\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B.TXT", unicode);
  EXPECT_EQ(field.substr(0, field.find('\0')), "\x94\x80\x89\x8B.TXT");
}

TEST(RarName, OemNamesAreReadAsCodePage866) {
  EXPECT_EQ(DecodeRarName("\x94\x80\x89\x8B.TXT", 0, rar::kHostMsDos),
            "\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B.TXT");
  // Unix RAR stores the host's bytes.
  EXPECT_EQ(DecodeRarName("\xD0\xA4.txt", 0, 3), "\xD0\xA4.txt");
}

// The end block every RAR 3 and 4 archive ends with.
TEST(RarWriter, EndBlockIsTheWellKnownOne) {
  EXPECT_EQ(RarArchiveEnd(), std::string("\xC4\x3D\x7B\x00\x40\x07\x00", 7));
}

}  // namespace
}  // namespace kalvrex::kit
