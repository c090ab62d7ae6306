#include "text/NumText.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/runtime/ErrorCode.h"
#include "platform/runtime/Runtime.h"

namespace text {

Real NumberPrecision = kDefaultPrecision;

namespace {

constexpr int kRealStrLength = 90;  // the real formatter works in 90-character texts
constexpr int kMaxDecimals = 11;
// A Real carries a little over 12 decimal digits; digits beyond them are the noise of the
// binary form and are never shown.
constexpr int kSignificantDigits = 12;

// |x| as decimal digits: value = 0.d1 d2 d3 ... * 10^point. No leading zeros; no digits for 0.
struct Decimal {
  char digits[kSignificantDigits + 1] = {};
  int size = 0;
  int point = 0;
};

// Rounds the digits to keep digits, halves away from zero (we work on magnitudes).
void RoundDigits(Decimal& dec, int keep) {
  if (keep < 0) {
    dec.size = 0;
    return;
  }
  if (dec.size <= keep) return;
  bool up = dec.digits[keep] >= '5';
  dec.size = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && dec.digits[i] == '9')
      dec.digits[i--] = '0';
    if (i >= 0) {
      ++dec.digits[i];
    } else {
      // All nines (or nothing kept): the value becomes the next power of ten.
      dec.digits[0] = '1';
      dec.size = 1;
      ++dec.point;
    }
  }
  while (dec.size > 0 && dec.digits[dec.size - 1] == '0')
    --dec.size;
}

// The decimal exponent of a text "d.ddd...e[+-]XX" from its 'e' on.
int ExponentOf(const char* e) {
  bool negative = e[1] == '-';
  int v = 0;
  for (const char* p = e + 2; *p >= '0' && *p <= '9'; ++p)
    v = v * 10 + (*p - '0');
  return negative ? -v : v;
}

// The first kSignificantDigits digits of |x|, rounded halves away from zero on the exact binary
// value. 17 significant digits, correctly rounded, decide that rounding except when they end in
// the tie "50000": the nearest 17-digit number is on the same side of every 13-digit tie as
// the value itself, unless it is the tie. Only then are the exact digits looked at.
Decimal ToDecimal(double magnitude) {
  Decimal dec;
  if (magnitude == 0.0) return dec;
  constexpr int kShortDigits = 17;
  char buf[32];
  char* end = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, kShortDigits - 1).ptr;
  *end = '\0';
  const char* mantissa = buf + 2;  // the digits after the point
  dec.digits[0] = buf[0];
  for (int k = 1; k < kSignificantDigits; ++k)
    dec.digits[k] = mantissa[k - 1];
  dec.size = kSignificantDigits;
  dec.point = ExponentOf(buf + 2 + (kShortDigits - 1)) + 1;
  const char* rest = mantissa + (kSignificantDigits - 1);  // digits 13..17
  bool up = rest[0] >= '5';
  if (rest[0] == '5' && rest[1] == '0' && rest[2] == '0' && rest[3] == '0' && rest[4] == '0') {
    // Near a tie: a Real's value has at most about 170 significant decimal digits, so this
    // expansion is exact; the value rounds up when it is the tie or above it.
    char exact[320];
    std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::scientific, 250);
    up = exact[2 + kSignificantDigits - 1] >= '5';
  }
  // Round the 12 digits kept with the decision taken above; the digit at position keep
  // stands for it.
  dec.digits[kSignificantDigits] = up ? '5' : '0';
  dec.size = kSignificantDigits + 1;
  RoundDigits(dec, kSignificantDigits);
  return dec;
}

