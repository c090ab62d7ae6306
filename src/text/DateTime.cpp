/*
 * Packs calendar fields into one 32-bit stamp and turns such a stamp back into text. PackedNow
 * reads the local clock and hands its fields to PackDateTime; DateStr and TimeStr shift the fields
 * out again, and DateTimeStr joins their results. Nothing is stored between calls.
 */
#include "text/DateTime.h"

#include <ctime>

#include "text/NumText.h"

namespace text {

namespace {
constexpr int kDosEpoch = 1980;
constexpr int kDateTimeLength = 20;  // dates and times are 20-character texts
constexpr int kSepLength = 4;

ShortString Cut(ShortString s, int n) {
  if (s.Length() > n) s.SetLength(n);
  return s;
}
}  // namespace

std::uint32_t PackDateTime(int year, int month, int day, int hour, int minute, int second) {
  // For 5 March 2024 the date word is 44 << 9 | 3 << 5 | 5 = 0x5865.
  std::uint32_t date = (static_cast<std::uint32_t>(year - kDosEpoch) & 0x7F) << 9 |
                       (static_cast<std::uint32_t>(month) & 0x0F) << 5 |
                       (static_cast<std::uint32_t>(day) & 0x1F);
  std::uint32_t time = (static_cast<std::uint32_t>(hour) & 0x1F) << 11 |
                       (static_cast<std::uint32_t>(minute) & 0x3F) << 5 |
                       (static_cast<std::uint32_t>(second / 2) & 0x1F);
  return date << 16 | time;
}

std::uint32_t PackedNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  int year = tm.tm_year + 1900;
  if (year < kDosEpoch) year = kDosEpoch;  // the layout cannot hold an earlier year
  // The year has seven bits: 2108 would be masked to 0 and read back as 1980.
  if (year > kDosEpoch + 127) year = kDosEpoch + 127;
  return PackDateTime(year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

ShortString DateStr(std::uint32_t dt, const ShortString& sep) {
  ShortString s = Cut(sep, kSepLength);
  int day = (dt >> 16) & 0x1F;
  int month = (dt >> 21) & 0x0F;
  int year = static_cast<int>((dt >> 25) & 0x7F) + kDosEpoch;
  return Cut(NumStrZ(day, 2) + s + NumStrZ(month, 2) + s + NumStrZ(year, 4), kDateTimeLength);
}

ShortString TimeStr(std::uint32_t dt, const ShortString& sep) {
  int hour = (dt >> 11) & 0x1F;
  int minute = (dt >> 5) & 0x3F;
  int second = (dt & 0x1F) * 2;
  // Unlike in DateStr, sep is not shortened first: beside the six digits, 20 characters leave room
  // for two separators of up to 7.
  return Cut(NumStrZ(hour, 2) + sep + NumStrZ(minute, 2) + sep + NumStrZ(second, 2), kDateTimeLength);
}

ShortString DateTimeStr(std::uint32_t dt, const ShortString& datesep, const ShortString& timesep) {
  return Cut(DateStr(dt, datesep) + " " + TimeStr(dt, timesep), 2 * kDateTimeLength);
}

}  // namespace text
