#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <random>

#include "platform/types/Real.h"
#include "platform/runtime/ErrorCode.h"

namespace {

using Bytes = std::array<std::uint8_t, 6>;

TEST(Real, KnownLayouts) {
  struct Case {
    double value;
    Bytes bytes;
  };
  const Case cases[] = {
      {0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {-1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x80}},
      {-2.5, {0x82, 0x00, 0x00, 0x00, 0x00, 0xA0}},
      {0.5, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {10.0, {0x84, 0x00, 0x00, 0x00, 0x00, 0x20}},
      // 3.1 = 1.55 * 2: the fraction .55 * 2^39 = 0x4666666666.66, rounded down
      {3.1, {0x82, 0x66, 0x66, 0x66, 0x66, 0x46}},
      // the marker of an absent value
      {6.5432109876E18, {0xBF, 0x9D, 0x73, 0x4F, 0x9C, 0x35}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Real(c.value).Bytes(), c.bytes);
    EXPECT_EQ(Real::FromBytes(c.bytes).ToDouble(), Real(c.value).ToDouble());
  }
}

// The conversions from and to double against the plain arithmetic of the format: frexp, the
// mantissa scaled to 40 bits and rounded (ties to even), ldexp back; over random bit patterns
// of every exponent the format holds, and mantissas exactly halfway between two of its values.
TEST(Real, ConversionsAgreeWithTheArithmeticOfTheFormat) {
  const auto reference = [](double d) {
    int e2 = 0;
    const double m = std::frexp(std::fabs(d), &e2);
    double scaled = std::nearbyint(std::ldexp(m, 40));
    if (scaled == std::ldexp(1.0, 40)) scaled /= 2, ++e2;
    return e2 + 128 < 1 ? 0.0 : std::copysign(std::ldexp(scaled, e2 - 40), d);
  };
  std::mt19937_64 rng(25);
  int checked = 0;
  for (int i = 0; i < 200'000; ++i) {
    std::uint64_t bits = rng();
    // Exponents of the format's range and a little below it; a third of them on a tie or next to one.
    const int exponent = 1023 - 131 + static_cast<int>(rng() % 258);
    bits = (bits & 0x800F'FFFF'FFFF'FFFFull) | (static_cast<std::uint64_t>(exponent) << 52);
    if (i % 3 == 1) bits = (bits & ~0x1FFFull) | 0x1000;
    if (i % 3 == 2) bits = (bits & ~0x1FFFull) | (0x1000 + (rng() % 3) - 1);
    const double d = std::bit_cast<double>(bits);
    if (std::fabs(d) >= kRealMax) continue;
    const Real r(d);
    ASSERT_EQ(r.ToDouble(), reference(d)) << std::hexfloat << d;
    ASSERT_EQ(Real(r.ToDouble()).Bytes(), r.Bytes()) << std::hexfloat << d;
    ++checked;
  }
  EXPECT_GT(checked, 190'000);
  // Doubles below the normal range of a double are 0 in the format.
  EXPECT_EQ(Real(std::ldexp(1.0, -1070)).ToDouble(), 0.0);
}

TEST(Real, RoundsToFortyBitsAfterEveryOperation) {
  // 1 + 2^-40 is below the last mantissa bit (2^-39) and ties to even: it stays 1.
  EXPECT_EQ(Real(1.0 + std::ldexp(1.0, -40)).ToDouble(), 1.0);
  // 1 + 3 * 2^-41 rounds up to 1 + 2^-39.
  EXPECT_EQ(Real(1.0 + 3 * std::ldexp(1.0, -41)).ToDouble(), 1.0 + std::ldexp(1.0, -39));
  // 0.1 is not exact: it differs from the double by less than half a unit of bit 39.
  double tenth = Real(0.1).ToDouble();
  EXPECT_NE(tenth, 0.1);
  EXPECT_LT(std::fabs(tenth - 0.1), std::ldexp(0.1, -40));
  // The sum is rounded again, so it equals the rounded double sum.
  Real sum = Real(0.1) + Real(0.2);
  EXPECT_EQ(sum.ToDouble(), Real(tenth + Real(0.2).ToDouble()).ToDouble());
  // A carry out of the mantissa moves the exponent.
  EXPECT_EQ(Real(2.0 - std::ldexp(1.0, -45)).Bytes(), (Bytes{0x82, 0, 0, 0, 0, 0}));
}

TEST(Real, ArithmeticAndComparisons) {
  Real a = 7, b = 3;
  EXPECT_EQ((a + b).ToDouble(), 10.0);
  EXPECT_EQ((a - b).ToDouble(), 4.0);
  EXPECT_EQ((a * b).ToDouble(), 21.0);
  EXPECT_EQ((-a).ToDouble(), -7.0);
  EXPECT_EQ((-Real(0)).Bytes(), Real(0).Bytes());
  EXPECT_TRUE(Real(-1.0) == Real(-1.0));
  EXPECT_TRUE(a > b);
  EXPECT_FALSE(a < b);
  EXPECT_EQ(Round(Real(2.5)), 3);
  EXPECT_EQ(Round(Real(-2.5)), -3);
  EXPECT_EQ(Trunc(Real(-2.7)), -2);
  EXPECT_EQ(Frac(Real(-2.75)).ToDouble(), -0.75);
}

TEST(Real, UnderflowGivesZero) { EXPECT_TRUE(Real(1e-60).IsZero()); }

TEST(RealDeathTest, OverflowAndDivisionByZeroAreRunTimeErrors) {
  EXPECT_EXIT((void)Real(1e39), testing::ExitedWithCode(CodeNumber(ErrorCode::FloatOverflow)), "");
  EXPECT_EXIT((void)(Real(1) / Real(0)), testing::ExitedWithCode(CodeNumber(ErrorCode::DivisionByZero)), "");
}

}  // namespace
