// Text output: the 8x8 bitmap font and the stroked fonts.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/graph/Graph.h"
#include "platform/graph/private/GraphState.h"

namespace platform {

TextWatchProc TextWatch = nullptr;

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
  const GraphState& g = RasterState();
  if (g.text.font < 1 || g.text.font > 10) return nullptr;
  return g.fonts[g.text.font].get();
}

// Whole-pixel scale of the bitmap font.
void BitmapScale(int& sx, int& sy) {
  const GraphState& g = RasterState();
  if (g.text.char_size > 0) {
    sx = sy = g.text.char_size;
    return;
  }
  sx = std::max(1, (g.mult_x + g.div_x / 2) / g.div_x);
  sy = std::max(1, (g.mult_y + g.div_y / 2) / g.div_y);
}

// Pixels per font unit of a stroked font.
void StrokeScale(const StrokeFont& f, double& sx, double& sy) {
  const GraphState& g = RasterState();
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
  constexpr std::uint8_t kDigit = '0';
  return f.offsets[kDigit] >= 0 && f.widths[kDigit] ? f.widths[kDigit] : (f.bottom - f.top) / 2;
}

// A stroked font scaled to pixels: every glyph's strokes mapped once per font and factors, so
// that drawing a character only adds its position. The mapping is the one drawing used to do
// point by point (rounded to the nearest pixel), so the pixels are the same.
struct ScaledFont {
  enum Kind : std::uint8_t { kMove, kDraw, kDot, kFill, kBox };
  struct Op {
    Kind kind;
    int along1, down1, along2, down2;  // second point for kFill and kBox only
  };
  const StrokeFont* font = nullptr;
  std::uint32_t generation = 0;
  double sx = 0, sy = 0;
  int height = 0;     // TextHeight
  int advance[256];   // CharWidth
  bool made[256];     // glyph ops built
  std::vector<Op> ops[256];
  // The pixels a glyph's strokes set, relative to where the character is drawn, per
  // direction (horizontal, vertical): drawing in one colour, a character is these pixels.
  struct Pixels {
    bool made = false, usable = false;  // not usable: too big to keep, drawn stroke by stroke
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // their bounding box
    std::vector<std::int16_t> xy;          // x, y pairs
  };
  Pixels pixels[2][256];
  // The rows the pixels of all glyphs across the screen lie in, from the top of the cell.
  bool ink_made = false;
  int ink_top = 0, ink_bottom = -1;
};

// A few scales kept at once: the screens use a handful of fonts and sizes side by side.
// Each is made when first needed (one is some 30 KB, and most runs use one or two).
ScaledFont& Scaled(const StrokeFont& f, double sx, double sy) {
  static std::unique_ptr<ScaledFont> cache[6];
  static int next = 0;
  const std::uint32_t gen = RasterState().font_generation;
  for (const auto& e : cache)
    if (e && e->font == &f && e->generation == gen && e->sx == sx && e->sy == sy) return *e;
  if (!cache[next]) cache[next] = std::make_unique<ScaledFont>();
  ScaledFont& e = *cache[next];
  next = (next + 1) % 6;
  e.font = &f, e.generation = gen, e.sx = sx, e.sy = sy;
  e.height = static_cast<int>(std::lround((f.bottom - f.top) * sy));
  e.ink_made = false;
  for (int c = 0; c < 256; ++c) {
    e.advance[c] = static_cast<int>(std::lround(StrokeAdvance(f, static_cast<std::uint8_t>(c)) * sx));
    e.made[c] = false;
    e.ops[c].clear();
    for (auto& d : e.pixels) {
      d[c].made = d[c].usable = false;
      d[c].xy.clear();
    }
  }
  return e;
}

const std::vector<ScaledFont::Op>& GlyphOps(ScaledFont& e, std::uint8_t ch) {
  std::vector<ScaledFont::Op>& ops = e.ops[ch];
  if (e.made[ch]) return ops;
  e.made[ch] = true;
  const StrokeFont& f = *e.font;
  auto along = [&](int ux) { return static_cast<int>(std::lround(ux * e.sx)); };
  auto down = [&](int uy) { return static_cast<int>(std::lround((uy - f.top) * e.sy)); };
  if (f.offsets[ch] < 0) {
    // No glyph: a box the size of a capital.
    const int adv = StrokeAdvance(f, ch);
    ops.push_back({ScaledFont::kBox, along(adv / 6), down(f.top * 3 / 4), along(adv - adv / 6), down(0)});
    return ops;
  }
  const std::int8_t* p = f.strokes.data() + f.offsets[ch];
  bool pen = false;
  for (;; p += 2) {
    if (p[0] == kPenUp) {
      if (p[1] == kPenUp) break;
      pen = false;
      if (p[1] == kFillCode) {
        ops.push_back({ScaledFont::kFill, along(p[2]), down(p[3]), along(p[4]), down(p[5])});
        p += 4;
      }
      continue;
    }
    // A stroke of one point is a dot.
    const ScaledFont::Kind kind = pen ? ScaledFont::kDraw : p[2] == kPenUp ? ScaledFont::kDot : ScaledFont::kMove;
    ops.push_back({kind, along(p[0]), down(p[1]), 0, 0});
    pen = true;
  }
  return ops;
}

