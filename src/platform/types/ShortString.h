#pragma once
// ShortString: a text of at most 255 CP866 characters with a length byte in front, laid out
// as 256 bytes exactly like the strings the system stores in its records and files.
// Everything longer is cut at 255 characters, silently, as the system expects.
#include <compare>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/types/Cp866.h"

class ShortString {
 public:
  static constexpr int kMaxLength = 255;

  constexpr ShortString() = default;
  // Source literals are UTF-8; they become CP866 here.
  constexpr ShortString(const char* utf8) { AssignUtf8(utf8); }  // NOLINT: implicit by design

  static constexpr ShortString FromUtf8(std::string_view utf8) {
    ShortString s;
    s.AssignUtf8(utf8);
    return s;
  }
  // Raw CP866 bytes (from a file, a record, a key).
  static constexpr ShortString FromBytes(std::string_view cp866) {
    ShortString s;
    s.len_ = static_cast<std::uint8_t>(cp866.size() > kMaxLength ? kMaxLength : cp866.size());
    for (int i = 0; i < s.len_; ++i) s.chars_[i] = static_cast<std::uint8_t>(cp866[i]);
    return s;
  }
  static ShortString FromBytes(const void* data, std::size_t n) {
    return FromBytes(std::string_view(static_cast<const char*>(data), n));
  }
  // A stored string: the length byte followed by its characters.
  static ShortString FromPascal(const void* stored) {
    auto p = static_cast<const std::uint8_t*>(stored);
    return FromBytes(p + 1, p[0]);
  }
  // count copies of one CP866 character.
  static constexpr ShortString Chars(std::uint8_t ch, int count) {
    ShortString s;
    s.len_ = static_cast<std::uint8_t>(count < 0 ? 0 : count > kMaxLength ? kMaxLength : count);
    for (int i = 0; i < s.len_; ++i) s.chars_[i] = ch;
    return s;
  }

  constexpr int Length() const { return len_; }
  constexpr bool Empty() const { return len_ == 0; }
  // Cuts or extends (with zero bytes) to n characters, n clamped to 0..255.
  constexpr void SetLength(int n) {
    n = n < 0 ? 0 : n > kMaxLength ? kMaxLength : n;
    for (int i = len_; i < n; ++i) chars_[i] = 0;
    len_ = static_cast<std::uint8_t>(n);
  }

  // 0-based character access.
  constexpr std::uint8_t& operator[](int i) { return chars_[i]; }
  constexpr std::uint8_t operator[](int i) const { return chars_[i]; }
  constexpr std::uint8_t Last() const { return len_ ? chars_[len_ - 1] : 0; }

  const std::uint8_t* Data() const { return chars_; }
  std::uint8_t* Data() { return chars_; }
  // The length byte and the characters, 256 bytes in all.
  const std::uint8_t* Pascal() const { return &len_; }
  std::string_view View() const { return {reinterpret_cast<const char*>(chars_), len_}; }
  std::string Bytes() const { return std::string(View()); }
  std::string ToUtf8() const { return cp866::ToUtf8(View()); }

  // Appending cuts at 255 characters.
  constexpr ShortString& Append(std::uint8_t ch) {
    if (len_ < kMaxLength) chars_[len_++] = ch;
    return *this;
  }
  constexpr ShortString& Append(const ShortString& s) {
    for (int i = 0; i < s.len_ && len_ < kMaxLength; ++i) chars_[len_++] = s.chars_[i];
    return *this;
  }
  constexpr ShortString& operator+=(const ShortString& s) { return Append(s); }
  friend constexpr ShortString operator+(ShortString a, const ShortString& b) { return a.Append(b); }
  friend constexpr ShortString operator+(ShortString a, const char* b) { return a.Append(ShortString(b)); }
  friend constexpr ShortString operator+(const char* a, const ShortString& b) {
    return ShortString(a).Append(b);
  }

  // The usual string routines with 1-based positions: Copy from index for count characters
  // (empty past the end), Delete, Insert (cut at 255), Pos (0 when absent).
  constexpr ShortString Copy(int index, int count) const {
    ShortString r;
    if (index < 1) index = 1;
    for (int i = index - 1; i < len_ && r.len_ < count; ++i) r.chars_[r.len_++] = chars_[i];
    return r;
  }
  constexpr void Delete(int index, int count) {
    if (index < 1 || index > len_ || count <= 0) return;
    if (count > len_ - index + 1) count = len_ - index + 1;
    for (int i = index - 1; i + count < len_; ++i) chars_[i] = chars_[i + count];
    len_ = static_cast<std::uint8_t>(len_ - count);
  }
  constexpr void Insert(const ShortString& src, int index) {
    if (index < 1) index = 1;
    if (index > len_ + 1) index = len_ + 1;
    ShortString r = Copy(1, index - 1);
    r.Append(src);
    r.Append(Copy(index, kMaxLength));
    *this = r;
  }
  constexpr int Pos(const ShortString& sub) const {
    if (sub.len_ == 0) return 0;
    for (int i = 0; i + sub.len_ <= len_; ++i) {
      int k = 0;
      while (k < sub.len_ && chars_[i + k] == sub.chars_[k]) ++k;
      if (k == sub.len_) return i + 1;
    }
    return 0;
  }
  constexpr int Pos(std::uint8_t ch) const {
    for (int i = 0; i < len_; ++i)
      if (chars_[i] == ch) return i + 1;
    return 0;
  }

  friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
    if (a.len_ != b.len_) return false;
    for (int i = 0; i < a.len_; ++i)
      if (a.chars_[i] != b.chars_[i]) return false;
    return true;
  }
  // Byte order, as the system compares texts.
  friend constexpr std::strong_ordering operator<=>(const ShortString& a, const ShortString& b) {
    int n = a.len_ < b.len_ ? a.len_ : b.len_;
    for (int i = 0; i < n; ++i)
      if (a.chars_[i] != b.chars_[i]) return a.chars_[i] <=> b.chars_[i];
    return a.len_ <=> b.len_;
  }

 private:
  constexpr void AssignUtf8(std::string_view s) {
    len_ = 0;
    std::size_t i = 0;
    while (i < s.size() && len_ < kMaxLength) chars_[len_++] = cp866::FromUnicode(cp866::DecodeUtf8(s, i));
  }

  std::uint8_t len_ = 0;
  std::uint8_t chars_[kMaxLength] = {};
};

static_assert(sizeof(ShortString) == 256, "a ShortString is stored as 256 bytes");

// "Выход"_s: a CP866 ShortString from a UTF-8 literal.
constexpr ShortString operator""_s(const char* s, std::size_t n) {
  return ShortString::FromUtf8(std::string_view(s, n));
}
