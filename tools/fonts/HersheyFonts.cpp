// Build-time generator of the stroked fonts and the driver files.
//
// The glyphs come from the Hershey fonts (Debian hershey-fonts-data, ".jhf" files of 96 glyphs
// on the ASCII positions 32..127). Every font number takes a Latin set for codes 32..126 and
// the two Cyrillic sets for the CP866 letters; the box-drawing, shade and block characters of
// CP866 are built here from strokes, so boxed tables join from cell to cell. Codes for which
// nothing is built stay without a glyph, which the rasterizer draws as a box.
//
// Writes "<NAME>.ZUL" for every font and the driver files "CGA.ZUL", "EGAVGA.ZUL",
// "IBM8514.ZUL" into OUT_DIR, and OUT.cpp with the images of the linked-in drivers (CGA,
// EGAVGA) and fonts (triplex, small). The file format is described in
// src/platform/graph/private/StrokeFont.h.
//
// Usage: plotix_hershey HERSHEY_DIR OUT_DIR OUT.cpp
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Pt {
  int x, y;
};
using Stroke = std::vector<Pt>;
// A glyph in font units: x from the left edge, y from the baseline (down positive).
struct Glyph {
  bool present = false;
  int width = 0;
  std::vector<Stroke> strokes;
};
using HersheySet = std::vector<Glyph>;  // 96 glyphs, index = ASCII code - 32

// Hershey y of the baseline: the sets draw capitals from y -12 down to the baseline at 9.
constexpr int kBaseline = 9;
// The character cell every font shares, in units from the baseline: room for accents above
// the capitals and for descenders below.
constexpr int kCellTop = -23, kCellBottom = 7;

bool Fail(const std::string& what) {
  std::fprintf(stderr, "plotix_hershey: %s\n", what.c_str());
  return false;
}

// A .jhf line: 5 characters glyph number, 3 characters count of coordinate pairs (the first
// pair being the left and right bounds), then the pairs as characters offset by 'R'; " R"
// lifts the pen. Long glyphs may continue on the next lines.
bool ReadSet(const std::string& path, HersheySet& set) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 10) continue;
    const int pairs = std::atoi(line.substr(5, 3).c_str());
    std::string body = line.substr(8);
    while (static_cast<int>(body.size()) < pairs * 2 && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      body += line;
    }
    if (pairs < 1 || static_cast<int>(body.size()) < pairs * 2) return Fail("bad glyph in " + path);
    Glyph g;
    g.present = true;
    const int left = body[0] - 'R', right = body[1] - 'R';
    g.width = right - left;
    Stroke s;
    for (int i = 1; i < pairs; ++i) {
      const char a = body[2 * i], b = body[2 * i + 1];
      if (a == ' ' && b == 'R') {
        if (!s.empty()) g.strokes.push_back(s);
        s.clear();
        continue;
      }
      s.push_back({a - 'R' - left, b - 'R' - kBaseline});
    }
    if (!s.empty()) g.strokes.push_back(s);
    if (g.width <= 0 && !g.strokes.empty()) {
      // A few glyphs of the sets carry empty bounds (rowmant's J): take the strokes' own
      // extent with a little room either side.
      int lo = 1000, hi = -1000;
      for (auto& st : g.strokes)
        for (auto& p : st)
          lo = std::min(lo, p.x), hi = std::max(hi, p.x);
      for (auto& st : g.strokes)
        for (auto& p : st)
          p.x += 2 - lo;
      g.width = hi - lo + 4;
    }
    set.push_back(g);
  }
  if (set.size() < 96) return Fail(path + ": fewer than 96 glyphs");
  return true;
}

