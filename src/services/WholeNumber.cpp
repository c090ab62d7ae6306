/*
 * Turns a text into sign, base and magnitude in one pass from left to right, failing at the first
 * character that does not fit, a trailing blank included.
 */
#include "services/private/WholeNumber.h"

namespace services {

bool ScanWholeNumber(const ShortString& s, bool tabs, std::uint64_t limit, std::uint64_t hex_limit,
                     WholeNumber& out) {
  int i = 0;
  const int n = s.Length();
  while (i < n && (s[i] == ' ' || (tabs && s[i] == '\t')))
    ++i;
  out = WholeNumber{};
  if (i < n && (s[i] == '+' || s[i] == '-')) out.negative = s[i++] == '-';
  if (i < n && s[i] == '$') {
    out.hex = true;
    ++i;
  }
  if (i >= n) return false;
  const int base = out.hex ? 16 : 10;
  const std::uint64_t most = out.hex ? hex_limit : limit;
  for (; i < n; ++i) {
    const std::uint8_t c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (out.hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (out.hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    out.magnitude = out.magnitude * base + d;
    // Tested after each digit, so the next multiplication starts from a value within the limit;
    // limits below 2^60 therefore cannot wrap 64 bits.
    if (out.magnitude > most) return false;
  }
  return true;
}

}  // namespace services
