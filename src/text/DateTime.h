#pragma once
// Dates and times in the operating system's packed file layout:
//   high word  bits 15-9 year - 1980, bits 8-5 month, bits 4-0 day
//   low word   bits 15-11 hour, bits 10-5 minute, bits 4-0 seconds / 2
#include <cstdint>

#include "platform/types/ShortString.h"

namespace text {

// Packs a date and time; seconds keep two-second resolution, fields are masked to their bits.
std::uint32_t PackDateTime(int year, int month, int day, int hour, int minute, int second);
// The current local date and time, packed.
std::uint32_t PackedNow();

// Day, month and year (4 digits) with sep between them (sep cut to 4 characters).
ShortString DateStr(std::uint32_t dt, const ShortString& sep);
// Hour, minute and second, two digits each, with sep between them.
ShortString TimeStr(std::uint32_t dt, const ShortString& sep);
// DateStr + " " + TimeStr.
ShortString DateTimeStr(std::uint32_t dt, const ShortString& datesep, const ShortString& timesep);

}  // namespace text
