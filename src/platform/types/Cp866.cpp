#include "platform/types/Cp866.h"

#include <array>
#include <cstring>

namespace cp866 {

namespace {

// The UTF-8 form of every byte: its length, then up to three bytes.
struct Utf8Form {
  char length;
  char bytes[3];
};

constexpr std::array<Utf8Form, 256> MakeUtf8Forms() {
  std::array<Utf8Form, 256> forms{};
  for (int b = 0; b < 256; ++b) {
    const char32_t c = ToUnicode(static_cast<std::uint8_t>(b));
    Utf8Form& f = forms[static_cast<std::size_t>(b)];
    if (c < 0x80) {
      f = {1, {static_cast<char>(c), 0, 0}};
    } else if (c < 0x800) {
      f = {2, {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}};
    } else {
      f = {3,
           {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))}};
    }
  }
  return forms;
}

constexpr std::array<Utf8Form, 256> kUtf8Forms = MakeUtf8Forms();

}  // namespace

std::string ToUtf8(std::string_view bytes) {
  // Room for three bytes a character; each form is copied whole and the text moves on by its
  // length.
  std::string out(bytes.size() * 3, '\0');
  char* p = out.data();
  for (char ch : bytes) {
    const Utf8Form& f = kUtf8Forms[static_cast<std::uint8_t>(ch)];
    std::memcpy(p, f.bytes, 3);
    p += f.length;
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) out += static_cast<char>(FromUnicode(DecodeUtf8(utf8, i)));
  return out;
}

}  // namespace cp866
