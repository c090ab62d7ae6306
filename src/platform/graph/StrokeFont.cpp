/*
 * Turns the bytes of a stroked font into a StrokeFont, or answers null as soon as a check fails,
 * so no half-filled font gets out. The header is checked first, then the stroke bytes are copied
 * and each glyph is walked to its end mark. GlyphOps later follows the same codes with no bounds
 * check and relies on this walk.
 */
#include "platform/graph/private/StrokeFont.h"

#include <cstring>

namespace platform::graph_detail {

std::unique_ptr<StrokeFont> ParseStrokeFont(std::span<const std::uint8_t> data) {
  if (data.size() < kStrokeHeaderSize || std::memcmp(data.data(), "PXSTROKE", 8) != 0) return nullptr;
  if (data[12] != 1 || data[13] < 1 || data[13] > 10) return nullptr;
  auto font = std::make_unique<StrokeFont>();
  std::memcpy(font->name, data.data() + 8, 4);
  font->number = data[13];
  font->top = static_cast<std::int8_t>(data[14]);
  font->bottom = static_cast<std::int8_t>(data[15]);
  font->height_px = data[16] | data[17] << 8;
  const std::size_t length = data[18] | data[19] << 8;
  // StrokeScale divides by bottom - top, so the two must differ.
  if (font->top >= font->bottom || font->height_px <= 0 || font->height_px > kMaxCellHeight ||
      data.size() < kStrokeHeaderSize + length)
    return nullptr;
  const std::uint8_t* body = data.data() + kStrokeHeaderSize;
  font->strokes.assign(reinterpret_cast<const std::int8_t*>(body),
                       reinterpret_cast<const std::int8_t*>(body) + length);
  for (int c = 0; c < 256; ++c) {
    const int off = data[20 + 2 * c] | data[21 + 2 * c] << 8;
    font->widths[c] = data[532 + c];
    // Stored as -1, which makes StrokeAdvance substitute a width and GlyphOps a box.
    if (off == 0xFFFF) {
      font->offsets[c] = -1;
      continue;
    }
    // The glyph must end inside the data: walk it once here so drawing need not check.
    std::size_t i = static_cast<std::size_t>(off);
    bool ended = false;
    // An offset at or past length skips the loop, leaves ended false and rejects the font.
    while (i + 1 < length) {
      if (font->strokes[i] == kPenUp && font->strokes[i + 1] == kPenUp) {
        ended = true;
        break;
      }
      if (font->strokes[i] == kPenUp && font->strokes[i + 1] == kFillCode) {
        // Two corner points must follow, neither of them a code.
        if (i + 5 >= length || font->strokes[i + 2] == kPenUp || font->strokes[i + 4] == kPenUp)
          return nullptr;
        // Code pair plus two corners: with length 8, a fill at 0 leaves i = 6 for the end pair.
        i += 6;
        continue;
      }
      if (font->strokes[i] == kPenUp && font->strokes[i + 1] != 0) return nullptr;
      i += 2;
    }
    if (!ended || (off & 1)) return nullptr;
    font->offsets[c] = off;
  }
  return font;
}

}  // namespace platform::graph_detail
