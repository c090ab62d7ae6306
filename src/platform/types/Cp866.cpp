#include "platform/types/Cp866.h"

#include <array>
#include <bit>
#include <cstring>

namespace cp866 {

namespace {

// The UTF-8 form of every byte: up to three bytes in the low bytes of a word (the first
// lowest), written four at a time, and their count.
struct Utf8Forms {
  std::array<std::uint32_t, 256> bytes{};
  std::array<std::uint8_t, 256> length{};
};

constexpr Utf8Forms MakeUtf8Forms() {
  Utf8Forms forms;
  for (std::size_t b = 0; b < 256; ++b) {
    const char32_t c = ToUnicode(static_cast<std::uint8_t>(b));
    if (c < 0x80) {
      forms.bytes[b] = c;
      forms.length[b] = 1;
    } else if (c < 0x800) {
      forms.bytes[b] = (0xC0 | (c >> 6)) | (0x80 | (c & 0x3F)) << 8;
      forms.length[b] = 2;
    } else {
      forms.bytes[b] = (0xE0 | (c >> 12)) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16;
      forms.length[b] = 3;
    }
  }
  return forms;
}

constexpr Utf8Forms kUtf8Forms = MakeUtf8Forms();

// The UTF-8 form of the bytes at `to`, which has room for three bytes a character and one
// more; the end.
char* PutUtf8(std::string_view bytes, char* to) {
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    const std::uint32_t word = kUtf8Forms.bytes[b];
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(to, &word, 4);
    } else {
      const char four[4] = {static_cast<char>(word), static_cast<char>(word >> 8), static_cast<char>(word >> 16), 0};
      std::memcpy(to, four, 4);
    }
    to += kUtf8Forms.length[b];
  }
  return to;
}

}  // namespace

std::string ToUtf8(std::string_view bytes) {
  // A line's worth is formed on the stack and copied once; a longer text in the string itself.
  if (char line[3 * 256 + 1]; bytes.size() <= 256) return std::string(line, PutUtf8(bytes, line));
  std::string out(bytes.size() * 3 + 1, '\0');
  out.resize(static_cast<std::size_t>(PutUtf8(bytes, out.data()) - out.data()));
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) out += static_cast<char>(FromUnicode(DecodeUtf8(utf8, i)));
  return out;
}

}  // namespace cp866
