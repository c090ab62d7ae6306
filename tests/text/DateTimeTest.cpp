/*
 * Checks date and time packed into one 32-bit number, date in the upper half and time in the
 * lower, and the texts made from it. Seconds are stored halved, so an odd second comes back one
 * lower.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "text/DateTime.h"

// Readable failure messages.
[[maybe_unused]] static void PrintTo(const ShortString& s, std::ostream* os) {
  *os << '"' << s.ToUtf8() << '"';
}

namespace {

using namespace text;

TEST(DateTime, PackedLayout) {
  // 2024-03-07 13:45:31: date (44 << 9 | 3 << 5 | 7), time (13 << 11 | 45 << 5 | 15)
  std::uint32_t dt = PackDateTime(2024, 3, 7, 13, 45, 31);
  EXPECT_EQ(dt >> 16, (44u << 9) | (3u << 5) | 7u);
  EXPECT_EQ(dt & 0xFFFF, (13u << 11) | (45u << 5) | 15u);
}

TEST(DateTime, Texts) {
  std::uint32_t dt = PackDateTime(2024, 3, 7, 9, 5, 31);
  EXPECT_EQ(DateStr(dt, ".").Bytes(), "07.03.2024");
  EXPECT_EQ(TimeStr(dt, ":").Bytes(), "09:05:30");  // two-second resolution
  EXPECT_EQ(DateTimeStr(dt, "/", "-").Bytes(), "07/03/2024 09-05-30");
  // The separator of a date is cut to four characters.
  EXPECT_EQ(DateStr(dt, "<--->").Bytes(), "07<---03<---2024");
  EXPECT_EQ(DateStr(dt, "").Bytes(), "07032024");
  // Times are 20-character texts.
  EXPECT_EQ(TimeStr(dt, "0123456789").Length(), 20);
}

TEST(DateTime, PackedNowIsTheClock) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::uint32_t dt = PackedNow();
  // With the date in the upper half, the year since 1980 takes the seven bits from 25 up and the
  // month the four from 21. tm counts years from 1900 and months from 0.
  EXPECT_EQ(static_cast<int>((dt >> 25) & 0x7F) + 1980, tm.tm_year + 1900);
  EXPECT_EQ(static_cast<int>((dt >> 21) & 0x0F), tm.tm_mon + 1);
}

}  // namespace
