#include "common/codepage.h"

#include <gtest/gtest.h>

namespace kalvrex::common {
namespace {

TEST(CodepageTest, RoundTripsEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp866(Cp866ToUtf8(all)), all);
}

// Names in Latin letters only are copied whole, others byte by byte: both
// ways give the same form, alone and after text already there.
TEST(CodepageTest, GivesTheUtf8FormAloneAndAppended) {
  struct Case {
    std::string cp866;
    std::string utf8;
  };
  const Case cases[] = {
      {"", ""},
      {"FILE_ID.DIZ", "FILE_ID.DIZ"},
      {"\x80\xAF.TXT", "\xD0\x90\xD0\xBF.TXT"},  // Ап.TXT
      {"A\xB0", "A\xE2\x96\x91"},                // A░
      {"\xF1", "\xD1\x91"},                      // ё
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp866ToUtf8(c.cp866), c.utf8) << c.utf8;
    std::string path = "/srv/in/";
    AppendCp866AsUtf8(path, c.cp866);
    EXPECT_EQ(path, "/srv/in/" + c.utf8);
  }
}

// Two spellings must not name one file: only the shortest form is UTF-8.
TEST(CodepageTest, RefusesWhatIsNotShortestFormUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"overlong slash", "\xC0\xAF"},
      {"overlong NUL", "\xC0\x80"},
      {"overlong three bytes", "\xE0\x80\xAF"},
      {"surrogate", "\xED\xA0\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80"},
      {"lone continuation", "\x80"},
      {"cut short", "\xD0"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(IsValidUtf8(c.bytes)) << c.what;
    EXPECT_FALSE(Utf8ToCp866(c.bytes)) << c.what;
  }
  EXPECT_TRUE(IsValidUtf8("\xD0\x90\xE2\x96\x91"));  // А░
}

}  // namespace
}  // namespace kalvrex::common
