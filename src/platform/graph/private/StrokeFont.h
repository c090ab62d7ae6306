#pragma once
// Stroked fonts in our own file format (the "<NAME>.ZUL" font files and the linked-in data):
//
//   offset  size  contents
//   0       8     "PXSTROKE"
//   8       4     font name ("TRIP", "LITT", "SANS", ...)
//   12      1     format version, 1
//   13      1     font number (1..10)
//   14      1     cell top, font units above the baseline (signed, negative: up)
//   15      1     cell bottom, font units below the baseline (signed)
//   16      2     cell height in pixels at scale 1 (little endian), 1..255
//   18      2     stroke data length in bytes
//   20      512   256 glyph offsets into the stroke data (0xFFFF: no glyph)
//   532     256   256 advance widths in font units
//   788     ...   stroke data
//
// A glyph's strokes are (x, y) pairs of signed bytes, x from the glyph's left edge, y from the
// baseline, down positive; (-128, 0) lifts the pen, (-128, 1) followed by two points fills the
// rectangle they span (block characters), (-128, -128) ends the glyph.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform::graph_detail {

inline constexpr int kStrokeHeaderSize = 788;
// The tallest cell at scale 1. With at most 255 pixels per font unit even a whole line of
// the widest characters at the largest size stays far inside int, and so do its strokes.
inline constexpr int kMaxCellHeight = 255;
inline constexpr std::int8_t kPenUp = -128;
inline constexpr std::int8_t kFillCode = 1;

struct StrokeFont {
  char name[4];
  int number;
  int top, bottom;  // cell in font units, top negative
  int height_px;    // cell height in pixels at scale 1
  std::uint8_t widths[256];
  std::int32_t offsets[256];  // -1: no glyph
  std::vector<std::int8_t> strokes;
};

// Parses and checks a font image; nullptr when it is not a valid font.
std::unique_ptr<StrokeFont> ParseStrokeFont(std::span<const std::uint8_t> data);

}  // namespace platform::graph_detail