struct Box {
  int x1 = 1000, y1 = 1000, x2 = -1000, y2 = -1000;
};
Box Bounds(const Glyph& g) {
  Box b;
  for (auto& s : g.strokes)
    for (auto& p : s) {
      b.x1 = std::min(b.x1, p.x), b.x2 = std::max(b.x2, p.x);
      b.y1 = std::min(b.y1, p.y), b.y2 = std::max(b.y2, p.y);
    }
  return b;
}
void Move(Glyph& g, int dx, int dy) {
  for (auto& s : g.strokes)
    for (auto& p : s)
      p.x += dx, p.y += dy;
}
void Add(Glyph& to, Glyph from, int dx, int dy) {
  Move(from, dx, dy);
  to.strokes.insert(to.strokes.end(), from.strokes.begin(), from.strokes.end());
}
// Strokes lying wholly above (or below) a height.
Glyph StrokesAbove(const Glyph& g, int y) {
  Glyph r = g;
  r.strokes.clear();
  for (auto& s : g.strokes)
    if (std::all_of(s.begin(), s.end(), [y](Pt p) { return p.y < y; })) r.strokes.push_back(s);
  return r;
}
Glyph StrokesBelow(const Glyph& g, int y) {
  Glyph r = g;
  r.strokes.clear();
  for (auto& s : g.strokes)
    if (std::any_of(s.begin(), s.end(), [y](Pt p) { return p.y >= y; })) r.strokes.push_back(s);
  return r;
}
Glyph Scaled(Glyph g, double f) {
  for (auto& s : g.strokes)
    for (auto& p : s)
      p.x = static_cast<int>(std::lround(p.x * f)), p.y = static_cast<int>(std::lround(p.y * f));
  g.width = static_cast<int>(std::lround(g.width * f));
  return g;
}
Glyph Mirrored(Glyph g) {
  for (auto& s : g.strokes)
    for (auto& p : s)
      p.x = g.width - p.x;
  return g;
}
// Two dots of the font's own full stop above a glyph.
Glyph WithDiaeresis(Glyph g, const Glyph& stop) {
  const Box sb = Bounds(stop), gb = Bounds(g);
  const int cx = (gb.x1 + gb.x2) / 2, dot_cx = (sb.x1 + sb.x2) / 2, dot_cy = (sb.y1 + sb.y2) / 2;
  const int y = gb.y1 - 4 - dot_cy;
  Add(g, stop, cx - 4 - dot_cx, y);
  Add(g, stop, cx + 4 - dot_cx, y);
  return g;
}
Glyph WithAccent(Glyph g, Glyph accent) {
  const Box ab = Bounds(accent), gb = Bounds(g);
  Move(accent, (gb.x1 + gb.x2) / 2 - (ab.x1 + ab.x2) / 2, gb.y1 - 2 - ab.y2);
  Add(g, accent, 0, 0);
  return g;
}

// A filled rectangle: a "stroke" of three points, the first a marker the encoder turns into
// the font format's fill code.
constexpr int kFillMark = 1000;
void Fill(Glyph& g, int x1, int y1, int x2, int y2) {
  g.strokes.push_back({{kFillMark, 0}, {x1, y1}, {x2, y2}});
}

// CP866 box drawing: arms up, right, down, left; 1 single line, 2 double line.
struct BoxArms {
  std::uint8_t code, up, right, down, left;
};
constexpr BoxArms kBoxArms[] = {
    {0xB3, 1, 0, 1, 0}, {0xB4, 1, 0, 1, 1}, {0xB5, 1, 0, 1, 2}, {0xB6, 2, 0, 2, 1}, {0xB7, 0, 0, 2, 1},
    {0xB8, 0, 0, 1, 2}, {0xB9, 2, 0, 2, 2}, {0xBA, 2, 0, 2, 0}, {0xBB, 0, 0, 2, 2}, {0xBC, 2, 0, 0, 2},
    {0xBD, 2, 0, 0, 1}, {0xBE, 1, 0, 0, 2}, {0xBF, 0, 0, 1, 1}, {0xC0, 1, 1, 0, 0}, {0xC1, 1, 1, 0, 1},
    {0xC2, 0, 1, 1, 1}, {0xC3, 1, 1, 1, 0}, {0xC4, 0, 1, 0, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 2, 1, 0},
    {0xC7, 2, 1, 2, 0}, {0xC8, 2, 2, 0, 0}, {0xC9, 0, 2, 2, 0}, {0xCA, 2, 2, 0, 2}, {0xCB, 0, 2, 2, 2},
    {0xCC, 2, 2, 2, 0}, {0xCD, 0, 2, 0, 2}, {0xCE, 2, 2, 2, 2}, {0xCF, 1, 2, 0, 2}, {0xD0, 2, 1, 0, 1},
    {0xD1, 0, 2, 1, 2}, {0xD2, 0, 1, 2, 1}, {0xD3, 2, 1, 0, 0}, {0xD4, 1, 2, 0, 0}, {0xD5, 0, 2, 1, 0},
    {0xD6, 0, 1, 2, 0}, {0xD7, 2, 1, 2, 1}, {0xD8, 1, 2, 1, 2}, {0xD9, 1, 0, 0, 1}, {0xDA, 0, 1, 1, 0},
};

