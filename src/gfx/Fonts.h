#pragma once
// Numbered fonts with their own scale factors (FontTable), and text output that understands
// hot-key marks and inline codes.
//
// In a text drawn with WriteText a "~" pair marks the hot letters (drawn in HotColor), and the
// byte 1 followed by a code and an argument byte changes the drawing: code 1 the colour, code
// 2 the font (SelectFont(argument, 0, 0)); other codes are skipped with their argument. A byte
// 1 with fewer than two bytes after it is an ordinary character.
#include <bitset>
#include <cstdint>

#include "gfx/SetGraph.h"
#include "platform/types/Real.h"
#include "platform/types/ShortString.h"

namespace gfx {

inline constexpr std::uint8_t kCodeByte = 1;
inline constexpr std::uint8_t kCodeColor = 1;
inline constexpr std::uint8_t kCodeFont = 2;

// The user character scale last passed to the platform: MultX, DivX, MultY, DivY.
struct CharScaleType {
  std::uint16_t MultX = 100, DivX = 100, MultY = 100, DivY = 100;
};
extern CharScaleType CharScale;

// A set of font numbers.
using FontSet = std::bitset<256>;

void SetCharScale(std::uint16_t mult_x, std::uint16_t div_x, std::uint16_t mult_y, std::uint16_t div_y);
void SetFontScale(std::uint16_t font, std::uint16_t mult_x, std::uint16_t div_x, std::uint16_t mult_y,
                  std::uint16_t div_y, std::uint16_t size);
void GetFontScale(std::uint16_t font, std::uint16_t& mult_x, std::uint16_t& div_x, std::uint16_t& mult_y,
                  std::uint16_t& div_y);
// SetFontScale for every member 0..20 of the set.
void SetFontScales(const FontSet& set, std::uint16_t mult_x, std::uint16_t div_x, std::uint16_t mult_y,
                   std::uint16_t div_y, std::uint16_t size);
void SelectFont(std::uint16_t font, std::uint16_t direction, std::uint16_t size);
// Copies the number's entry (a divisor of 0 becomes 100); entry untouched when there is none.
void GetFontEntry(std::uint16_t font, FontEntry& entry);
void CaptureTextStyle(FontEntry& style);
void ApplyTextStyle(const FontEntry& style);
// A copy of the font's entry as a new number; 0 when nothing could be added.
std::uint16_t AddFont(std::uint16_t font);
void DeleteFont(std::uint16_t font);
// Applies the number's entry; returns the previous CurrentFont.
std::uint16_t UseFont(std::uint16_t font);

void WriteText(std::int16_t x, std::int16_t y, const ShortString& text);
void WriteTextHere(const ShortString& text);
// Without "~" characters and complete inline code sequences.
ShortString StripMarks(const ShortString& text);
std::int16_t MarkedTextWidth(const ShortString& text);
Real MarkedTextHeight(const ShortString& text);

}  // namespace gfx
