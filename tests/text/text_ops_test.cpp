/*
 * Pins down the bounded text type, the CP866 literals and the helpers that edit a text in place.
 * Inputs at and past the capacity show that surplus characters are dropped without an error. CP866
 * letters are checked as single bytes.
 */
#include "text/text_ops.h"

#include <gtest/gtest.h>

#include "text/cp866.h"

namespace kalvrex {
namespace {

TEST(BoundedTextTest, StoringOrAppendingKeepsTheFirstCharacters) {
  Text<5> t = "abcdefg";
  EXPECT_EQ(t.str(), "abcde");
  Text<8> u = "abc";
  u += "defghij";
  EXPECT_EQ(u.str(), "abcdefgh");
  u += 'z';
  EXPECT_EQ(u.str(), "abcdefgh");
  // Copying into a smaller capacity cuts as well: eight characters become three.
  const Text<3> cut = u;
  EXPECT_EQ(cut.str(), "abc");
}

TEST(Cp866LiteralTest, ConvertsAtCompileTimeIncludingMixedLatin) {
  // "пеpезаписан" has a Latin p in it: one byte 0x70 between CP866 letters.
  constexpr std::string_view word = "пеpезаписан"_cp;
  // Counts CP866 bytes, one a letter; in UTF-8 the ten Cyrillic letters would take two each.
  static_assert(word.size() == 11);
  EXPECT_EQ(word[2], 'p');
  EXPECT_EQ(static_cast<unsigned char>(word[0]), 0xAF);
  EXPECT_EQ(static_cast<unsigned char>("─"_cp[0]), 0xC4);
  EXPECT_EQ(static_cast<unsigned char>("Ё"_cp[0]), 0xF0);
}

TEST(TrimLeftTest, RemovesBlanksOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"  YES", "YES"}, {"YES ", "YES "}, {"\tYES", "\tYES"}, {"   ", ""}, {"", ""}};
  for (const auto& [in, out] : cases) {
    Text<100> t = in;
    TrimLeft(t);
    EXPECT_EQ(t.str(), out) << '[' << in << ']';
  }
}

TEST(AddBackslashTest, EndsAPathOnce) {
  // Either slash counts as an ending, but the one added is a backslash. With 99 characters it just
  // fits as the 100th; a full text stays as it is.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\IN", "C:\\IN\\"},
      {"C:\\IN\\", "C:\\IN\\"},
      {"", "\\"},
      {"/srv/in/", "/srv/in/"},
      {"/srv/in", "/srv/in\\"},
      {std::string(99, 'x'), std::string(99, 'x') + "\\"},
      {std::string(100, 'x'), std::string(100, 'x')},
  };
  for (const auto& [in, out] : cases) {
    Text<100> t = in;
    AddBackslash(t);
    EXPECT_EQ(t.str(), out) << in;
  }
}

TEST(UpperCaseTest, LatinOnly) {
  Text<100> t = std::string("abc xyz ") + std::string("абв"_cp);
  UpperCase(t);
  // The Cyrillic bytes must come through unchanged, still in lower case.
  EXPECT_EQ(t.str(), std::string("ABC XYZ ") + std::string("абв"_cp));
}

}  // namespace
}  // namespace kalvrex
