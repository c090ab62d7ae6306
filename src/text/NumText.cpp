#include "text/NumText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

// |x| as decimal digits: value = 0.d1 d2 d3 ... * 10^point. No leading zeros; empty for 0.
struct Decimal {
  std::string digits;
  int point = 0;
};

// Rounds the digit string to keep digits, halves away from zero (we work on magnitudes).
void RoundDigits(Decimal& dec, int keep) {
  if (keep < 0) {
    dec.digits.clear();
    return;
  }
  if (static_cast<int>(dec.digits.size()) <= keep) return;
  bool up = dec.digits[keep] >= '5';
  dec.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && dec.digits[i] == '9')
      dec.digits[i--] = '0';
    if (i >= 0) {
      ++dec.digits[i];
    } else {
      // All nines (or nothing kept): the value becomes the next power of ten.
      dec.digits = "1";
      ++dec.point;
    }
  }
  while (!dec.digits.empty() && dec.digits.back() == '0')
    dec.digits.pop_back();
}

// The exact expansion the quick way, for a magnitude n / 2^k with n below 2^53 and k at most
// 20 (every whole number, half, quarter ... of a schedule): n * 5^k in 128 bits, point k
// places from the right. False for any other value.
bool ExactDyadic(double magnitude, Decimal& dec) {
  unsigned __int128 power = 1;
  for (int k = 0; k <= 20; ++k, power *= 5) {
    const double scaled = std::ldexp(magnitude, k);
    if (scaled >= 9007199254740992.0) return false;
    if (scaled != std::floor(scaled)) continue;
    unsigned __int128 n = static_cast<unsigned __int128>(static_cast<std::uint64_t>(scaled)) * power;
    std::string digits;
    while (n > 0) {
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
      n /= 10;
    }
    dec.point = static_cast<int>(digits.size()) - k;
    while (!digits.empty() && digits.back() == '0')
      digits.pop_back();
    dec.digits = std::move(digits);
    return true;
  }
  return false;
}

Decimal ToDecimal(double magnitude) {
  Decimal dec;
  if (magnitude == 0.0) return dec;
  if (ExactDyadic(magnitude, dec)) {
    RoundDigits(dec, kSignificantDigits);
    return dec;
  }
  // The exact binary value in decimal: a Real's value has at most about 170 significant
  // decimal digits, so this expansion is exact and the rounding below sees the true value.
  char buf[320];
  std::snprintf(buf, sizeof buf, "%.250e", magnitude);
  std::string s(buf);
  std::size_t e = s.find('e');
  dec.digits = s.substr(0, 1) + s.substr(2, e - 2);
  dec.point = std::stoi(s.substr(e + 1)) + 1;
  RoundDigits(dec, kSignificantDigits);
  return dec;
}

std::string PadLeft(std::string s, int width) {
  if (width > static_cast<int>(s.size())) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string FixedText(Real x, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  double v = x.ToDouble();
  // A whole number of at most 12 digits, without decimals, is its digits: nothing to round.
  if (decimals == 0 && v == std::floor(v) && std::fabs(v) < 1e12) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    return PadLeft(std::string(buf, end), width);
  }
  Decimal dec = ToDecimal(std::fabs(v));
  // Keep the digits down to 10^-decimals.
  RoundDigits(dec, dec.point + decimals);
  std::string int_part, frac_part;
  for (int k = 0; k < dec.point; ++k)
    int_part += k < static_cast<int>(dec.digits.size()) ? dec.digits[k] : '0';
  if (int_part.empty()) int_part = "0";
  for (int k = 0; k < decimals; ++k) {
    int idx = dec.point + k;
    frac_part += idx >= 0 && idx < static_cast<int>(dec.digits.size()) ? dec.digits[idx] : '0';
  }
  std::string s = v < 0 ? "-" : "";
  s += int_part;
  if (decimals > 0) s += "." + frac_part;
  return PadLeft(s, width);
}

std::string ScientificText(Real x, int width) {
  int digits = width - 6;
  if (digits < 2) digits = 2;
  if (digits > kMaxDecimals) digits = kMaxDecimals;
  double v = x.ToDouble();
  Decimal dec = ToDecimal(std::fabs(v));
  RoundDigits(dec, digits);
  int exponent = dec.digits.empty() ? 0 : dec.point - 1;
  dec.digits.resize(digits, '0');
  std::string s = v < 0 ? "-" : " ";
  s += dec.digits[0];
  s += '.';
  s += dec.digits.substr(1);
  s += 'E';
  s += exponent < 0 ? '-' : '+';
  int mag = exponent < 0 ? -exponent : exponent;
  s += static_cast<char>('0' + mag / 10);
  s += static_cast<char>('0' + mag % 10);
  return PadLeft(s, width);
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
