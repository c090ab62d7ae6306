// Text output: the 8x8 bitmap font and the stroked fonts.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/graph/Graph.h"
#include "platform/graph/private/GraphState.h"

namespace platform {

using namespace graph_detail;

namespace graph_detail {
extern const std::uint8_t kBitmapFont[256][8];
}

namespace {

// File names of the stroked fonts 1..10.
constexpr const char* kFontNames[11] = {"",     "TRIP", "LITT", "SANS", "GOTH", "SCRI",
                                        "SIMP", "TSCR", "LCOM", "EURO", "BOLD"};
// Fixed character sizes 1..10 of the stroked fonts, relative to the font's own size (4).
constexpr double kSizeFactor[11] = {1.0, 0.5, 2.0 / 3, 0.75, 1.0, 4.0 / 3, 5.0 / 3, 2.0, 2.5, 3.0, 4.0};

const StrokeFont* CurrentStrokeFont() {
  const GraphState& g = G();
  if (g.text.font < 1 || g.text.font > 10) return nullptr;
  return g.fonts[g.text.font].get();
}

// Whole-pixel scale of the bitmap font.
void BitmapScale(int& sx, int& sy) {
  const GraphState& g = G();
  if (g.text.char_size > 0) {
    sx = sy = g.text.char_size;
    return;
  }
  sx = std::max(1, (g.mult_x + g.div_x / 2) / g.div_x);
  sy = std::max(1, (g.mult_y + g.div_y / 2) / g.div_y);
}

// Pixels per font unit of a stroked font.
void StrokeScale(const StrokeFont& f, double& sx, double& sy) {
  const GraphState& g = G();
  const double base = static_cast<double>(f.height_px) / (f.bottom - f.top);
  if (g.text.char_size > 0) {
    sx = sy = base * kSizeFactor[g.text.char_size];
  } else {
    sx = base * g.mult_x / g.div_x;
    sy = base * g.mult_y / g.div_y;
  }
}

// Advance of a stroked character in font units: a missing glyph takes a digit's width.
int StrokeAdvance(const StrokeFont& f, std::uint8_t c) {
  if (f.offsets[c] >= 0) return f.widths[c];
  return f.offsets['0'] >= 0 && f.widths['0'] ? f.widths['0'] : (f.bottom - f.top) / 2;
}

int CharWidth(std::uint8_t c) {
  if (const StrokeFont* f = CurrentStrokeFont()) {
    double sx, sy;
    StrokeScale(*f, sx, sy);
    return static_cast<int>(std::lround(StrokeAdvance(*f, c) * sx));
  }
  int sx, sy;
  BitmapScale(sx, sy);
  return 8 * sx;
}

bool LoadFont(int n) {
  GraphState& g = G();
  if (g.fonts[n]) return true;
  std::ifstream in(GraphFilePath(g.dir, std::string(kFontNames[n]) + ".ZUL"), std::ios::binary);
  if (!in) {
    g.result = grFontNotFound;
    return false;
  }
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto f = ParseStrokeFont(data);
  if (!f || f->number != n) {
    g.result = grInvalidFont;
    return false;
  }
  g.fonts[n] = std::move(f);
  g.font_from_file[n] = true;
  return true;
}

// One bitmap character with its cell's top-left corner at (x, y), screen coordinates.
void BitmapChar(int x, int y, std::uint8_t ch, int sx, int sy, bool vertical, const Clip& c) {
  GraphState& g = G();
  const int color = g.color;
  const int w = 8 * sx, h = 8 * sy;
  // With clipping on a character is drawn only when it fits the viewport wholly.
  const int cw = vertical ? h : w, chh = vertical ? w : h;
  if (g.view.clip && (x < c.x1 || y < c.y1 || x + cw - 1 > c.x2 || y + chh - 1 > c.y2)) return;
  const std::uint8_t* rows = kBitmapFont[ch];
  for (int r = 0; r < 8; ++r) {
    const std::uint8_t bits = rows[r];
    if (!bits) continue;
    for (int i = 0; i < 8; ++i) {
      if (!(bits >> (7 - i) & 1)) continue;
      // Rotated text reads upwards: glyph rows run left to right, columns bottom to top.
      const int px = vertical ? x + r * sy : x + i * sx;
      const int py = vertical ? y + (7 - i) * sx : y + r * sy;
      const int bw = vertical ? sy : sx, bh = vertical ? sx : sy;
      for (int yy = std::max(py, c.y1); yy <= std::min(py + bh - 1, c.y2); ++yy)
        for (int xx = std::max(px, c.x1); xx <= std::min(px + bw - 1, c.x2); ++xx)
          Plot(xx, yy, color, false);
    }
  }
}

// One stroked character. (x, y) is the cell's top-left corner (horizontal text) or its
// bottom-left corner (vertical text, the glyph's left edge at the bottom).
void StrokeChar(const StrokeFont& f, int x, int y, std::uint8_t ch, double sx, double sy, bool vertical,
                const Clip& c) {
  const int color = G().color;
  auto map = [&](int ux, int uy, int& px, int& py) {
    const int along = static_cast<int>(std::lround(ux * sx));
    const int down = static_cast<int>(std::lround((uy - f.top) * sy));
    if (vertical)
      px = x + down, py = y - along;
    else
      px = x + along, py = y + down;
  };
  if (f.offsets[ch] < 0) {
    // No glyph: a box the size of a capital.
    const int adv = StrokeAdvance(f, ch);
    int x1, y1, x2, y2;
    map(adv / 6, f.top * 3 / 4, x1, y1);
    map(adv - adv / 6, 0, x2, y2);
    RawLine(x1, y1, x2, y1, color, c);
    RawLine(x2, y1, x2, y2, color, c);
    RawLine(x2, y2, x1, y2, color, c);
    RawLine(x1, y2, x1, y1, color, c);
    return;
  }
  const std::int8_t* p = f.strokes.data() + f.offsets[ch];
  bool pen = false;
  int lx = 0, ly = 0;
  for (;; p += 2) {
    if (p[0] == kPenUp) {
      if (p[1] == kPenUp) break;
      pen = false;
      if (p[1] == kFillCode) {
        int x1, y1, x2, y2;
        map(p[2], p[3], x1, y1);
        map(p[4], p[5], x2, y2);
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        for (int yy = std::max(y1, c.y1); yy <= std::min(y2, c.y2); ++yy)
          for (int xx = std::max(x1, c.x1); xx <= std::min(x2, c.x2); ++xx)
            Plot(xx, yy, color, false);
        p += 4;
      }
      continue;
    }
    int px, py;
    map(p[0], p[1], px, py);
    if (pen)
      RawLine(lx, ly, px, py, color, c);
    else if (p[2] == kPenUp)
      RawLine(px, py, px, py, color, c);  // a stroke of one point is a dot
    lx = px, ly = py, pen = true;
  }
}

}  // namespace

namespace graph_detail {

void DrawText(int x, int y, const ShortString& text) {
  GraphState& g = G();
  const Clip c = CurrentClip();
  const bool vertical = g.text.direction == VertDir;
  const int w = TextWidth(text), h = TextHeight(text);
  x = g.view.x1 + static_cast<std::int16_t>(x);
  y = g.view.y1 + static_cast<std::int16_t>(y);
  // Start of the text along its direction and the top (left, when vertical) of its cell.
  int along, across;
  if (!vertical) {
    along = x - (g.text.horiz == CenterText ? w / 2 : g.text.horiz == RightText ? w - 1 : 0);
    across = y - (g.text.vert == CenterText ? h / 2 : g.text.vert == BottomText ? h - 1 : 0);
  } else {
    across = x - (g.text.horiz == CenterText ? h / 2 : g.text.horiz == RightText ? h - 1 : 0);
    along = y + (g.text.vert == CenterText ? w / 2 : g.text.vert == TopText ? w - 1 : 0);
  }
  const StrokeFont* f = CurrentStrokeFont();
  double fsx = 1, fsy = 1;
  int bsx = 1, bsy = 1;
  if (f)
    StrokeScale(*f, fsx, fsy);
  else
    BitmapScale(bsx, bsy);
  for (int i = 0; i < text.Length(); ++i) {
    const std::uint8_t ch = text[i];
    const int adv = CharWidth(ch);
    if (f) {
      if (vertical)
        StrokeChar(*f, across, along, ch, fsx, fsy, true, c);
      else
        StrokeChar(*f, along, across, ch, fsx, fsy, false, c);
    } else {
      if (vertical)
        BitmapChar(across, along - adv + 1, ch, bsx, bsy, true, c);
      else
        BitmapChar(along, across, ch, bsx, bsy, false, c);
    }
    along += vertical ? -adv : adv;
  }
  Touch();
}

void ForgetLoadedFonts() {
  GraphState& g = G();
  for (int n = 0; n <= 10; ++n) {
    if (!g.font_from_file[n]) continue;
    g.fonts[n].reset();
    g.font_from_file[n] = false;
  }
  if (g.text.font != DefaultFont && !g.fonts[g.text.font]) g.text.font = DefaultFont;
}

}  // namespace graph_detail

void SetTextStyle(int font, int direction, int char_size) {
  GraphState& g = G();
  if (font < DefaultFont || font > BoldFont) {
    g.result = grInvalidFontNum;
    return;
  }
  if (font != DefaultFont && !LoadFont(font)) font = DefaultFont;
  g.text.font = font;
  g.text.direction = direction == VertDir ? VertDir : HorizDir;
  g.text.char_size = std::clamp(char_size, 0, 10);
}

void SetUserCharSize(int mult_x, int div_x, int mult_y, int div_y) {
  GraphState& g = G();
  if (mult_x < 0 || div_x <= 0) mult_x = div_x = 1;
  if (mult_y < 0 || div_y <= 0) mult_y = div_y = 1;
  g.mult_x = mult_x, g.div_x = div_x, g.mult_y = mult_y, g.div_y = div_y;
}

void SetTextJustify(int horiz, int vert) {
  GraphState& g = G();
  if (horiz < LeftText || horiz > RightText || vert < BottomText || vert > TopText) {
    g.result = grError;
    return;
  }
  g.text.horiz = horiz;
  g.text.vert = vert;
}

void GetTextSettings(TextSettingsType& text) {
  text = G().text;
}

void OutTextXY(int x, int y, const ShortString& text) {
  if (!G().active) {
    G().result = grNoInitGraph;
    return;
  }
  DrawText(x, y, text);
}

void OutText(const ShortString& text) {
  GraphState& g = G();
  if (!g.active) {
    g.result = grNoInitGraph;
    return;
  }
  DrawText(g.cp_x, g.cp_y, text);
  if (g.text.direction == HorizDir && g.text.horiz == LeftText)
    g.cp_x = static_cast<std::int16_t>(g.cp_x + TextWidth(text));
}

int TextWidth(const ShortString& text) {
  int w = 0;
  for (int i = 0; i < text.Length(); ++i)
    w += CharWidth(text[i]);
  return w;
}

int TextHeight(const ShortString&) {
  if (const StrokeFont* f = CurrentStrokeFont()) {
    double sx, sy;
    StrokeScale(*f, sx, sy);
    return static_cast<int>(std::lround((f->bottom - f->top) * sy));
  }
  int sx, sy;
  BitmapScale(sx, sy);
  return 8 * sy;
}

}  // namespace platform
