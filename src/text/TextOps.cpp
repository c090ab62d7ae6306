/*
 * Works on single-byte CP866 texts. The character functions map one byte to one byte, so the
 * string versions change a copy in place and keep its length and positions. Trimming and word
 * splitting cut pieces out by 1-based position, while indexing with [] is 0-based. The hot-key
 * functions treat "~" as a pair of marks around a letter and keep visible positions apart from
 * byte positions.
 */
#include "text/TextOps.h"

namespace text {

namespace {
constexpr std::uint8_t kHotMark = '~';
}

std::uint8_t UpCaseRus(std::uint8_t ch) {
  // CP866 keeps the small Russian letters in two blocks, so the second needs its own step: р is
  // 0xE0 and Р is 0x90, 0x50 apart.
  if ((ch >= 'a' && ch <= 'z') || (ch >= 0xA0 && ch <= 0xAF)) return ch - 0x20;  // a..z, а..п
  if (ch >= 0xE0 && ch <= 0xEF) return ch - 0x50;                                // р..я
  return ch;
}

std::uint8_t LoCaseRus(std::uint8_t ch) {
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 0x80 && ch <= 0x8F)) return ch + 0x20;  // A..Z, А..П
  if (ch >= 0x90 && ch <= 0x9F) return ch + 0x50;                                // Р..Я
  return ch;
}

std::uint8_t RusLayoutChar(std::uint8_t ch) {
  // Key by key, lower then upper case: what the Latin layout and the Russian one put there.
  static constexpr char kLatin[] = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>~";
  // Paired with kLatin by index, so a key added to one text must go to the same place in the
  // other.
  static constexpr ShortString kRussian =
      "йцукенгшщзхъфывапролджэячсмитьбюёЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ"_s;
  static_assert(sizeof(kLatin) - 1 == 66);
  for (int i = 0; i < 66; ++i)
    if (static_cast<std::uint8_t>(kLatin[i]) == ch) return kRussian[i];
  return 0;
}

ShortString UpStr(const ShortString& s) {
  ShortString r = s;
  for (int i = 0; i < r.Length(); ++i)
    r[i] = UpCaseRus(r[i]);
  return r;
}

ShortString LoStr(const ShortString& s) {
  ShortString r = s;
  for (int i = 0; i < r.Length(); ++i)
    r[i] = LoCaseRus(r[i]);
  return r;
}

std::uint8_t RecodeChar(std::uint8_t ch, int mode) {
  if (mode == kRecodeToWin) {
    if (ch >= 0x80 && ch <= 0xAF) return ch + 0x40;  // А..Я, а..п
    if (ch >= 0xE0 && ch <= 0xEF) return ch + 0x10;  // р..я
  } else if (mode == kRecodeFromWin) {
    if (ch >= 0xC0 && ch <= 0xEF) return ch - 0x40;
    if (ch >= 0xF0) return ch - 0x10;
    if (ch == 0xB9) return '#';  // the numero sign has no place in CP866's letters
  }
  return ch;
}

ShortString RecodeStr(const ShortString& s, int mode) {
  ShortString r = s;
  for (int i = 0; i < r.Length(); ++i)
    r[i] = RecodeChar(r[i], mode);
  return r;
}

ShortString TrimLeft(const ShortString& s) {
  int i = 0;
  while (i < s.Length() && BlankSet.Contains(s[i]))
    ++i;
  return s.Copy(i + 1, ShortString::kMaxLength);
}

ShortString TrimRight(const ShortString& s) {
  int n = s.Length();
  while (n > 0 && BlankSet.Contains(s[n - 1]))
    --n;
  return s.Copy(1, n);
}

ShortString TrimStr(const ShortString& s) {
  return TrimRight(TrimLeft(s));
}

ShortString GetWord(const ShortString& s, int& n, const CharSet& delims) {
  int pos = 1;
  int count = 0;
  int len = s.Length();
  while (pos <= len) {
    while (pos <= len && delims.Contains(s[pos - 1]))
      ++pos;
    int start = pos;
    while (pos <= len && !delims.Contains(s[pos - 1]))
      ++pos;
    // Counted even when only delimiters were left: in "a,b," word 3 is empty and n stays 3, while
    // asking for word 4 sets n to -1.
    ++count;
    if (n >= 0 && n == count) return s.Copy(start, pos - start);
  }
  n = -1;
  return {};
}

// For "~F~ile" the first deletion leaves "F~ile" with the second mark at 2, the second leaves
// "File", and the result is 1. Adjacent marks give 0.
int HotPos(ShortString& s) {
  int first = s.Pos(kHotMark);
  if (first == 0) return 0;
  s.Delete(first, 1);
  int second = s.Pos(kHotMark);
  if (second == 0) return 0;
  s.Delete(second, 1);
  // second is now the position, in the cleaned text, of what followed the closing mark;
  // the marked letter stood just before it.
  return second - 1;
}

std::uint8_t HotChar(const ShortString& s) {
  ShortString copy = s;
  int pos = HotPos(copy);
  return pos > 0 && pos <= copy.Length() ? copy[pos - 1] : 0;
}

ShortString HotCopy(const ShortString& s, int start, int count) {
  ShortString r;
  if (count <= 0) return r;
  if (start < 1) start = 1;
  int visible = 0;
  int marks = 0;
  int at = -1;  // 0-based index of the start-th visible character
  for (int i = 0; i < s.Length(); ++i) {
    if (s[i] == kHotMark) {
      ++marks;
    } else if (++visible == start) {
      at = i;
      break;
    }
  }
  if (at < 0) return r;
  // An odd number of marks passed means the start lies inside a pair, so the mark is put back and
  // count grows by one for it: "~F~ile" from 1 for 1 gives "~F".
  if (marks % 2 == 1) {
    r.Append(kHotMark);
    ++count;
  }
  for (int i = at; i < s.Length() && r.Length() < count; ++i)
    r.Append(s[i]);
  return r;
}

}  // namespace text