// The scale of the current font for one text: the bitmap font's whole-pixel factors, or the
// stroked font scaled.
struct TextScale {
  const StrokeFont* font = nullptr;
  ScaledFont* scaled = nullptr;
  int bsx = 1, bsy = 1;
  int CharWidth(std::uint8_t c) const { return scaled ? scaled->advance[c] : 8 * bsx; }
  int Height() const { return scaled ? scaled->height : 8 * bsy; }
};

TextScale CurrentScale() {
  TextScale t;
  t.font = CurrentStrokeFont();
  if (t.font) {
    double sx, sy;
    StrokeScale(*t.font, sx, sy);
    t.scaled = &Scaled(*t.font, sx, sy);
  } else {
    BitmapScale(t.bsx, t.bsy);
  }
  return t;
}

bool LoadFont(int n) {
  GraphState& g = RasterState();
  if (g.fonts[n]) return true;
  std::vector<std::uint8_t> data;
  if (!ReadGraphFile(GraphFilePath(g.dir.ToUtf8(), std::string(kFontNames[n]) + ".ZUL"), data)) {
    g.result = grFontNotFound;
    return false;
  }
  auto f = ParseStrokeFont(data);
  if (!f || f->number != n) {
    g.result = grInvalidFont;
    return false;
  }
  g.fonts[n] = std::move(f);
  g.font_from_file[n] = true;
  ++g.font_generation;
  return true;
}