// A box-drawing glyph of width w. Double lines lie d units either side of the cell's middle.
// Each line of an arm runs from the cell's edge toward the middle and stops where the console
// font's lines stop: at the nearer crossing line when the crossing arm continues on its side,
// straight through when the opposite arm continues, else at the farther crossing line (the
// outer edge of a corner).
int ArmEnd(int kind, int side_kind, int other_kind, bool opposite, int centre, int sign, int d) {
  // sign -1: the arm comes from the top/left, +1 from the bottom/right. side_kind is the
  // crossing arm on this line's side (double arms), other_kind the other crossing arm.
  const int cross = std::max(side_kind, other_kind);
  if (!cross) return centre;
  const int cd = cross == 2 ? d : 0;
  if (kind == 1) {
    if (opposite) return centre;
    if (side_kind && other_kind) return centre + sign * cd;
    return centre - sign * cd;
  }
  if (side_kind) return centre + sign * (side_kind == 2 ? d : 0);
  if (opposite) return centre;
  return centre - sign * cd;
}

Glyph BoxGlyph(const BoxArms& a, int w, int d) {
  Glyph g;
  g.present = true;
  g.width = w;
  const int cx = w / 2, cy = (kCellTop + kCellBottom) / 2;
  struct Arm {
    int kind;
    bool vertical;
    int sign;           // where it comes from: -1 top or left, +1 bottom or right
    int edge;           // the cell edge it starts at
    int before, after;  // crossing arms on the lower-coordinate and higher-coordinate side
    bool opposite;
  };
  const Arm arms[] = {
      {a.up, true, -1, kCellTop, a.left, a.right, a.down != 0},
      {a.down, true, 1, kCellBottom, a.left, a.right, a.up != 0},
      {a.left, false, -1, 0, a.up, a.down, a.right != 0},
      {a.right, false, 1, w, a.up, a.down, a.left != 0},
  };
  for (const Arm& arm : arms) {
    if (!arm.kind) continue;
    const int centre = arm.vertical ? cy : cx, across = arm.vertical ? cx : cy;
    for (int side = -1; side <= 1; side += 2) {
      if (arm.kind == 1 && side == 1) break;
      const int pos = arm.kind == 1 ? across : across + side * d;
      const int side_kind = arm.kind == 1 ? arm.before : side < 0 ? arm.before : arm.after;
      const int other_kind = arm.kind == 1 ? arm.after : side < 0 ? arm.after : arm.before;
      const int end = ArmEnd(arm.kind, side_kind, other_kind, arm.opposite, centre, arm.sign, d);
      if (arm.vertical)
        g.strokes.push_back({{pos, arm.edge}, {pos, end}});
      else
        g.strokes.push_back({{arm.edge, pos}, {end, pos}});
    }
  }
  return g;
}

struct FontSpec {
  int number;
  const char* name;
  const char* latin;
  int height_px;
};
// Cell heights in pixels at scale 1: triplex and small as their menus and tables expect, the
// others in the larger display size.
constexpr FontSpec kFonts[] = {
    {1, "TRIP", "rowmant", 27},  {2, "LITT", "rowmans", 8},  {3, "SANS", "futural", 32},
    {4, "GOTH", "gothgbt", 32},  {5, "SCRI", "scripts", 32}, {6, "SIMP", "rowmans", 32},
    {7, "TSCR", "scriptc", 32},  {8, "LCOM", "rowmand", 32}, {9, "EURO", "timesr", 32},
    {10, "BOLD", "timesrb", 32},
};

