#pragma once
// Numbers as text: whole numbers in columns, fixed notation, the shortest text of a real at
// the output precision, hexadecimal words, and the small integer helpers of the system.
#include <cstdint>

#include "platform/types/Real.h"
#include "platform/types/ShortString.h"

namespace text {

// The marker of a cell that holds no value: 6.5432109876E18, bytes BF 9D 73 4F 9C 35.
inline constexpr Real NoValue = Real::FromBytes({0xBF, 0x9D, 0x73, 0x4F, 0x9C, 0x35});
// How far |x| may lie from the marker and still count as it.
inline constexpr double NoValueTolerance = 1E8;
// True when x (or -x) is the absent-value marker.
bool IsNoValue(Real x);

// Relative precision of RealStr, 1E-4 at start. A negative value is taken as 1E-4.
extern Real NumberPrecision;
inline constexpr double kDefaultPrecision = 1E-4;

// x rounded to a whole number (halves away from zero), right-aligned in w columns; a wider
// number, or w <= 0, gives the digits alone.
ShortString NumStr(Real x, int w);
// NumStr with every space turned into "0" (for non-negative values).
ShortString NumStrZ(Real x, int w);
// Fixed notation with d decimals (0..11) right-aligned in w columns; the absent-value marker
// gives a dash centred in |w| columns.
ShortString FixStr(Real x, int w, int d);
// The shortest text of x at NumberPrecision; w > 0 right-aligns, w < 0 left-aligns in -w
// columns. At most 90 characters.
ShortString RealStr(Real x, int w);
// Four upper-case hexadecimal digits.
ShortString HexWord(std::uint16_t v);
// x to the power y, x > 0 (otherwise run-time error 207, as the logarithm raises it).
Real Power(Real x, Real y);

// The run-time's real-to-text conversions: fixed notation with d decimals padded on the left
// to width (never cut), and scientific notation for a width.
ShortString FixedNotation(Real x, int width, int decimals);
ShortString ScientificNotation(Real x, int width);

// Integer helpers on 32-bit signed longs.
std::int32_t MinLong(std::int32_t a, std::int32_t b);
std::int32_t MaxLong(std::int32_t a, std::int32_t b);
// a when a > b, else the larger of b and c.
std::int32_t MaxLong3(std::int32_t a, std::int32_t b, std::int32_t c);
// Folds a 1-based index into 1..n when both are non-zero.
void WrapIndex(std::int32_t& i, std::int32_t n);
// ((a + n - 1) mod n) + 1, or 0 when n is 0: 0 gives n, n + 1 gives 1.
std::int32_t CycleIndex(std::int32_t a, std::int32_t n);
bool HasFlags(std::int32_t x, std::int32_t mask);
std::uint16_t HiWordOf(std::int32_t x);
std::uint16_t LoWordOf(std::int32_t x);

}  // namespace text
