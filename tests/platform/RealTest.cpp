#include <gtest/gtest.h>

#include <array>
#include <cmath>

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