// The CP866 letters in the Cyrillic Hershey sets. Made by rendering both sets to sheets at
// their ASCII positions and reading the letters off: "cyrilc_1" ('C' below) holds А..Щ on
// A..Z and а..щ on a..z in alphabetical order; "cyrillic" ('Y') holds the letters after Щ on
// punctuation positions ($ Ы, & ы, ] Ъ, | ъ, _ Ь, ~ ь, C Э, U Ю, u ю, ^ Я, } я). Its "c" is a
// capital-sized Э, so the small э is that glyph scaled to the small letters (below).
struct CyrSource {
  std::uint8_t code;
  char set;
  char ascii;
};
constexpr CyrSource kCyrillic[] = {
    {0x80, 'C', 'A'}, {0x81, 'C', 'B'}, {0x82, 'C', 'C'}, {0x83, 'C', 'D'}, {0x84, 'C', 'E'},
    {0x85, 'C', 'F'}, {0x86, 'C', 'G'}, {0x87, 'C', 'H'}, {0x88, 'C', 'I'}, {0x89, 'C', 'J'},
    {0x8A, 'C', 'K'}, {0x8B, 'C', 'L'}, {0x8C, 'C', 'M'}, {0x8D, 'C', 'N'}, {0x8E, 'C', 'O'},
    {0x8F, 'C', 'P'}, {0x90, 'C', 'Q'}, {0x91, 'C', 'R'}, {0x92, 'C', 'S'}, {0x93, 'C', 'T'},
    {0x94, 'C', 'U'}, {0x95, 'C', 'V'}, {0x96, 'C', 'W'}, {0x97, 'C', 'X'}, {0x98, 'C', 'Y'},
    {0x99, 'C', 'Z'}, {0x9A, 'Y', ']'}, {0x9B, 'Y', '$'}, {0x9C, 'Y', '_'}, {0x9D, 'Y', 'C'},
    {0x9E, 'Y', 'U'}, {0x9F, 'Y', '^'},  // А .. Я
    {0xA0, 'C', 'a'}, {0xA1, 'C', 'b'}, {0xA2, 'C', 'c'}, {0xA3, 'C', 'd'}, {0xA4, 'C', 'e'},
    {0xA5, 'C', 'f'}, {0xA6, 'C', 'g'}, {0xA7, 'C', 'h'}, {0xA8, 'C', 'i'}, {0xA9, 'C', 'j'},
    {0xAA, 'C', 'k'}, {0xAB, 'C', 'l'}, {0xAC, 'C', 'm'}, {0xAD, 'C', 'n'}, {0xAE, 'C', 'o'},
    {0xAF, 'C', 'p'},  // а .. п
    {0xE0, 'C', 'q'}, {0xE1, 'C', 'r'}, {0xE2, 'C', 's'}, {0xE3, 'C', 't'}, {0xE4, 'C', 'u'},
    {0xE5, 'C', 'v'}, {0xE6, 'C', 'w'}, {0xE7, 'C', 'x'}, {0xE8, 'C', 'y'}, {0xE9, 'C', 'z'},
    {0xEA, 'Y', '|'}, {0xEB, 'Y', '&'}, {0xEC, 'Y', '~'}, {0xEE, 'Y', 'u'}, {0xEF, 'Y', '}'},
};

struct Sets {
  std::map<std::string, HersheySet> by_name;
  bool Load(const std::string& dir, const std::string& name) {
    if (by_name.count(name)) return true;
    return ReadSet(dir + "/" + name + ".jhf", by_name[name]);
  }
  const Glyph& Get(const std::string& name, char ascii) { return by_name[name][ascii - 32]; }
};

