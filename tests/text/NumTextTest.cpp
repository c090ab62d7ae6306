/*
 * Pins down how numbers become text: padding, rounding, scientific form and the dashes that stand
 * for NoValue, along with a few integer helpers. The tables pair inputs with the exact bytes
 * expected, and a trace names the failing row. RealStr also depends on the global NumberPrecision,
 * so the formatting tests share a fixture that sets it to the default before and after each one.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/NumText.h"
#include "platform/runtime/ErrorCode.h"

// Readable failure messages.
[[maybe_unused]] static void PrintTo(const ShortString& s, std::ostream* os) {
  *os << '"' << s.ToUtf8() << '"';
}

namespace {

using namespace text;

std::string Sp(int n) {
  return std::string(n, ' ');
}

class NumTextTest : public testing::Test {
 protected:
  void SetUp() override { NumberPrecision = kDefaultPrecision; }
  void TearDown() override { NumberPrecision = kDefaultPrecision; }
};

TEST_F(NumTextTest, NoValueHasItsBytesAndTolerance) {
  const std::array<std::uint8_t, 6> bytes = {0xBF, 0x9D, 0x73, 0x4F, 0x9C, 0x35};
  EXPECT_EQ(NoValue.Bytes(), bytes);
  EXPECT_EQ(Real(6.5432109876E18).Bytes(), bytes);
  EXPECT_TRUE(IsNoValue(NoValue));
  EXPECT_TRUE(IsNoValue(-NoValue));
  // The tolerance lies between 0.9E8 and 2E8. Doubles of this size are 1024 apart, so both offsets
  // still give distinct sums.
  EXPECT_TRUE(IsNoValue(6.5432109876E18 + 0.9E8));
  EXPECT_FALSE(IsNoValue(6.5432109876E18 + 2E8));
  EXPECT_FALSE(IsNoValue(0.0));
}

TEST_F(NumTextTest, NumStr) {
  struct Case {
    double x;
    int w;
    std::string want;
  };
  const Case cases[] = {
      {2.5, 3, Sp(2) + "3"},    // halves away from zero
      {-2.5, 4, Sp(2) + "-3"},  // also below zero
      {2.49, 3, Sp(2) + "2"},
      {-18, -18, "-18"},    // a negative width pads nothing
      {12345, 3, "12345"},  // wider than the field: the digits alone
      {7, 0, "7"},
      {0, 3, Sp(2) + "0"},
      {0.4, 1, "0"},
      {1e15, 0, "1000000000000000"},
      {1e30, 0, "1000000000000000000000000000000"},  // beyond any integer type, no fault
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " w " << c.w);
    EXPECT_EQ(NumStr(c.x, c.w).Bytes(), c.want);
  }
}

TEST_F(NumTextTest, NumStrZPadsWithZerosOnly) {
  EXPECT_EQ(NumStrZ(7, 2).Bytes(), "07");
  EXPECT_EQ(NumStrZ(2024, 4).Bytes(), "2024");
  EXPECT_EQ(NumStrZ(123, 2).Bytes(), "123");
  EXPECT_EQ(NumStrZ(0, 2).Bytes(), "00");
  EXPECT_EQ(NumStrZ(-5, 3).Bytes(), "0-5");  // what its callers never pass
}

TEST_F(NumTextTest, FixStr) {
  struct Case {
    double x;
    int w, d;
    std::string want;
  };
  // NoValue, of either sign, becomes dashes centred in the width: one where the width is odd, two
  // where it is even, so 9 gives 4 + 1 + 4 places. For other numbers the width is a minimum, and
  // rounding may lengthen the integer part, as with 99.995.
  const Case cases[] = {
      {6.5432109876E18, 9, 0, Sp(4) + "-" + Sp(4)},
      {6.5432109876E18, 10, 2, Sp(4) + "--" + Sp(4)},
      {-6.5432109876E18, 9, 0, Sp(4) + "-" + Sp(4)},
      {6.5432109876E18, 0, 0, "--"},
      {6.5432109876E18, 1, 0, "-"},
      {6.5432109876E18, -3, 0, " - "},
      {6.5432109876E18 + 2E8, 0, 0, "6543210987800000000"},  // far enough: a number
      {2.5, 8, 2, Sp(4) + "2.50"},
      {0.125, 0, 2, "0.13"},
      {-0.125, 7, 2, Sp(2) + "-0.13"},
      {-0.4, 3, 0, " -0"},  // the minus sign of a negative value stays
      {99.995, 0, 2, "100.00"},
      {0.5, 0, 0, "1"},
      {1.5, 0, 20, "1.50000000000"},  // at most 11 decimals
      {123.456, 2, 1, "123.5"},       // never cut
      {7, 10, 0, Sp(9) + "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " w " << c.w << " d " << c.d);
    EXPECT_EQ(FixStr(c.x, c.w, c.d).Bytes(), c.want);
  }
}

TEST_F(NumTextTest, ScientificNotation) {
  // The sign place, first digit, point and four-character exponent take 7 places, and the rest of
  // the width goes to decimals. Width 10 leaves 3, hence 1.235E+05. Decimals stop at 10, so width
  // 30 is filled up with blanks.
  EXPECT_EQ(ScientificNotation(123456, 10).Bytes(), " 1.235E+05");
  EXPECT_EQ(ScientificNotation(-123456, 10).Bytes(), "-1.235E+05");
  EXPECT_EQ(ScientificNotation(0.000123, 9).Bytes(), " 1.23E-04");
  EXPECT_EQ(ScientificNotation(9.99, 8).Bytes(), " 1.0E+01");  // rounding carries into the exponent
  EXPECT_EQ(ScientificNotation(1, 30).Bytes(), Sp(13) + " 1.0000000000E+00");
}

TEST_F(NumTextTest, RealStr) {
  struct Case {
    double x;
    int w;
    std::string want;
  };
  // A negative width puts the blanks after the number: 2.5 at -18 gets 15 of them. At the default
  // precision 123.456 keeps five digits. Trailing zeros go, so 9.99999 becomes 10. 12345678901
  // needs 11 places and has 8, so it turns scientific.
  const Case cases[] = {
      {123.456, 10, Sp(4) + "123.46"},
      {0, 10, Sp(9) + "0"},
      {2.5, -18, "2.5" + Sp(15)},
      {12345678901.0, 8, " 1.2E+10"},
      {-0.5, 6, Sp(2) + "-0.5"},
      {9.99999, 10, Sp(8) + "10"},
      {-2.999999, 10, Sp(8) + "-3"},
      {0.5, 0, " 5.0E-1"},  // no room at all: scientific, the exponent's zero dropped
      {5, 0, " 5.0E+"},     // an exponent of 0 leaves no digits
      {12345, 10, Sp(5) + "12345"},
      {100, 5, Sp(2) + "100"},
      {123.40, 8, Sp(3) + "123.4"},
      {0.5, 10, Sp(7) + "0.5"},
      {6.5432109876E18, -18, Sp(8) + "--" + Sp(8)},  // the dash text, nothing added after it
      {6.5432109876E18, 9, Sp(4) + "-" + Sp(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " w " << c.w);
    EXPECT_EQ(RealStr(c.x, c.w).Bytes(), c.want);
  }
}

TEST_F(NumTextTest, RealStrFollowsThePrecision) {
  // The precision is relative to the number: 1E-2 leaves three significant digits, which is two
  // decimals for 1.2345 and none for 123.456.
  NumberPrecision = 1E-2;
  EXPECT_EQ(RealStr(123.456, 10).Bytes(), Sp(7) + "123");
  EXPECT_EQ(RealStr(1.2345, 10).Bytes(), Sp(6) + "1.23");
  NumberPrecision = 0;  // no decimals at all
  EXPECT_EQ(RealStr(1.75, 6).Bytes(), Sp(5) + "2");
  NumberPrecision = -1;  // taken as the default
  EXPECT_EQ(RealStr(123.456, 10).Bytes(), Sp(4) + "123.46");
}

TEST_F(NumTextTest, RealStrNeverExceedsNinetyCharacters) {
  EXPECT_EQ(RealStr(1, 200).Length(), 90);
  EXPECT_EQ(RealStr(1, -200).Bytes(), "1" + Sp(89));
}

TEST_F(NumTextTest, HexWord) {
  EXPECT_EQ(HexWord(255).Bytes(), "00FF");
  EXPECT_EQ(HexWord(65535).Bytes(), "FFFF");
  EXPECT_EQ(HexWord(0).Bytes(), "0000");
  EXPECT_EQ(HexWord(0xA5C3).Bytes(), "A5C3");
}

TEST_F(NumTextTest, Power) {
  EXPECT_NEAR(Power(2, 10).ToDouble(), 1024, 1e-6);
  EXPECT_NEAR(Power(9, 0.5).ToDouble(), 3, 1e-9);
}

// Power ends the process here, so EXPECT_EXIT runs each call in a child process and compares its
// exit status with the error's number. A base of zero is refused just like a negative one.
TEST(NumTextDeathTest, PowerOfANonPositiveBaseIsRunError207) {
  EXPECT_EXIT(Power(0, 2), testing::ExitedWithCode(CodeNumber(ErrorCode::InvalidFloatOperation)), "");
  EXPECT_EXIT(Power(-1, 2), testing::ExitedWithCode(CodeNumber(ErrorCode::InvalidFloatOperation)), "");
}

TEST(IntegerHelpers, MinMax) {
  EXPECT_EQ(MinLong(3, -4), -4);
  EXPECT_EQ(MaxLong(3, -4), 3);
  // The third value counts only where the second exceeds the first: 4 is above 0, so 10 wins
  // below, but 14 is not above 20, so the last answer is 20 and not 30.
  EXPECT_EQ(MaxLong3(0, -4, 10), 0);
  EXPECT_EQ(MaxLong3(0, 4, 10), 10);
  EXPECT_EQ(MaxLong3(0, 14, 10), 14);
  EXPECT_EQ(MaxLong3(20, 14, 30), 20);
}

TEST(IntegerHelpers, WrapAndCycle) {
  struct Case {
    std::int32_t a, n, cycle;
  };
  // CycleIndex maps 0 onto n, here 5, and gives 0 where n is 0. WrapIndex below works in place and
  // leaves 0 as it is.
  const Case cycles[] = {{0, 5, 5}, {6, 5, 1}, {3, 0, 0}, {3, 5, 3}, {5, 5, 5}, {11, 5, 1}};
  for (const Case& c : cycles)
    EXPECT_EQ(CycleIndex(c.a, c.n), c.cycle) << c.a << " " << c.n;

  std::int32_t i = 7;
  WrapIndex(i, 5);
  EXPECT_EQ(i, 2);
  i = 0;
  WrapIndex(i, 5);
  EXPECT_EQ(i, 0);
  i = 4;
  WrapIndex(i, 0);
  EXPECT_EQ(i, 4);
  i = 10;
  WrapIndex(i, 5);
  EXPECT_EQ(i, 5);
  i = INT32_MIN;  // no overflow on the way
  WrapIndex(i, 7);
  // Worked out in 64 bits, as INT32_MIN - 1 does not fit in 32. The remainder keeps the minus
  // sign, so the result is -3 + 1 = -2.
  EXPECT_EQ(i, static_cast<std::int32_t>((std::int64_t{INT32_MIN} - 1) % 7 + 1));
}

TEST(IntegerHelpers, FlagsAndWords) {
  EXPECT_TRUE(HasFlags(0x0F, 0x05));
  EXPECT_FALSE(HasFlags(0x0A, 0x05));
  // An empty mask counts as present; a test for a common bit would fail here.
  EXPECT_TRUE(HasFlags(0, 0));
  EXPECT_EQ(HiWordOf(0x12345678), 0x1234);
  EXPECT_EQ(LoWordOf(0x12345678), 0x5678);
  EXPECT_EQ(HiWordOf(-1), 0xFFFF);
  EXPECT_EQ(LoWordOf(-2), 0xFFFE);
}

}  // namespace