std::string FixedText(Real x, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  double v = x.ToDouble();
  // A whole number of at most 12 digits, without decimals, is its digits: nothing to round.
  if (decimals == 0 && v == std::floor(v) && std::fabs(v) < 1e12) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(v));
    const auto n = static_cast<int>(end - digits);
    std::string s;
    if (width > n) s.assign(static_cast<std::size_t>(width - n), ' ');
    s.append(digits, static_cast<std::size_t>(n));
    return s;
  }
  Decimal dec = ToDecimal(std::fabs(v));
  // Keep the digits down to 10^-decimals.
  RoundDigits(dec, dec.point + decimals);
  // Sign, at most 39 integer digits, the point and 11 decimals.
  char buf[64];
  int n = 0;
  if (v < 0) buf[n++] = '-';
  if (dec.point <= 0) {
    buf[n++] = '0';
  } else {
    for (int k = 0; k < dec.point; ++k)
      buf[n++] = k < dec.size ? dec.digits[k] : '0';
  }
  if (decimals > 0) {
    buf[n++] = '.';
    for (int k = 0; k < decimals; ++k) {
      int idx = dec.point + k;
      buf[n++] = idx >= 0 && idx < dec.size ? dec.digits[idx] : '0';
    }
  }
  std::string s;
  if (width > n) s.assign(static_cast<std::size_t>(width - n), ' ');
  s.append(buf, static_cast<std::size_t>(n));
  return s;
}

std::string ScientificText(Real x, int width) {
  int digits = width - 6;
  if (digits < 2) digits = 2;
  if (digits > kMaxDecimals) digits = kMaxDecimals;
  double v = x.ToDouble();
  Decimal dec = ToDecimal(std::fabs(v));
  RoundDigits(dec, digits);
  int exponent = dec.size == 0 ? 0 : dec.point - 1;
  char buf[24];
  int n = 0;
  buf[n++] = v < 0 ? '-' : ' ';
  buf[n++] = dec.size > 0 ? dec.digits[0] : '0';
  buf[n++] = '.';
  for (int k = 1; k < digits; ++k)
    buf[n++] = k < dec.size ? dec.digits[k] : '0';
  buf[n++] = 'E';
  buf[n++] = exponent < 0 ? '-' : '+';
  int mag = exponent < 0 ? -exponent : exponent;
  buf[n++] = static_cast<char>('0' + mag / 10);
  buf[n++] = static_cast<char>('0' + mag % 10);
  std::string s;
  if (width > n) s.assign(static_cast<std::size_t>(width - n), ' ');
  s.append(buf, static_cast<std::size_t>(n));
  return s;
}

std::string Cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

ShortString FromAscii(const std::string& s) {
  return ShortString::FromBytes(s);
}

}  // namespace

bool IsNoValue(Real x) {
  return std::fabs(std::fabs(x.ToDouble()) - NoValue.ToDouble()) <= NoValueTolerance;
}

ShortString FixedNotation(Real x, int width, int decimals) {
  return FromAscii(FixedText(x, width, decimals));
}

ShortString ScientificNotation(Real x, int width) {
  return FromAscii(ScientificText(x, width));
}

ShortString NumStr(Real x, int w) {
  return FromAscii(FixedText(x, w, 0));
}

ShortString NumStrZ(Real x, int w) {
  ShortString s = NumStr(x, w);
  for (int i = 0; i < s.Length(); ++i)
    if (s[i] == ' ') s[i] = '0';
  return s;
}

ShortString FixStr(Real x, int w, int d) {
  if (IsNoValue(x)) {
    int a = w < 0 ? -w : w;
    int e = (a - 1) / 2;  // truncates toward zero: a = 0 gives 0
    std::string s(e, ' ');
    s += a % 2 == 1 ? "-" : "--";
    s += std::string(e, ' ');
    return FromAscii(s);
  }
  return FromAscii(FixedText(x, w, d));
}

