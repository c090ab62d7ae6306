#pragma once
// Code page 866, the character set of every text of the system, and its mapping to Unicode.
#include <cstdint>
#include <string>
#include <string_view>

namespace cp866 {

// Unicode code points of the bytes 80h..FFh; the bytes below 80h are ASCII.
inline constexpr char32_t kHighHalf[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80 А..З
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88 И..П
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90 Р..Ч
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98 Ш..Я
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0 а..з
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8 и..п
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0 ░▒▓│┤╡╢╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8 ╕╣║╗╝╜╛┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0 └┴┬├─┼╞╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8 ╚╔╩╦╠═╬╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0 ╨╤╥╙╘╒╓╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8 ╪┘┌█▄▌▐▀
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0 р..ч
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8 ш..я
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0 ЁёЄєЇїЎў
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8 °∙·√№¤■nbsp
};

// The bytes of the code points of one 256-character Unicode block (0 where the code page has
// none), found once: the letters and the box drawing are nearly every character of the texts.
struct BlockBytes {
  std::uint8_t of[256] = {};
};
constexpr BlockBytes BytesOfBlock(char32_t first) {
  BlockBytes t;
  for (int i = 127; i >= 0; --i)  // the first byte of a code point, should two have it
    if (kHighHalf[i] >= first && kHighHalf[i] < first + 256) t.of[kHighHalf[i] - first] = static_cast<std::uint8_t>(0x80 + i);
  return t;
}
inline constexpr BlockBytes kCyrillicBytes = BytesOfBlock(0x0400);
inline constexpr BlockBytes kBoxBytes = BytesOfBlock(0x2500);

// The CP866 byte of a code point; '?' when the code page has no such character.
constexpr std::uint8_t FromUnicode(char32_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  if (c >= 0x0400 && c < 0x0500) return kCyrillicBytes.of[c - 0x0400] != 0 ? kCyrillicBytes.of[c - 0x0400] : '?';
  if (c >= 0x2500 && c < 0x2600) return kBoxBytes.of[c - 0x2500] != 0 ? kBoxBytes.of[c - 0x2500] : '?';
  for (int i = 0; i < 128; ++i)
    if (kHighHalf[i] == c) return static_cast<std::uint8_t>(0x80 + i);
  return '?';
}

constexpr char32_t ToUnicode(std::uint8_t b) { return b < 0x80 ? char32_t{b} : kHighHalf[b - 0x80]; }

// Decodes one UTF-8 sequence at s[i], advancing i; a malformed byte decodes as U+FFFD.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<std::uint8_t>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t c = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<std::uint8_t>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<std::uint8_t>(s[i++]) & 0x3F);
  }
  return c;
}

// CP866 bytes as UTF-8.
std::string ToUtf8(std::string_view cp866_bytes);
// UTF-8 text as CP866 bytes ('?' for what the code page lacks).
std::string FromUtf8(std::string_view utf8);

}  // namespace cp866