// One bitmap character with its cell's top-left corner at (x, y), screen coordinates.
void BitmapChar(int x, int y, std::uint8_t ch, int sx, int sy, bool vertical, const Clip& c) {
  GraphState& g = RasterState();
  const int color = g.color;
  const int w = 8 * sx, h = 8 * sy;
  // With clipping on a character is drawn only when it fits the viewport wholly.
  const int cw = vertical ? h : w, chh = vertical ? w : h;
  if (g.view.clip && (x < c.x1 || y < c.y1 || x + cw - 1 > c.x2 || y + chh - 1 > c.y2)) return;
  const std::uint8_t* rows = kBitmapFont[ch];
  if (sx == 1 && sy == 1 && !vertical && x >= c.x1 && y >= c.y1 && x + 7 <= c.x2 && y + 7 <= c.y2) {
    // The usual case, a whole cell of 8x8 pixels on the page: each glyph row is 8 bytes of
    // the page, its set bits spread into a byte mask.
    static const auto kSpread = [] {
      std::array<std::uint64_t, 256> t{};
      for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
          if (b >> (7 - i) & 1) t[b] |= std::uint64_t{0xFF} << (8 * i);
      return t;
    }();
    const std::uint64_t c64 = 0x0101010101010101ULL * static_cast<std::uint8_t>(color);
    std::uint8_t* p = g.page + y * g.width + x;
    for (int r = 0; r < 8; ++r, p += g.width) {
      const std::uint8_t bits = rows[r];
      if (!bits) continue;
      const std::uint64_t m = kSpread[bits];
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      v = (v & ~m) | (c64 & m);
      std::memcpy(p, &v, 8);
    }
    return;
  }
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

// The strokes of one character in colour `color`. (x, y) is the cell's top-left corner
// (horizontal text) or its bottom-left corner (vertical text, the glyph's left edge at the
// bottom).
void StrokeOps(const std::vector<ScaledFont::Op>& ops, int x, int y, bool vertical, const Clip& c, int color) {
  auto map = [&](int along, int down, int& px, int& py) {
    if (vertical)
      px = x + down, py = y - along;
    else
      px = x + along, py = y + down;
  };
  int lx = 0, ly = 0;
  for (const ScaledFont::Op& op : ops) {
    int px, py;
    map(op.along1, op.down1, px, py);
    switch (op.kind) {
      case ScaledFont::kBox: {
        int x2, y2;
        map(op.along2, op.down2, x2, y2);
        RawLine(px, py, x2, py, color, c);
        RawLine(x2, py, x2, y2, color, c);
        RawLine(x2, y2, px, y2, color, c);
        RawLine(px, y2, px, py, color, c);
        break;
      }
      case ScaledFont::kFill: {
        int x1 = px, y1 = py, x2, y2;
        map(op.along2, op.down2, x2, y2);
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        for (int yy = std::max(y1, c.y1); yy <= std::min(y2, c.y2); ++yy)
          for (int xx = std::max(x1, c.x1); xx <= std::min(x2, c.x2); ++xx)
            Plot(xx, yy, color, false);
        break;
      }
      case ScaledFont::kDraw:
        RawLine(lx, ly, px, py, color, c);
        break;
      case ScaledFont::kDot:
        RawLine(px, py, px, py, color, c);
        break;
      case ScaledFont::kMove:
        break;
    }
    lx = px, ly = py;
  }
}

// The pixels of a glyph, found once by drawing its strokes into a scratch area the size of
// their bounding box: lines are the same pixels wherever they are drawn, and clipping a
// stroke keeps exactly its pixels inside the clip, so a character drawn anywhere is these
// pixels moved there and clipped.
const ScaledFont::Pixels& GlyphPixels(ScaledFont& e, std::uint8_t ch, bool vertical) {
  ScaledFont::Pixels& px = e.pixels[vertical ? 1 : 0][ch];
  if (px.made) return px;
  px.made = true;
  const std::vector<ScaledFont::Op>& ops = GlyphOps(e, ch);
  int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
  auto extend = [&](int along, int down) {
    const int x = vertical ? down : along, y = vertical ? -along : down;
    x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
  };
  for (const ScaledFont::Op& op : ops) {
    extend(op.along1, op.down1);
    if (op.kind == ScaledFont::kFill || op.kind == ScaledFont::kBox) extend(op.along2, op.down2);
  }
  px.usable = true;
  if (x1 > x2) return px;  // nothing to draw
  const long long w = 1LL + x2 - x1, h = 1LL + y2 - y1;
  if (w * h > (1 << 20) || w > 32767 || h > 32767) {
    px.usable = false;
    return px;
  }
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(w * h), 0);
  GraphState& g = RasterState();
  std::uint8_t* const page = g.page;
  const int width = g.width;
  g.page = scratch.data();
  g.width = static_cast<int>(w);
  StrokeOps(ops, -x1, -y1, vertical, Clip{0, 0, static_cast<int>(w) - 1, static_cast<int>(h) - 1}, 1);
  g.page = page;
  g.width = width;
  px.x1 = x1, px.y1 = y1, px.x2 = x2, px.y2 = y2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (scratch[static_cast<std::size_t>(y * w + x)]) {
        px.xy.push_back(static_cast<std::int16_t>(x + x1));
        px.xy.push_back(static_cast<std::int16_t>(y + y1));
      }
  return px;
}

void StrokeChar(ScaledFont& e, int x, int y, std::uint8_t ch, bool vertical, const Clip& c) {
  GraphState& g = RasterState();
  const ScaledFont::Pixels& px = GlyphPixels(e, ch, vertical);
  if (!px.usable) {
    StrokeOps(GlyphOps(e, ch), x, y, vertical, c, g.color);
    return;
  }
  if (px.xy.empty()) return;
  if (x + px.x2 < c.x1 || x + px.x1 > c.x2 || y + px.y2 < c.y1 || y + px.y1 > c.y2) return;  // wholly clipped
  const auto color = static_cast<std::uint8_t>(g.color);
  const std::int16_t* p = px.xy.data();
  const std::int16_t* const end = p + px.xy.size();
  if (x + px.x1 >= c.x1 && x + px.x2 <= c.x2 && y + px.y1 >= c.y1 && y + px.y2 <= c.y2) {
    std::uint8_t* const origin = g.page + static_cast<std::ptrdiff_t>(y) * g.width + x;
    for (; p != end; p += 2)
      origin[static_cast<std::ptrdiff_t>(p[1]) * g.width + p[0]] = color;
    return;
  }
  for (; p != end; p += 2) {
    const int xx = x + p[0], yy = y + p[1];
    if (xx >= c.x1 && xx <= c.x2 && yy >= c.y1 && yy <= c.y2) g.page[yy * g.width + xx] = color;
  }
}

}  // namespace

