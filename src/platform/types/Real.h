#pragma once
// Real: the 6-byte floating-point number of every time, duration and worker count.
//   byte 0      exponent biased by 129; 0 means the value 0
//   bytes 1..5  39-bit mantissa, least significant byte first, with an implicit leading 1
//   byte 5 bit 7  sign
// Values are kept in that precision: every operation computes in double and rounds the
// result to the 40 significant bits (to nearest, ties to even) before storing it.
#include <array>
#include <bit>
#include <compare>
#include <cstdint>

class Real {
 public:
  constexpr Real() = default;
  Real(double d) { *this = FromDouble(d); }  // NOLINT: implicit, numbers mix freely with reals

  static Real FromDouble(double d);
  static constexpr Real FromBytes(std::array<std::uint8_t, 6> bytes) {
    Real r;
    for (int i = 0; i < 6; ++i) r.b_[i] = bytes[i];
    return r;
  }
  constexpr std::array<std::uint8_t, 6> Bytes() const { return {b_[0], b_[1], b_[2], b_[3], b_[4], b_[5]}; }
  // Exact: the 40 bits and the exponent are put into a double's fields (every exponent the
  // format has is a normal one of a double).
  double ToDouble() const {
    if (b_[0] == 0) return 0.0;
    std::uint64_t frac = 0;
    for (int i = 5; i >= 1; --i) frac = (frac << 8) | b_[i];
    frac &= (std::uint64_t{1} << 39) - 1;
    const std::uint64_t sign = static_cast<std::uint64_t>(b_[5] & 0x80) << 56;
    return std::bit_cast<double>(sign | (static_cast<std::uint64_t>(b_[0] + 1023 - 129) << 52) | (frac << 13));
  }
  explicit operator double() const { return ToDouble(); }

  bool IsZero() const { return b_[0] == 0; }

  friend Real operator+(Real a, Real b) { return FromDouble(a.ToDouble() + b.ToDouble()); }
  friend Real operator-(Real a, Real b) { return FromDouble(a.ToDouble() - b.ToDouble()); }
  friend Real operator*(Real a, Real b) { return FromDouble(a.ToDouble() * b.ToDouble()); }
  // Division by zero is run-time error 200.
  friend Real operator/(Real a, Real b);
  Real operator-() const {
    Real r = *this;
    if (r.b_[0] != 0) r.b_[5] ^= 0x80;
    return r;
  }
  Real& operator+=(Real o) { return *this = *this + o; }
  Real& operator-=(Real o) { return *this = *this - o; }
  Real& operator*=(Real o) { return *this = *this * o; }
  Real& operator/=(Real o) { return *this = *this / o; }

  friend bool operator==(Real a, Real b) { return a.ToDouble() == b.ToDouble(); }
  friend std::partial_ordering operator<=>(Real a, Real b) { return a.ToDouble() <=> b.ToDouble(); }

 private:
  std::uint8_t b_[6] = {};
};

static_assert(sizeof(Real) == 6, "a Real is stored in 6 bytes");

// Largest and smallest magnitudes the format holds.
inline constexpr double kRealMax = 1.7014118346046e38;
inline constexpr double kRealMin = 2.9387358770557e-39;

// Integral part, fraction, rounding and truncation of a Real, as the run-time library has them
// (Round halves away from zero).
Real Int(Real x);
Real Frac(Real x);
std::int64_t Round(Real x);
std::int64_t Trunc(Real x);
Real Abs(Real x);
