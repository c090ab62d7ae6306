#include <gtest/gtest.h>

#include <string>

#include "text/TextOps.h"

// Readable failure messages.
[[maybe_unused]] static void PrintTo(const ShortString& s, std::ostream* os) {
  *os << '"' << s.ToUtf8() << '"';
}

namespace {

using namespace text;

TEST(CaseFolding, RussianAndLatin) {
  EXPECT_EQ(UpStr("абв xyz ёж"), "АБВ XYZ ёЖ"_s);  // 'ё' is not folded
  EXPECT_EQ(LoStr("ПРИВЕТ"), "привет"_s);
  EXPECT_EQ(UpStr("абвгдежзийклмнопрстуфхцчшщъыьэюя"), "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"_s);
  EXPECT_EQ(LoStr("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ Ё"), "абвгдежзийклмнопрстуфхцчшщъыьэюя Ё"_s);
  // Box characters between the two halves of the small letters stay as they are.
  for (int ch = 0xB0; ch <= 0xDF; ++ch) {
    // Small letters sit in two blocks, A0..AF and E0..EF, so folding cannot shift one continuous
    // range.
    EXPECT_EQ(UpCaseRus(static_cast<std::uint8_t>(ch)), ch);
    EXPECT_EQ(LoCaseRus(static_cast<std::uint8_t>(ch)), ch);
  }
  EXPECT_EQ(UpCaseRus('1'), '1');
  EXPECT_EQ(LoCaseRus('@'), '@');
}

TEST(RusLayoutChar, GivesTheRussianLetterOnTheSameKey) {
  struct Case {
    char latin;
    const char* russian;
  };
  // The hot letters of the program's menus and boxes, and the keys at the row ends.
  const Case cases[] = {{'d', "в"}, {'D', "В"}, {'l', "д"}, {'y', "н"}, {'Y', "Н"}, {'n', "т"},
                        {'g', "п"}, {'p', "з"}, {'P', "З"}, {'c', "с"}, {'j', "о"}, {'h', "р"},
                        {'q', "й"}, {'m', "ь"}, {'[', "х"}, {'}', "Ъ"}, {';', "ж"}, {'"', "Э"},
                        {',', "б"}, {'>', "Ю"}, {'`', "ё"}, {'~', "Ё"}};
  for (const Case& c : cases)
    EXPECT_EQ(RusLayoutChar(static_cast<std::uint8_t>(c.latin)), ShortString(c.russian)[0]) << c.latin;
  // Keys that carry no letter there, and Russian letters themselves, give nothing.
  for (std::uint8_t ch : {std::uint8_t{'1'}, std::uint8_t{' '}, std::uint8_t{13}, std::uint8_t{'/'},
                          ShortString("В")[0], std::uint8_t{0}})
    EXPECT_EQ(RusLayoutChar(ch), 0) << int(ch);
}

TEST(Recoding, RoundTripKeepsEveryLetterButYo) {
  ShortString letters = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя";
  EXPECT_EQ(RecodeStr(RecodeStr(letters, kRecodeToWin), kRecodeFromWin), letters);
  // Windows-1251 puts А at C0, а at E0, р at F0.
  EXPECT_EQ(RecodeChar(0x80, kRecodeToWin), 0xC0);
  EXPECT_EQ(RecodeChar(0xA0, kRecodeToWin), 0xE0);
  EXPECT_EQ(RecodeChar(0xE0, kRecodeToWin), 0xF0);
  EXPECT_EQ(RecodeChar(0xF0, kRecodeToWin), 0xF0);  // Ё is not recoded, and comes back as р
  EXPECT_EQ(RecodeChar(0xF0, kRecodeFromWin), 0xE0);
  // B9 is the numero sign in Windows-1251 and turns into '#' on the way in. The other direction
  // leaves the byte alone, as the next line shows.
  EXPECT_EQ(RecodeChar(0xB9, kRecodeFromWin), '#');
  EXPECT_EQ(RecodeChar(0xB9, kRecodeToWin), 0xB9);
  EXPECT_EQ(RecodeChar(0x80, 3), 0x80);  // unknown mode
  EXPECT_EQ(RecodeChar('A', kRecodeFromWin), 'A');
}

TEST(Trimming, BlankSet) {
  EXPECT_EQ(TrimStr("\t a b \r\n"), "a b"_s);
  EXPECT_EQ(TrimStr(" \t\r\n "), ""_s);
  EXPECT_EQ(TrimLeft("  x  "), "x  "_s);
  EXPECT_EQ(TrimRight("  x  "), "  x"_s);
  EXPECT_EQ(TrimStr(""), ""_s);
  EXPECT_EQ(TrimStr("\x01x\x01"), "\x01x\x01"_s);  // only the four blanks
}

TEST(GetWord, Cases) {
  struct Case {
    const char* s;
    int n;
    CharSet delims;
    const char* word;
    int n_after;
  };
  const CharSet comma = {','};
  const CharSet space = {' '};
  // A run of separators counts as one and leading ones are skipped, so word 2 of "a,,b" is "b". n
  // keeps its value when the word exists and becomes -1 when it does not, which tells a missing
  // word from an empty one.
  const Case cases[] = {
      {"a,,b", 2, comma, "b", 2},      {"a,,b", 1, comma, "a", 1},       {"a,,b", 3, comma, "", -1},
      {"a b ", 3, space, "", 3},  // a trailing separator ends one more, empty, word
      {"a b ", 0, space, "", -1},      {"a b ", -2, space, "", -1},      {"", 1, space, "", -1},
      {"  lead", 1, space, "lead", 1}, {"один два", 2, space, "два", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << " n " << c.n);
    int n = c.n;
    EXPECT_EQ(GetWord(c.s, n, c.delims), ShortString(c.word));
    EXPECT_EQ(n, c.n_after);
  }
  // Any byte can be a delimiter.
  int n = 2;
  EXPECT_EQ(GetWord(ShortString::FromBytes("x\xFFy"), n, CharSet{0xFF}), ShortString::FromBytes("y"));
}

TEST(HotKeys, HotPos) {
  struct Case {
    const char* s;
    const char* cleaned;
    int pos;
  };
  // Only the first pair of tildes is removed, or a lone one. The result is the place of the last
  // marked letter in the cleaned text: 2 for "~Вы~ход", and 0 where there is no pair or nothing
  // inside it.
  const Case cases[] = {
      {"~F~ile", "File", 1}, {"Open", "Open", 0},       {"A~B", "AB", 0},        {"Bu~t~ton", "Button", 3},
      {"~~x", "x", 0},       {"a~b~c~d~", "abc~d~", 2}, {"~Вы~ход", "Выход", 2},
  };
  for (const Case& c : cases) {
    ShortString s = c.s;
    EXPECT_EQ(HotPos(s), c.pos) << c.s;
    EXPECT_EQ(s, ShortString(c.cleaned)) << c.s;
  }
}

TEST(HotKeys, HotChar) {
  EXPECT_EQ(HotChar("Bu~t~ton"), 't');
  EXPECT_EQ(HotChar("~F~ile"), 'F');
  EXPECT_EQ(HotChar("Open"), 0);
  EXPECT_EQ(HotChar("~~x"), 0);
  EXPECT_EQ(HotChar("F5-~Р~абота"), ShortString("Р")[0]);
}

TEST(HotKeys, HotCopy) {
  struct Case {
    const char* s;
    int start, count;
    const char* want;
  };
  // start counts letters without the tildes, while count includes them. In "a~bc~d" start 3 is c,
  // the two characters from there are "c~", and the opening tilde is put back in front without
  // being counted. A start of 0 works like 1.
  const Case cases[] = {
      {"File", 2, 2, "il"},         {"abc", 5, 3, ""},         {"abc", 2, 0, ""},       {"~F~ile", 2, 0, ""},
      {"~F~ile", 1, 255, "~F~ile"}, {"~F~ile", 2, 255, "ile"}, {"a~bc~d", 3, 2, "~c~"},  // the start lies
                                                                                         // inside the mark
      {"a~bc~d", 2, 2, "~bc"},  // b is inside the mark as well
      {"Hello", 0, 2, "He"},        {"Hello", 4, 10, "lo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << " " << c.start << " " << c.count);
    EXPECT_EQ(HotCopy(c.s, c.start, c.count), ShortString(c.want));
  }
}

}  // namespace
