#pragma once
// The standard conversion of a whole number, as the command-line switches and the INI file
// read it: leading blanks, a sign, decimal digits or "$" and hexadecimal digits, nothing after
// them. The range is the reader's: ScanWholeNumber only reads the digits.
#include <cstdint>

#include "platform/types/ShortString.h"

namespace services {

struct WholeNumber {
  bool negative = false;
  bool hex = false;
  std::uint64_t magnitude = 0;
};

// False when the text is no number of that form or its magnitude passes `limit` (for hex
// digits `hex_limit`). Tabs count as blanks where `tabs`.
bool ScanWholeNumber(const ShortString& s, bool tabs, std::uint64_t limit, std::uint64_t hex_limit,
                     WholeNumber& out);

}  // namespace services