ShortString RealStr(Real x, int w) {
  int a = w < 0 ? -w : w;
  // 1. The marker: the centred dash text, nothing more.
  if (IsNoValue(x)) return FixStr(x, w, 0);
  Real ax = Abs(x);
  bool negative = x.ToDouble() < 0;
  // 2. Integer digits, and room for the sign.
  int n = 1;
  for (Real y = ax; y.ToDouble() >= 10.0; y = y / Real(10.0))
    ++n;
  if (negative) ++n;
  std::string s;
  if (n > a) {
    // 3. Does not fit: scientific, with the leading zeros of the exponent dropped.
    s = Cut(ScientificText(x, a), kRealStrLength);
    std::size_t e = s.find('E');
    if (e != std::string::npos) {
      std::size_t first = e + 2;
      while (first < s.size() && s[first] == '0')
        s.erase(first, 1);
    }
  } else {
    // 4. Decimals: what the room allows, and no more than the precision asks for.
    int dec = a - n - 1;
    Real precision = NumberPrecision.ToDouble() < 0 ? Real(kDefaultPrecision) : NumberPrecision;
    int need = 0;
    for (Real y = ax * precision; y.ToDouble() < 1.0 && !y.IsZero(); y = y * Real(10.0))
      ++need;
    if (need < dec) dec = need;
    if (dec < 0) dec = 0;
    // 5. The fraction, whose rounding may carry into the integer part.
    std::string t = Cut(FixedText(Frac(ax), dec + 1, dec), kRealStrLength);
    int carry = t.empty() ? 0 : t[0] - '0';
    // 6. The integer part with the sign; a negative value below one still shows its "-".
    Real int_part = Int(ax) + Real(static_cast<double>(carry));
    if (negative) int_part = -int_part;
    s = Cut(FixedText(int_part, n, 0), kRealStrLength);
    if (int_part.IsZero() && negative) {
      std::size_t zero = s.rfind('0');
      if (zero != std::string::npos && zero > 0) {
        s[zero - 1] = '-';
      } else {
        s.insert(0, "-");
      }
    }
    // 7. The decimals, then no trailing blanks, point or zeros after a point.
    if (!t.empty()) t.erase(0, 1);
    s = Cut(s + t, kRealStrLength);
    for (;;) {
      if (s.empty()) break;
      char last = s.back();
      if (last == ' ' || last == '.' || (last == '0' && s.find('.') != std::string::npos)) {
        s.pop_back();
      } else {
        break;
      }
    }
  }
  // 8. No doubled leading zeros.
  while (s.size() > 1 && s[0] == '0' && s[1] == '0')
    s.erase(0, 1);
  // 9. Fill to the width.
  int fill = a < kRealStrLength ? a : kRealStrLength;
  while (static_cast<int>(s.size()) < fill) {
    if (w > 0) {
      s.insert(0, " ");
    } else if (w < 0) {
      s += ' ';
    } else {
      break;
    }
  }
  return FromAscii(Cut(s, kRealStrLength));
}

ShortString HexWord(std::uint16_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  ShortString s;
  for (int shift = 12; shift >= 0; shift -= 4)
    s.Append(static_cast<std::uint8_t>(kDigits[(v >> shift) & 0xF]));
  return s;
}

Real Power(Real x, Real y) {
  if (!(x.ToDouble() > 0)) platform::RunError(ErrorCode::InvalidFloatOperation);
  return std::exp(std::log(x.ToDouble()) * y.ToDouble());
}

std::int32_t MinLong(std::int32_t a, std::int32_t b) {
  return a < b ? a : b;
}
std::int32_t MaxLong(std::int32_t a, std::int32_t b) {
  return a > b ? a : b;
}
std::int32_t MaxLong3(std::int32_t a, std::int32_t b, std::int32_t c) {
  return a > b ? a : MaxLong(b, c);
}

void WrapIndex(std::int32_t& i, std::int32_t n) {
  if (i != 0 && n != 0) i = static_cast<std::int32_t>((std::int64_t{i} - 1) % n + 1);
}

std::int32_t CycleIndex(std::int32_t a, std::int32_t n) {
  if (n == 0) return 0;
  return static_cast<std::int32_t>((std::int64_t{a} + n - 1) % n + 1);
}

bool HasFlags(std::int32_t x, std::int32_t mask) {
  return (x & mask) == mask;
}
std::uint16_t HiWordOf(std::int32_t x) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(x) >> 16);
}
std::uint16_t LoWordOf(std::int32_t x) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(x) & 0xFFFF);
}

}  // namespace text
