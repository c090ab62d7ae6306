#pragma once
// CP866 texts: case folding, recoding to and from Windows-1251, trimming, words, and the
// "~" marks of hot keys in menu and button texts.
#include <cstdint>
#include <initializer_list>

#include "platform/types/ShortString.h"

namespace text {

// A set of the 256 CP866 characters.
class CharSet {
 public:
  constexpr CharSet() = default;
  constexpr CharSet(std::initializer_list<std::uint8_t> chars) {
    for (std::uint8_t c : chars)
      Add(c);
  }
  // The characters of a text.
  static constexpr CharSet Of(const ShortString& chars) {
    CharSet set;
    for (int i = 0; i < chars.Length(); ++i)
      set.Add(chars[i]);
    return set;
  }
  constexpr CharSet& Add(std::uint8_t c) {
    bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
    return *this;
  }
  constexpr CharSet& AddRange(std::uint8_t lo, std::uint8_t hi) {
    for (int c = lo; c <= hi; ++c)
      Add(static_cast<std::uint8_t>(c));
    return *this;
  }
  constexpr bool Contains(std::uint8_t c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }

 private:
  std::uint64_t bits_[4] = {};
};

// Tab, line feed, carriage return and space: what the trimming functions remove.
inline constexpr CharSet BlankSet = {9, 10, 13, ' '};

// Latin and Russian letters to upper or lower case; 'Ё' and 'ё' are left alone.
std::uint8_t UpCaseRus(std::uint8_t ch);
std::uint8_t LoCaseRus(std::uint8_t ch);
// The Russian letter on the same key of the standard Russian layout (ЙЦУКЕН) as a Latin
// letter or punctuation key, in the same case: 'd' gives 'в', 'D' gives 'В', ';' gives 'ж';
// 0 for any other character. Lets a hot letter be typed while the keyboard is on Latin.
std::uint8_t RusLayoutChar(std::uint8_t ch);
ShortString UpStr(const ShortString& s);
ShortString LoStr(const ShortString& s);

// Recoding modes.
inline constexpr int kRecodeToWin = 1;    // CP866 to Windows-1251
inline constexpr int kRecodeFromWin = 2;  // Windows-1251 to CP866
std::uint8_t RecodeChar(std::uint8_t ch, int mode);
ShortString RecodeStr(const ShortString& s, int mode);

ShortString TrimLeft(const ShortString& s);
ShortString TrimRight(const ShortString& s);
ShortString TrimStr(const ShortString& s);

// The n-th (from 1) maximal run of characters not in delims. When there is none the result
// is empty and n becomes -1. Trailing delimiters count as one more, empty, word.
ShortString GetWord(const ShortString& s, int& n, const CharSet& delims);

// Removes the first two "~" of s and gives the position, in the cleaned text, of the marked
// letter; 0 when s had fewer than two (a single "~" is still removed).
int HotPos(ShortString& s);
// The marked letter of s, 0 when there is none.
std::uint8_t HotChar(const ShortString& s);
// count characters of s from its start-th visible character, keeping the hot-key marks (a
// start inside a mark opens the result with "~").
ShortString HotCopy(const ShortString& s, int start, int count);

}  // namespace text