std::vector<Glyph> BuildFont(Sets& sets, const FontSpec& plan) {
  std::vector<Glyph> f(256);
  const std::string latin = plan.latin;
  for (int c = 32; c < 127; ++c)
    f[c] = sets.Get(latin, static_cast<char>(c));
  auto cyr = [&](char set, char ascii) { return sets.Get(set == 'C' ? "cyrilc_1" : "cyrillic", ascii); };
  for (const CyrSource& s : kCyrillic)
    f[s.code] = cyr(s.set, s.ascii);
  const Glyph& stop = f['.'];
  // Small э: the capital scaled to the height of the small letters (x-height over cap height).
  {
    const Box cap = Bounds(f[0x9D]), small = Bounds(f[0xAE]);
    const double k = static_cast<double>(-small.y1) / -cap.y1;
    f[0xED] = Scaled(f[0x9D], k);
  }
  f[0xF0] = WithDiaeresis(f[0x85], stop);                                      // Ё
  f[0xF1] = WithDiaeresis(f[0xA5], stop);                                      // ё
  f[0xF2] = Mirrored(f[0x9D]);                                                 // Є
  f[0xF3] = Mirrored(f[0xED]);                                                 // є
  f[0xF4] = WithDiaeresis(StrokesBelow(f['I'], -14), stop);                    // Ї
  f[0xF5] = WithDiaeresis(StrokesBelow(f['i'], Bounds(f['n']).y1 - 1), stop);  // ї
  {
    const Glyph breve = StrokesAbove(f[0x89], Bounds(f[0x88]).y1 - 1);  // from Й over И
    f[0xF6] = WithAccent(f[0x93], breve);                               // Ў
    f[0xF7] = WithAccent(f[0xE3], breve);                               // ў
  }
  f[0xF8] = sets.Get(latin, 127);  // the sets keep a degree sign on position 127
  f[0x7F] = Glyph{};
  {
    Glyph dot = stop;  // ∙ and ·: the full stop at the middle of the small letters
    const Box b = Bounds(dot), n = Bounds(f['n']);
    Move(dot, 0, n.y1 / 2 - (b.y1 + b.y2) / 2);
    f[0xF9] = f[0xFA] = dot;
  }
  const int w = std::max(f['0'].width, 12);  // box characters as wide as a digit
  {
    Glyph root;  // √
    root.present = true;
    root.width = w;
    root.strokes.push_back({{2, -8}, {5, -10}, {8, 0}, {w / 2 + 2, -21}, {w - 2, -21}});
    f[0xFB] = root;
  }
  {
    Glyph numero = f['N'];  // №: N with a small raised o and a bar under it
    Glyph o = Scaled(f['o'], 0.6);
    const Box nb = Bounds(numero), ob = Bounds(o);
    Add(numero, o, nb.x2 + 3 - ob.x1, -21 - ob.y1);
    numero.strokes.push_back({{nb.x2 + 3, -8}, {nb.x2 + 3 + ob.x2 - ob.x1, -8}});
    numero.width = nb.x2 + 3 + (ob.x2 - ob.x1) + 4;
    f[0xFC] = numero;
  }
  f[0xFF] = f[' '];
  // Shades, blocks and the box drawing. Spacings are in pixels of the font's own size, so the
  // small font gets as few strokes as it can show.
  const double px = static_cast<double>(kCellBottom - kCellTop) / plan.height_px;  // units per pixel
  const int d = std::max(2, static_cast<int>(std::ceil(1.5 * px)));
  for (int k = 0; k < 3; ++k) {  // ░ ▒ ▓: diagonals every 4, 3, 2 pixels
    Glyph g;
    g.present = true;
    g.width = w;
    const int step = std::max(2, static_cast<int>(std::lround((4 - k) * px)));
    for (int s = kCellTop; s < kCellBottom + w; s += step) {
      // the line x - y = const clipped to the cell
      int x1 = 0, y1 = s, x2 = w, y2 = s - w;
      if (y1 > kCellBottom) x1 += y1 - kCellBottom, y1 = kCellBottom;
      if (y2 < kCellTop) x2 -= kCellTop - y2, y2 = kCellTop;
      if (x1 <= x2) g.strokes.push_back({{x1, y1}, {x2, y2}});
    }
    f[0xB0 + k] = g;
  }
  const int cy = (kCellTop + kCellBottom) / 2;
  struct Block {
    std::uint8_t code;
    int x1, y1, x2, y2;
  };
  const Block blocks[] = {{0xDB, 0, kCellTop, w, kCellBottom},
                          {0xDC, 0, cy, w, kCellBottom},
                          {0xDD, 0, kCellTop, w / 2, kCellBottom},
                          {0xDE, w / 2, kCellTop, w, kCellBottom},
                          {0xDF, 0, kCellTop, w, cy},
                          {0xFE, w / 5, cy - 2 * w / 5, w - w / 5, cy + 2 * w / 5}};
  for (const Block& b : blocks) {
    Glyph g;
    g.present = true;
    g.width = w;
    Fill(g, b.x1, b.y1, b.x2, b.y2);
    f[b.code] = g;
  }
  for (const BoxArms& a : kBoxArms)
    f[a.code] = BoxGlyph(a, w, d);
  return f;
}

