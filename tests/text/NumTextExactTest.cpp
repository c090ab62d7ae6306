// The formatter against the one it replaced, kept here as the reference: that one expanded
// every number to its exact decimal digits with the C library's printf ("%.250e") before
// rounding, so its bytes are right by construction. The cases cover every binary exponent a
// Real holds with random mantissas, halves and quarters, and the values at and next to the
// 13th-digit ties where the shortcut of the new formatter has to look at the exact digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "text/NumText.h"

namespace {

namespace reference {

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

Decimal ToDecimal(double magnitude) {
  Decimal dec;
  if (magnitude == 0.0) return dec;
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

std::string RealStr(Real x, int w) {
  int a = w < 0 ? -w : w;
  if (text::IsNoValue(x)) return text::FixStr(x, w, 0).Bytes();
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
    Real precision = text::NumberPrecision.ToDouble() < 0 ? Real(text::kDefaultPrecision) : text::NumberPrecision;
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
  return Cut(s, kRealStrLength);
}

}  // namespace reference

// A Real from its exponent byte (1..255), 39-bit mantissa and sign.
Real MakeReal(int exponent, std::uint64_t mantissa, bool negative) {
  std::array<std::uint8_t, 6> b{};
  b[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 1; i <= 5; ++i) b[i] = static_cast<std::uint8_t>(mantissa >> (8 * (i - 1)));
  b[5] = static_cast<std::uint8_t>((b[5] & 0x7F) | (negative ? 0x80 : 0));
  return Real::FromBytes(b);
}

// Compares the forms that show the most digits, and with all set every form the program uses;
// answers a description of the first difference, or nothing.
class Comparer {
 public:
  void Check(Real x, bool all) {
    ++values_;
    const double v = std::fabs(x.ToDouble());
    const int point = v == 0 ? 0 : static_cast<int>(std::floor(std::log10(v))) + 1;
    int full = 12 - point;  // decimals that show the twelfth significant digit
    if (full < 0) full = 0;
    if (full > 11) full = 11;
    Same(x, "FixedNotation d=" + std::to_string(full), text::FixedNotation(x, 0, full).Bytes(),
         reference::FixedText(x, 0, full));
    Same(x, "ScientificNotation 17", text::ScientificNotation(x, 17).Bytes(), reference::ScientificText(x, 17));
    if (!all) return;
    for (int d : {0, 1, 2, 4, 11})
      Same(x, "FixedNotation 10 d=" + std::to_string(d), text::FixedNotation(x, 10, d).Bytes(),
           reference::FixedText(x, 10, d));
    for (int w : {8, 12})
      Same(x, "ScientificNotation " + std::to_string(w), text::ScientificNotation(x, w).Bytes(),
           reference::ScientificText(x, w));
    for (int w : {1, 8, 12, -20, 0})
      Same(x, "RealStr " + std::to_string(w), text::RealStr(x, w).Bytes(), reference::RealStr(x, w));
    text::NumberPrecision = 1E-11;
    Same(x, "RealStr 20 at 1E-11", text::RealStr(x, 20).Bytes(), reference::RealStr(x, 20));
    text::NumberPrecision = text::kDefaultPrecision;
  }

  // Ends the test with the count of values and the first differences.
  void Expect() const {
    EXPECT_EQ(differences_, 0) << first_;
    testing::Test::RecordProperty("values", static_cast<int>(values_));
  }
  long values() const { return values_; }

 private:
  void Same(Real x, const std::string& form, const std::string& got, const std::string& want) {
    if (got == want) return;
    if (++differences_ <= 10) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.17g", x.ToDouble());
      first_ += std::string(buf) + " " + form + ": \"" + got + "\", was \"" + want + "\"\n";
    }
  }

