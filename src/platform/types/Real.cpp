/*
 * Converts doubles to the 6-byte format and builds division, integral part, fraction, absolute
 * value and integer conversion on that. Operands widen exactly to double and the arithmetic
 * happens there. Real results pass through FromDouble, which rounds and range-checks them, while
 * Round and Trunc leave through ToInteger.
 */
#include "platform/types/Real.h"

#include <bit>
#include <cmath>

#include "platform/runtime/ErrorCode.h"

Real Real::FromDouble(double d) {
  Real r;
  if (d == 0.0 || std::isnan(d)) {
    if (std::isnan(d)) platform::RunError(ErrorCode::InvalidFloatOperation);
    return r;
  }
  if (std::isinf(d)) platform::RunError(ErrorCode::FloatOverflow);
  bool negative = d < 0;
  int e2 = 0;
  std::uint64_t mant = 0;
  const auto bits = std::bit_cast<std::uint64_t>(d);
  if (const int biased = static_cast<int>((bits >> 52) & 0x7FF); biased != 0) {
    // A normal double: |d| = 1.f * 2^(biased - 1023), its 53 bits rounded to 40, ties to even.
    const std::uint64_t m53 = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const std::uint64_t rest = m53 & 0x1FFF;
    // The 13 dropped bits decide: above 0x1000 (half) rounds up, exactly half only when the kept
    // part is odd.
    mant = (m53 >> 13) + (rest > 0x1000 || (rest == 0x1000 && ((m53 >> 13) & 1) != 0) ? 1 : 0);
    e2 = biased - 1022;
  } else {
    double m = std::frexp(std::fabs(d), &e2);  // |d| = m * 2^e2, 0.5 <= m < 1
    // 40 significant bits: 2^39 <= mant < 2^40.
    mant = static_cast<std::uint64_t>(std::nearbyint(std::ldexp(m, 40)));
  }
  // Rounding 40 one-bits up carries to 2^40; halving restores the range before the exponent is
  // checked.
  if (mant == (std::uint64_t{1} << 40)) {
    mant >>= 1;
    ++e2;
  }
  // value = 1.f * 2^(e2 - 1), stored exponent = e2 - 1 + 129
  int exponent = e2 + 128;
  if (exponent > 255) platform::RunError(ErrorCode::FloatOverflow);
  if (exponent < 1) return r;  // underflow gives 0
  std::uint64_t frac = mant & ((std::uint64_t{1} << 39) - 1);
  // For 1.0, e2 is 1, so byte 0 is 129 and the fraction is 0.
  r.b_[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 1; i <= 5; ++i) r.b_[i] = static_cast<std::uint8_t>(frac >> (8 * (i - 1)));
  r.b_[5] = static_cast<std::uint8_t>((r.b_[5] & 0x7F) | (negative ? 0x80 : 0));
  return r;
}

Real operator/(Real a, Real b) {
  // Tested first, since the double division would yield infinity or NaN and report another error.
  if (b.IsZero()) platform::RunError(ErrorCode::DivisionByZero);
  return Real::FromDouble(a.ToDouble() / b.ToDouble());
}

Real Int(Real x) { return std::trunc(x.ToDouble()); }
Real Frac(Real x) {
  // The sign stays: -2.75 gives -0.75.
  double d = x.ToDouble();
  return d - std::trunc(d);
}
namespace {
// An integer result outside the 64-bit range is an invalid floating-point operation.
std::int64_t ToInteger(double d) {
  // Written negated so that NaN fails too; the bounds lie just inside 2^63, keeping the cast
  // defined.
  if (!(d > -9.2e18 && d < 9.2e18)) platform::RunError(ErrorCode::InvalidFloatOperation);
  return static_cast<std::int64_t>(d);
}
}  // namespace

std::int64_t Round(Real x) { return ToInteger(std::round(x.ToDouble())); }
std::int64_t Trunc(Real x) { return ToInteger(std::trunc(x.ToDouble())); }
Real Abs(Real x) { return std::fabs(x.ToDouble()); }
