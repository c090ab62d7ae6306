#include <gtest/gtest.h>

#include "platform/types/ShortString.h"

namespace {

TEST(ShortString, Utf8LiteralsBecomeCp866) {
  ShortString s = "Выход ║╔ё№";
  EXPECT_EQ(s.Bytes(), std::string("\x82\xEB\xE5\xAE\xA4 \xBA\xC9\xF1\xFC"));
  EXPECT_EQ(s.ToUtf8(), "Выход ║╔ё№");
  EXPECT_EQ("абв"_s, ShortString::FromBytes("\xA0\xA1\xA2"));
  // A character the code page lacks becomes '?'.
  EXPECT_EQ(ShortString("€").Bytes(), "?");
}

TEST(ShortString, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(cp866::FromUtf8(cp866::ToUtf8(all)), all);
}

// Every code point up to the end of the box-drawing block gets the byte of the code page's
// table (the first that has it), or '?' where it has none.
TEST(ShortString, EveryCodePointGetsTheByteOfTheTable) {
  for (char32_t c = 0; c < 0x2600; ++c) {
    std::uint8_t expected = c < 0x80 ? static_cast<std::uint8_t>(c) : '?';
    for (int i = 0; c >= 0x80 && i < 128; ++i)
      if (cp866::kHighHalf[i] == c) {
        expected = static_cast<std::uint8_t>(0x80 + i);
        break;
      }
    ASSERT_EQ(cp866::FromUnicode(c), expected) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(ShortString, CutsAt255) {
  ShortString s = ShortString::Chars('a', 250);
  // Only five of the ten fit after the 250.
  s += ShortString::Chars('b', 10);
  EXPECT_EQ(s.Length(), 255);
  EXPECT_EQ(s[254], 'b');
  EXPECT_EQ(ShortString::FromBytes(std::string(300, 'x')).Length(), 255);
  // Inserting at the front of a full string pushes its last two characters out.
  s.Insert("zz", 1);
  EXPECT_EQ(s.Length(), 255);
  EXPECT_EQ(s.Copy(1, 3).Bytes(), "zza");
}

TEST(ShortString, PascalRoutines) {
  ShortString s = "Hello, world";
  EXPECT_EQ(s.Copy(8, 5).Bytes(), "world");
  EXPECT_EQ(s.Copy(20, 5).Bytes(), "");
  // A start below 1 counts as 1.
  EXPECT_EQ(s.Copy(0, 2).Bytes(), "He");
  EXPECT_EQ(s.Pos("world"), 8);
  EXPECT_EQ(s.Pos("xyz"), 0);
  EXPECT_EQ(s.Pos(','), 6);
  ShortString d = s;
  // Counts past the end are clipped, and an insert position past the end appends.
  d.Delete(6, 100);
  EXPECT_EQ(d.Bytes(), "Hello");
  d.Insert("!", 99);
  EXPECT_EQ(d.Bytes(), "Hello!");
  EXPECT_LT("ab"_s, "abc"_s);
  EXPECT_LT("Z"_s, "а"_s);  // byte order: CP866 letters sort after ASCII
  EXPECT_EQ(ShortString::FromPascal(s.Pascal()), s);
}

}  // namespace
