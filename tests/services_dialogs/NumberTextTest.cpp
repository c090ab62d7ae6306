// The standard conversions of typed text to numbers behind the number boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "services/ValueDialogs.h"

namespace {

// One text and its outcome; value counts only when ok is true.
struct LongCase {
  const char* text;
  bool ok;
  std::int32_t value;
};

// Blanks may lead but not trail. Hexadecimal digits may fill all 32 bits, so $FFFFFFFF reads as
// -1, while decimal 2147483648, one above the maximum, is refused.
const LongCase kLongCases[] = {
    {"7", true, 7},
    {" 7", true, 7},
    {"   -12", true, -12},
    {"+5", true, 5},
    {"0", true, 0},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, INT32_MIN},
    {"2147483648", false, 0},
    {"99999999999999999999", false, 0},
    {"$1F", true, 31},
    {"$FFFFFFFF", true, -1},
    {"-$10", true, -16},
    {"$", false, 0},
    {"12a", false, 0},
    {"7 ", false, 0},
    {"1.5", false, 0},
    {"", false, 0},
    {"   ", false, 0},
    {"-", false, 0},
    {"--1", false, 0},
};

TEST(TextToLong, StandardConversion) {
  for (const LongCase& c : kLongCases) {
    // No row expects 12345, so a conversion that reports success without storing a result fails
    // the comparison.
    std::int32_t v = 12345;
    EXPECT_EQ(services::TextToLong(ShortString(c.text), v), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(v, c.value) << "'" << c.text << "'";
    }
  }
}

struct RealCase {
  const char* text;
  bool ok;
  double value;
};

// Digits may be missing on one side of the point ("5.", ".5") but not on both, and an exponent
// letter needs digits after it. 1E39 is refused as too large.
const RealCase kRealCases[] = {
    {"0.00", true, 0.0}, {" 2.5", true, 2.5}, {"-3E2", true, -300.0}, {"1e-2", true, 0.01},
    {"7", true, 7.0},    {"5.", true, 5.0},   {".5", true, 0.5},      {"+1.25E+1", true, 12.5},
    {"1e", false, 0},    {"1e+", false, 0},   {"12a", false, 0},      {"", false, 0},
    {".", false, 0},     {"1.2.3", false, 0}, {"1E39", false, 0},     {"-", false, 0},
    {"2.5 ", false, 0},
    // The decimal comma reads as the point; still one of them only.
    {"1,5", true, 1.5},  {"2,50", true, 2.5}, {",5", true, 0.5},      {"1,5,0", false, 0},
    {"1.5,0", false, 0}, {",", false, 0},
};

TEST(TextToReal, StandardConversion) {
  for (const RealCase& c : kRealCases) {
    Real v = 99.0;
    EXPECT_EQ(services::TextToReal(ShortString(c.text), v), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      // The tolerance grows with the value: 1e-9 for 0, about 3e-7 for -300.
      EXPECT_NEAR(v.ToDouble(), c.value, 1e-9 * (1 + std::abs(c.value))) << "'" << c.text << "'";
    }
  }
}

TEST(TextToReal, TinyValuesBecomeZero) {
  // Starting from 1.0 proves that the zero was stored. Too small a value succeeds, unlike one too
  // large.
  Real v = 1.0;
  ASSERT_TRUE(services::TextToReal("1E-45"_s, v));
  EXPECT_EQ(v.ToDouble(), 0.0);
}

}  // namespace