  long values_ = 0;
  int differences_ = 0;
  std::string first_;
};

// Every exponent byte in a quarter of the range, with random mantissas and signs.
class EveryExponent : public testing::TestWithParam<int> {};

TEST_P(EveryExponent, RandomMantissasGiveTheSameBytes) {
  Comparer c;
  std::mt19937_64 rng(20270103u + static_cast<unsigned>(GetParam()));
  const int first = 1 + 64 * GetParam(), last = std::min(255, first + 63);
  for (int e = first; e <= last; ++e) {
    for (int i = 0; i < 4096; ++i) {
      std::uint64_t m = rng() & ((std::uint64_t{1} << 39) - 1);
      if (i == 0) m = 0;                                  // the power of two
      if (i == 1) m = (std::uint64_t{1} << 39) - 1;       // the largest mantissa
      c.Check(MakeReal(e, m, (rng() & 1) != 0), i % 32 == 0);
    }
  }
  EXPECT_GE(c.values(), 64 * 4096 - 4096);
  c.Expect();
}
INSTANTIATE_TEST_SUITE_P(Quarters, EveryExponent, testing::Values(0, 1, 2, 3));

TEST(NumTextExact, HalvesAndQuartersGiveTheSameBytes) {
  Comparer c;
  for (int k = -200000; k <= 200000; ++k)
    c.Check(Real(k / 4.0), k % 64 == 0);
  std::mt19937_64 rng(7);
  for (int i = 0; i < 400000; ++i) {
    // A whole number below 2^37 and a quarter: exact in the 40 bits, at every size.
    const int bits = 1 + static_cast<int>(rng() % 37);
    const double whole = static_cast<double>(rng() & ((std::uint64_t{1} << bits) - 1));
    const double v = whole + static_cast<double>(1 + rng() % 3) / 4.0;
    c.Check(Real((rng() & 1) != 0 ? -v : v), i % 64 == 0);
  }
  // Halves and quarters of tenths and hundredths: the values that look like ties in fixed
  // notation without being ones in binary.
  for (int k = 0; k < 200000; ++k) {
    c.Check(Real(k / 100.0 + 0.005), k % 64 == 0);
    c.Check(Real(k / 1000.0 + 0.0025), k % 64 == 0);
  }
  c.Expect();
}

TEST(NumTextExact, TheTwelveDigitTiesGiveTheSameBytes) {
  Comparer c;
  std::mt19937_64 rng(13);
  // Exact ties: the 13-digit whole numbers ending in 5 below 2^40, each a Real as it is.
  const std::int64_t low = 100000000000LL, high = ((std::int64_t{1} << 40) - 5) / 10;
  for (std::int64_t d : {low, low + 1, high - 1, high})
    c.Check(Real(static_cast<double>(d * 10 + 5)), true);
  for (int i = 0; i < 300000; ++i) {
    const std::int64_t d = low + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(high - low));
    const double v = static_cast<double>(d * 10 + 5);
    c.Check(Real(i % 2 == 0 ? v : -v), i % 64 == 0);
  }
  // The Reals nearest to a tie at every decimal scale, and their neighbours on both sides.
  for (int i = 0; i < 300000; ++i) {
    const int scale = -51 + static_cast<int>(rng() % 77);
    const std::int64_t d = low + static_cast<std::int64_t>(rng() % 899999999999ULL);
    const Real near(static_cast<double>(d * 10 + 5) * std::pow(10.0, scale));
    if (near.IsZero() || std::fabs(near.ToDouble()) > kRealMax) continue;
    c.Check(near, i % 64 == 0);
    const double ulp = std::ldexp(1.0, std::ilogb(near.ToDouble()) - 39);
    c.Check(Real(near.ToDouble() + ulp), false);
    c.Check(Real(near.ToDouble() - ulp), false);
  }
  EXPECT_GE(c.values(), 1000000);
  c.Expect();
}

TEST(NumTextExact, TheMarkerAndTheEndsOfTheRangeGiveTheSameBytes) {
  Comparer c;
  const std::uint64_t all = (std::uint64_t{1} << 39) - 1;
  for (bool negative : {false, true}) {
    c.Check(MakeReal(255, all, negative), true);  // the largest magnitude
    c.Check(MakeReal(1, 0, negative), true);      // the smallest
  }
  for (double v : {0.0, 1.0, 9.999999999995, 0.99999999999951, 99999999999.95, 1e12, 1e-12, 6.5432109876E18})
    c.Check(Real(v), true);
  c.Check(text::NoValue, true);
  c.Check(-text::NoValue, true);
  c.Expect();
}

}  // namespace