namespace graph_detail {

void DrawText(int x, int y, const ShortString& text) {
  if (TextWatch != nullptr) TextWatch(text);
  GraphState& g = RasterState();
  const Clip c = CurrentClip();
  const bool vertical = g.text.direction == VertDir;
  const TextScale t = CurrentScale();
  int w = 0;
  for (int i = 0; i < text.Length(); ++i)
    w += t.CharWidth(text[i]);
  const int h = t.Height();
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
  for (int i = 0; i < text.Length(); ++i) {
    const std::uint8_t ch = text[i];
    const int adv = t.CharWidth(ch);
    if (t.scaled) {
      if (vertical)
        StrokeChar(*t.scaled, across, along, ch, true, c);
      else
        StrokeChar(*t.scaled, along, across, ch, false, c);
    } else {
      if (vertical)
        BitmapChar(across, along - adv + 1, ch, t.bsx, t.bsy, true, c);
      else
        BitmapChar(along, across, ch, t.bsx, t.bsy, false, c);
    }
    along += vertical ? -adv : adv;
  }
  Touch();
}

void ForgetLoadedFonts() {
  GraphState& g = RasterState();
  for (int n = 0; n <= 10; ++n) {
    if (!g.font_from_file[n]) continue;
    g.fonts[n].reset();
    g.font_from_file[n] = false;
    ++g.font_generation;
  }
  if (g.text.font != DefaultFont && !g.fonts[g.text.font]) g.text.font = DefaultFont;
}

}  // namespace graph_detail

void SetTextStyle(int font, int direction, int char_size) {
  GraphState& g = RasterState();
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
  GraphState& g = RasterState();
  if (mult_x < 0 || div_x <= 0) mult_x = div_x = 1;
  if (mult_y < 0 || div_y <= 0) mult_y = div_y = 1;
  g.mult_x = mult_x, g.div_x = div_x, g.mult_y = mult_y, g.div_y = div_y;
}

void SetTextJustify(int horiz, int vert) {
  GraphState& g = RasterState();
  if (horiz < LeftText || horiz > RightText || vert < BottomText || vert > TopText) {
    g.result = grError;
    return;
  }
  g.text.horiz = horiz;
  g.text.vert = vert;
}

void GetTextSettings(TextSettingsType& text) {
  text = RasterState().text;
}

void OutTextXY(int x, int y, const ShortString& text) {
  if (!RasterState().active) {
    RasterState().result = grNoInitGraph;
    return;
  }
  DrawText(x, y, text);
}

void OutText(const ShortString& text) {
  GraphState& g = RasterState();
  if (!g.active) {
    g.result = grNoInitGraph;
    return;
  }
  DrawText(g.cp_x, g.cp_y, text);
  if (g.text.direction == HorizDir && g.text.horiz == LeftText)
    g.cp_x = static_cast<std::int16_t>(g.cp_x + TextWidth(text));
}

int TextWidth(const ShortString& text) {
  const TextScale t = CurrentScale();
  int w = 0;
  for (int i = 0; i < text.Length(); ++i)
    w += t.CharWidth(text[i]);
  return w;
}

int TextHeight(const ShortString&) {
  return CurrentScale().Height();
}

bool FontInkRows(int& top, int& bottom) {
  top = 0, bottom = -1;
  if (RasterState().text.direction != HorizDir) return false;
  const TextScale t = CurrentScale();
  if (!t.scaled) {
    bottom = t.Height() - 1;
    return true;
  }
  ScaledFont& e = *t.scaled;
  if (!e.ink_made) {
    // The strokes' end points bound the pixels the strokes set (as for a glyph's pixels).
    e.ink_made = true;
    int y1 = INT_MAX, y2 = INT_MIN;
    for (int c = 0; c < 256; ++c)
      for (const ScaledFont::Op& op : GlyphOps(e, static_cast<std::uint8_t>(c))) {
        y1 = std::min(y1, op.down1), y2 = std::max(y2, op.down1);
        if (op.kind == ScaledFont::kFill || op.kind == ScaledFont::kBox)
          y1 = std::min(y1, op.down2), y2 = std::max(y2, op.down2);
      }
    e.ink_top = y1 <= y2 ? y1 : 0, e.ink_bottom = y1 <= y2 ? y2 : -1;
  }
  top = e.ink_top, bottom = e.ink_bottom;
  return true;
}

bool TextInkRows(const ShortString& text, int& top, int& bottom) {
  top = 0, bottom = -1;
  if (RasterState().text.direction != HorizDir) return false;
  const TextScale t = CurrentScale();
  if (!t.scaled) {
    if (text.Length() > 0) bottom = t.Height() - 1;  // every bitmap glyph fills its cell's rows
    return true;
  }
  bool any = false;
  for (int i = 0; i < text.Length(); ++i) {
    const ScaledFont::Pixels& px = GlyphPixels(*t.scaled, text[i], false);
    if (!px.usable) return false;
    if (px.xy.empty()) continue;
    top = any ? std::min(top, px.y1) : px.y1;
    bottom = any ? std::max(bottom, px.y2) : px.y2;
    any = true;
  }
  return true;
}

}  // namespace platform