void Put16(std::vector<std::uint8_t>& v, std::size_t at, int value) {
  v[at] = static_cast<std::uint8_t>(value & 0xFF);
  v[at + 1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

bool Encode(const FontSpec& plan, const std::vector<Glyph>& glyphs, std::vector<std::uint8_t>& out) {
  out.assign(788, 0);
  std::copy_n("PXSTROKE", 8, out.begin());
  std::copy_n(plan.name, 4, out.begin() + 8);
  out[12] = 1;
  out[13] = static_cast<std::uint8_t>(plan.number);
  out[14] = static_cast<std::uint8_t>(static_cast<std::int8_t>(kCellTop));
  out[15] = static_cast<std::uint8_t>(kCellBottom);
  Put16(out, 16, plan.height_px);
  std::vector<std::uint8_t> data;
  auto b = [](int v) { return static_cast<std::uint8_t>(static_cast<std::int8_t>(v)); };
  for (int c = 0; c < 256; ++c) {
    const Glyph& g = glyphs[c];
    if (!g.present) {
      Put16(out, 20 + 2 * c, 0xFFFF);
      continue;
    }
    if (g.width < 0 || g.width > 255) return Fail("glyph too wide");
    Put16(out, 20 + 2 * c, static_cast<int>(data.size()));
    out[532 + c] = static_cast<std::uint8_t>(g.width);
    bool first = true;
    for (const Stroke& s : g.strokes) {
      if (!first) data.push_back(b(-128)), data.push_back(0);
      first = false;
      for (const Pt& p : s) {
        if (p.x == kFillMark) {
          data.push_back(b(-128));
          data.push_back(1);
          continue;
        }
        if (p.x <= -128 || p.x > 127 || p.y <= -128 || p.y > 127) return Fail("point out of range");
        data.push_back(b(p.x));
        data.push_back(b(p.y));
      }
    }
    data.push_back(b(-128));
    data.push_back(b(-128));
  }
  if (data.size() > 0xFFFE) return Fail(std::string(plan.name) + ": strokes too long");
  Put16(out, 18, static_cast<int>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return true;
}

// Driver files: "PXDRIVER", the name in 8 bytes, format version 1, the number of driver
// numbers it serves, the numbers.
std::vector<std::uint8_t> DriverImage(const char* name, std::vector<std::uint8_t> numbers) {
  std::vector<std::uint8_t> v(18, 0);
  std::copy_n("PXDRIVER", 8, v.begin());
  for (int i = 0; name[i] && i < 8; ++i)
    v[8 + i] = static_cast<std::uint8_t>(name[i]);
  v[16] = 1;
  v[17] = static_cast<std::uint8_t>(numbers.size());
  v.insert(v.end(), numbers.begin(), numbers.end());
  return v;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good() || Fail("cannot write " + path);
}

void EmitArray(std::ostringstream& cpp, const char* fn, const std::vector<std::uint8_t>& bytes) {
  cpp << "std::span<const std::uint8_t> " << fn << "() {\n  static const std::uint8_t data[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i)
    cpp << (i % 24 ? "" : "\n      ") << int(bytes[i]) << ',';
  cpp << "\n  };\n  return data;\n}\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s HERSHEY_DIR OUT_DIR OUT.cpp\n", argv[0]);
    return 2;
  }
  const std::string src = argv[1], dir = argv[2];
  Sets sets;
  if (!sets.Load(src, "cyrilc_1") || !sets.Load(src, "cyrillic")) return 1;
  std::ostringstream cpp;
  cpp << "// Generated at build time by plotix_hershey from the Hershey fonts. Do not edit.\n"
         "#include \"platform/graph/Graph.h\"\n\nnamespace platform {\n\n";
  for (const FontSpec& plan : kFonts) {
    if (!sets.Load(src, plan.latin)) return 1;
    std::vector<std::uint8_t> bytes;
    if (!Encode(plan, BuildFont(sets, plan), bytes)) return 1;
    if (!WriteFile(dir + "/" + plan.name + ".ZUL", bytes)) return 1;
    if (plan.number == 1) EmitArray(cpp, "TriplexFontData", bytes);
    if (plan.number == 2) EmitArray(cpp, "SmallFontData", bytes);
  }
  const auto cga = DriverImage("CGA", {1, 2});
  const auto egavga = DriverImage("EGAVGA", {3, 4, 5, 9});
  const auto ibm8514 = DriverImage("IBM8514", {6});
  if (!WriteFile(dir + "/CGA.ZUL", cga) || !WriteFile(dir + "/EGAVGA.ZUL", egavga) ||
      !WriteFile(dir + "/IBM8514.ZUL", ibm8514))
    return 1;
  EmitArray(cpp, "CGADriverData", cga);
  EmitArray(cpp, "EGAVGADriverData", egavga);
  cpp << "}  // namespace platform\n";
  std::ofstream out(argv[3]);
  out << cpp.str();
  return out.good() ? 0 : 1;
}
