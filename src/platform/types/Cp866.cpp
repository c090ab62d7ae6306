/*
 * Converts whole strings between CP866 and UTF-8, one character at a time through the
 * per-character functions of the header, with a Unicode code point as the step between.
 */
#include "platform/types/Cp866.h"

namespace cp866 {

std::string ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    char32_t c = ToUnicode(static_cast<std::uint8_t>(ch));
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Three bytes reach up to U+FFFF: 0x2500 becomes E2 94 80.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) out += static_cast<char>(FromUnicode(DecodeUtf8(utf8, i)));
  return out;
}

}  // namespace cp866
