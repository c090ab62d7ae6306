// Window drawing: frames, titles, buttons, scroll bars, the status line, opening, the hit
// test, moving by the title bar, maximising and restoring.
#include "windows/WindowsL.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "platform/console/Console.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "text/ConWrite.h"
#include "windows/private/WindowRec.h"

namespace windows {

// Pixel sizes shared by all windows. SetButtonHeight rewrites ButtonHeight from the screen's
// height, and Open raises FrameHeight to 3 on screens of more than 200 rows.
std::int16_t FrameWidth = 4;
std::int16_t FrameHeight = 2;
std::int16_t ButtonWidth = 16;
std::int16_t ButtonHeight = 10;

// The drawing code picks colours by index: 0 button glyph, 1 button face, 2 frame lines, 4 title
// bar, 5 title text, 6 light button edges, 7 dark button edges.
const std::uint8_t kStandardWindowColors[kWindowColors] = {0, 7, 15, 2, 1, 7, 15, 8};
const std::uint8_t kMonoWindowColors[kWindowColors] = {0, 1, 1, 0, 1, 0, 1, 0};
// By index: 0 and 1 are glyph and face of the left or up arrow, 2 and 3 of the right or down
// arrow, 4 and 5 of the thumb; 6 is the trough, 7 the dividing lines, 8 and 9 the light and dark
// edges.
const std::uint8_t kStandardBarColors[kBarColors] = {0, 7, 0, 7, 0, 7, 7, 8, 15, 8};
const std::uint8_t kMonoBarColors[kBarColors] = {0, 1, 0, 1, 0, 1, 1, 1, 1, 0};

const std::uint8_t kSolidPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const std::uint8_t kTroughPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

// DrawButton uses the Glyph value as the row index, so the order here must match that enumeration.
// Each glyph has six rows of ten columns, with bit 9 the leftmost column.
const std::uint16_t kGlyphs[8][6] = {
    {0x186, 0x0CC, 0x078, 0x078, 0x0CC, 0x186},  // close: a cross
    {0x1FF, 0x0FE, 0x07C, 0x038, 0x010, 0x000},  // restore: triangle pointing down
    {0x000, 0x010, 0x038, 0x07C, 0x0FE, 0x1FF},  // maximise: triangle pointing up
    {0x010, 0x038, 0x054, 0x010, 0x010, 0x010},  // up arrow
    {0x010, 0x010, 0x010, 0x054, 0x038, 0x010},  // down arrow
    {0x000, 0x040, 0x080, 0x1FF, 0x080, 0x040},  // left arrow
    {0x000, 0x004, 0x002, 0x1FF, 0x002, 0x004},  // right arrow
    {0, 0, 0, 0, 0, 0},                          // thumb
};

namespace {

// A pixel coordinate worked out in int, as the records keep it (16 bits, signed).
std::int16_t Coord(int v) {
  return static_cast<std::int16_t>(v);
}

void Trace(const char* text) {
  // TraceInit is a compile-time constant: when it is false, the call has an empty body.
  if constexpr (gfx::TraceInit) text::ConWriteLn(ShortString(text));
}

bool ColourScreen() {
  return platform::GetMaxColor() >= 15;
}

void SolidFill(int colour) {
  platform::SetFillPattern(kSolidPattern, colour);
}

// The console's text window over the character cells of the viewport; `less` cells fewer on
// the right and at the bottom.
void TextWindowOver(const gfx::ViewRectType& v, int less) {
  // Cells are 8 pixels wide and high and counted from 1. The left and top edges round up to the
  // first cell wholly inside: x1 = 10 gives 17 / 8 + 1 = 3, the cell that starts at pixel 16.
  platform::Window((v.x1 + 7) / 8 + 1, (v.y1 + 7) / 8 + 1, (v.x2 + 7) / 8 - less, (v.y2 + 7) / 8 - less);
}

std::vector<std::uint8_t> GrabImage(int x1, int y1, int x2, int y2) {
  const std::uint16_t size = platform::ImageSize(x1, y1, x2, y2);
  // An unusable size gives an empty vector, which the caller has to test before drawing from it.
  std::vector<std::uint8_t> buf(size == 0xFFFF ? 0 : size);
  if (!buf.empty()) platform::GetImage(x1, y1, x2, y2, buf.data());
  return buf;
}

// The picture under the thumb, kept in the bar (replacing an older one).
void SaveUnderThumb(ScrollBar& bar, int x1, int y1, int x2, int y2) {
  // FreeMem is given the size of the block, so Image and ImageSize must change together. When no
  // picture can be kept, Image stays null and PutBackUnderThumb does nothing.
  if (bar.Image != nullptr) platform::FreeMem(bar.Image, bar.ImageSize);
  bar.Image = nullptr;
  bar.ImageSize = 0;
  const std::uint16_t size = platform::ImageSize(x1, y1, x2, y2);
  if (size == 0 || size == 0xFFFF) return;
  bar.Image = platform::GetMem(size);
  if (bar.Image == nullptr) return;
  bar.ImageSize = size;
  platform::GetImage(x1, y1, x2, y2, bar.Image);
}

// The saved picture carries its own width and height, so the top left corner is enough. It is
// freed once drawn; SaveUnderThumb has to run again before the next call.
void PutBackUnderThumb(ScrollBar& bar, int x, int y) {
  if (bar.Image == nullptr) return;
  platform::PutImage(x, y, bar.Image, platform::CopyPut);
  platform::FreeMem(bar.Image, bar.ImageSize);
  bar.Image = nullptr;
  bar.ImageSize = 0;
}

void DrawBand(const Rect& r) {
  input::MouseHidden hidden;
  platform::SetColor(platform::GetMaxColor());
  // With XOR, drawing the same rectangle a second time brings the old pixels back. That is how
  // HideBand erases without a saved picture. Copy mode is set again so that later drawing does not
  // XOR.
  gfx::SetDrawMode(platform::XORPut);
  platform::Rectangle(r.x1, r.y1, r.x2, r.y2);
  gfx::SetDrawMode(platform::CopyPut);
}

void ShowBand(RubberBand& band) {
  // DrawnRect keeps the place where the pixels were flipped. HideBand must use exactly that
  // rectangle, even if Wanted has changed since.
  band.DrawnRect = band.Wanted;
  DrawBand(band.DrawnRect);
  band.Shown = true;
}

void HideBand(RubberBand& band) {
  if (!band.Shown) return;
  DrawBand(band.DrawnRect);
  band.Shown = false;
}

void MoveBand(RubberBand& band, int dx, int dy) {
  const Rect& r = band.Wanted;
  if (dx == 0 && dy == 0) return;
  if (r.x2 < r.x1 || r.y2 < r.y1) return;
  const Rect moved{Coord(r.x1 + dx), Coord(r.y1 + dy), Coord(r.x2 + dx), Coord(r.y2 + dy)};
  // A move that would take any edge outside the viewport is dropped whole, not shortened. With a
  // ViewWidth of 640, x2 = 630 and dx = 15, 645 passes 639 and the band stays where it is.
  if (moved.x1 < 0 || moved.y1 < 0 || moved.x2 > gfx::ViewWidth() - 1 || moved.y2 > gfx::ViewHeight() - 1)
    return;
  // HideBand clears Shown, so the flag is read before it; a band that was not on the screen is
  // moved without being drawn.
  const bool shown = band.Shown;
  HideBand(band);
  band.Wanted = moved;
  if (shown) ShowBand(band);
}

bool ViewDiffers(const Rect& inner, Rect& remembered) {
  // Remembered is filled in either case. True means that the drawing target is not this window's
  // client area and has to be put back after a drag.
  gfx::GetView(remembered);
  return !(remembered == inner);
}

// Moves every edge of the window (rectangle, WindowView, InnerView) to a new rectangle,
// taking the scroll bars along with the change of size.
void Resize(WindowRec& rec, const Rect& to) {
  // Changes the records and draws nothing: callers hide the window first and show it afterwards.
  // The four differences are taken before WindowView is shifted, because every later step needs
  // the distance from the old rectangle.
  ScreenState& s = rec.Screen;
  const int d1x = to.x1 - s.WindowView.x1, d1y = to.y1 - s.WindowView.y1;
  const int d2x = to.x2 - s.WindowView.x2, d2y = to.y2 - s.WindowView.y2;
  auto shift = [&](Rect& r) {
    r = {Coord(r.x1 + d1x), Coord(r.y1 + d1y), Coord(r.x2 + d2x), Coord(r.y2 + d2y)};
  };
  shift(s.WindowView);
  shift(s.InnerView);
  rec.X1 = Coord(rec.X1 + d1x);
  rec.Y1 = Coord(rec.Y1 + d1y);
  rec.X2 = Coord(rec.X2 + d2x);
  rec.Y2 = Coord(rec.Y2 + d2y);
  // Bars are placed relative to the window, so a plain move gives gw = gh = 0 and leaves them
  // alone. Going from 100..300 to 50..350 gives d1x = -50, d2x = 50 and gw = 100: the vertical bar
  // moves right by 100 and the horizontal one grows by 100.
  const int gw = d2x - d1x, gh = d2y - d1y;
  if (ScrollBar* v = rec.VertBar) {
    v->X1 = Coord(v->X1 + gw);
    v->X2 = Coord(v->X2 + gw);
    v->Y2 = Coord(v->Y2 + gh);
  }
  if (ScrollBar* h = rec.HorBar) {
    h->Y1 = Coord(h->Y1 + gh);
    h->Y2 = Coord(h->Y2 + gh);
    h->X2 = Coord(h->X2 + gw);
  }
}

void Dragging(WindowRec& rec, const input::MouseState& event) {
  Rect remembered;
  const bool differs = ViewDiffers(rec.Screen.InnerView, remembered);
  input::MouseState m = event;
  {
    const gfx::ScreenStatePushed whole_screen;
    RubberBand band;
    band.Wanted = WindowRect(rec);
    ShowBand(band);
    // Polls the mouse until the left button is released; just the band follows the pointer
    // meanwhile.
    while (m.left) {
      // The wanted corner is the window's corner plus the pointer's travel since the click, less
      // where the band is now. With X1 = 100, a click at 150, the pointer at 170 and the band at
      // 110, dx is 10.
      MoveBand(band, rec.X1 + m.x - event.x - band.Wanted.x1, rec.Y1 + m.y - event.y - band.Wanted.y1);
      input::MouseGetState(m);
    }
    HideBand(band);
  }
  // The band is erased and the block above closed before the window moves, so that its XOR pixels
  // do not get into a saved picture. A click without travel moves nothing.
  if (m.x != event.x || m.y != event.y || m.x < 0 || m.y < 0)
    MoveWindow(Coord(rec.X1 + m.x - event.x), Coord(rec.Y1 + m.y - event.y), rec);
  // If the client area was the target before the drag, the viewport stays as MoveWindow left it,
  // at the new place.
  if (differs) gfx::RestoreView(remembered);
}

}  // namespace

Rect WindowRect(const WindowRec& rec) {
  return {rec.X1, rec.Y1, rec.X2, rec.Y2};
}

void SetButtonHeight() {
  const int max_y = platform::GetMaxY();
  // Screens of 200 and 350 rows get buttons of 9 and 14 pixels, others 18. DrawButton depends on
  // these three heights.
  ButtonHeight = max_y == 199 ? 9 : max_y == 349 ? 14 : 18;
}

// --- Drawing --------------------------------------------------------------------------------

void DrawButton(std::int16_t x, std::int16_t y, std::uint8_t glyph_color, std::uint8_t face_color,
                std::uint8_t light_color, std::uint8_t dark_color, Glyph glyph) {
  SetButtonHeight();
  input::MouseHidden hidden;
  const int w = ButtonWidth, h = ButtonHeight;
  const bool flat = h == 9;  // single top and bottom edges
  // Centres the six glyph rows: 4 + 6 + 4 = 14 and 6 + 6 + 6 = 18. At height 9 there are two rows
  // above and one below.
  const int offset = h == 9 ? 2 : h == 14 ? 4 : 6;
  const int o = flat ? 0 : 1;
  SolidFill(face_color);
  gfx::FillBox(x, y, Coord(x + w - 1), Coord(y + h - 1));
  platform::SetColor(light_color);
  platform::Line(x, y, x + w - 1, y);
  platform::Line(x, y, x, y + h - 1);
  platform::Line(x + 1, y, x + 1, y + h - 1);
  if (!flat) platform::Line(x, y + 1, x + w - 1, y + 1);
  // The dark edges come after the light ones and take over the pixels where both meet. On a raised
  // button the right edges start lower, which leaves a slanted corner at the top.
  platform::SetColor(dark_color);
  platform::Line(x + w - 1, y + o, x + w - 1, y + h - 1);
  platform::Line(x + w - 2, y + o + 1, x + w - 2, y + h - 1);
  platform::Line(x + 1, y + h - 1, x + w - 1, y + h - 1);
  if (!flat) platform::Line(x + 2, y + h - 2, x + w - 1, y + h - 2);
  const std::uint16_t* rows = kGlyphs[static_cast<int>(glyph)];
  // Column j tests bit 10 - j, so the glyph covers x + 3 to x + 12 and leaves three pixels on each
  // side of a 16 pixel button.
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 10; ++j)
      if (rows[i - 1] & (1u << (10 - j))) platform::PutPixel(x + 2 + j, y + offset + i - 1, glyph_color);
}

void DrawFrame(WindowRec& rec) {
  input::MouseHidden hidden;
  std::int16_t c = 0;
  gfx::FitColor(c, rec.Colors[2]);
  platform::SetColor(c);
  // From here coordinates count from the window's corner. The four boxes fill the border strips
  // between the outer and the inner rectangle.
  gfx::SetViewClip(rec.X1, rec.Y1, rec.X2, rec.Y2);
  const int w = gfx::ViewWidth(), h = gfx::ViewHeight();
  const int fw = FrameWidth, fh = FrameHeight;
  SolidFill(gfx::ClearColor);
  gfx::FillBox(1, 1, Coord(w - 1), Coord(fh - 1));
  gfx::FillBox(1, 1, Coord(fw - 1), Coord(h - 1));
  gfx::FillBox(Coord(w - fw + 1), 1, Coord(w - 1), Coord(h - 1));
  gfx::FillBox(1, Coord(h - fh - 1), Coord(w - 1), Coord(h - 1));
  platform::SetColor(c);
  platform::Rectangle(0, 0, w, h);
  platform::Rectangle(fw, fh, w - fw, h - fh);
  // This viewport inside the frame is still set on return. DrawTitle places its text in it, and
  // Open cuts the client area out of it.
  gfx::SetViewClip(Coord(rec.X1 + fw + 1), Coord(rec.Y1 + fh + 1), Coord(rec.X2 - fw - 1),
                   Coord(rec.Y2 - fh - 1));
  TextWindowOver(gfx::ViewRect, 0);
  const int wi = gfx::ViewWidth(), hi = gfx::ViewHeight();
  const int bh = ButtonHeight;
  SolidFill(rec.Colors[4]);
  gfx::FillBox(1, 0, Coord(wi), Coord(bh));
  platform::SetColor(gfx::ClearColor);
  platform::Rectangle(0, bh + 1, wi, hi);
  platform::SetColor(c);
  platform::Line(0, bh, wi - 1, bh);
}

void DrawTitle(WindowRec& rec) {
  input::MouseHidden hidden;
  const ShortString& title = rec.Screen.Title;
  // The font has to be chosen before the title is measured. For a window of 320 pixels and a title
  // of 100, the text starts at (320 - 4 - 100) / 2 = 108.
  gfx::SelectFont(gfx::TitleFont, 0, 1);
  const int tw = gfx::MarkedTextWidth(title);
  const int th = static_cast<int>(Round(gfx::MarkedTextHeight(title)));
  platform::SetColor(rec.Colors[5]);
  gfx::WriteText(Coord(((rec.X2 - rec.X1 + 1) - 4 - tw) / 2), Coord((ButtonHeight - th) / 2), title);
}

void DrawStatusLine(WindowRec& rec) {
  if (rec.StatusText.Length() == 0) return;
  input::MouseHidden hidden;
  // The state saved first is the one put back: the whole-screen view needs no pop of its own.
  const gfx::GraphStateSaved saved;
  gfx::PushScreenState();
  const int fw = FrameWidth, fh = FrameHeight, bw = ButtonWidth, bh = ButtonHeight;
  const int left = rec.X1 + fw + 1;
  // A horizontal bar pushes the line up by one button height. With Y2 = 300, a frame height of 3
  // and buttons of 18, the line covers 260 to 278 above a bar and 278 to 296 without one.
  const int top = rec.HorBar != nullptr ? rec.Y2 - fh - 1 - 2 * bh : rec.Y2 - fh - 1 - bh;
  const int bottom = top + bh;
  const int right = rec.VertBar != nullptr ? rec.X2 - bw - fw - 1 : rec.X2 - fw - 1;
  std::int16_t fill = 0, ink = 0;
  gfx::FitColor(fill, 7);
  gfx::FitColor(ink, 9);
  if (gfx::ContrastColors && ColourScreen()) {
    // The readable scheme: black with blue hot letters on light grey.
    fill = 7;
    ink = gfx::kContrastStatusInk;
    gfx::HotColor = gfx::kContrastHotOnLight;
  }
  SolidFill(fill);
  gfx::FillBox(Coord(left), Coord(top), Coord(right), Coord(bottom));
  gfx::SelectFont(2, 0, 0);
  platform::SetColor(ink);
  const int th = static_cast<int>(Round(gfx::MarkedTextHeight(rec.StatusText)));
  gfx::WriteText(Coord(left + 9), Coord(top + (bh - th) / 2), rec.StatusText);
}

void Redraw(WindowRec& rec) {
  // A copy, so that drawing cannot disturb the record; the bars are shared.
  WindowRec copy = rec;
  platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
  Trace("WindowsL: Redraw: Frame");
  if (copy.HasFrame) DrawFrame(copy);
  Trace("WindowsL: Redraw: Title");
  if (copy.HasTitle) DrawTitle(copy);
  Trace("WindowsL: Redraw: HorScroll");
  SetHorScroll(copy);
  // SetHorScroll draws the thumb at the start of the track whatever Pos says. Pos is set to Min to
  // agree with the picture, and SetHorPos then moves both from there.
  if (copy.HorBar != nullptr && copy.HorBar->Pos != copy.HorBar->Min) {
    const std::int16_t pos = copy.HorBar->Pos;
    copy.HorBar->Pos = copy.HorBar->Min;
    SetHorPos(pos, copy);
  }
  Trace("WindowsL: Redraw: VertScroll");
  SetVertScroll(copy);
  // The same as for the horizontal bar: the thumb has just been drawn at the start of its track.
  if (copy.VertBar != nullptr && copy.VertBar->Pos != copy.VertBar->Min) {
    const std::int16_t pos = copy.VertBar->Pos;
    copy.VertBar->Pos = copy.VertBar->Min;
    SetVertPos(pos, copy);
  }
  DrawStatusLine(copy);
  Trace("WindowsL: Redraw: Buttons");
  // The buttons are placed in screen coordinates, unlike the title, so they need the whole-screen
  // view.
  const gfx::GraphStateSaved saved;
  gfx::PushScreenState();
  const std::int16_t fw = FrameWidth, fh = FrameHeight, bw = ButtonWidth;
  const std::uint8_t* c = copy.Colors;
  if (copy.HasCloseButton)
    DrawButton(Coord(copy.X1 + fw + 1), Coord(copy.Y1 + fh + 1), c[0], c[1], c[6], c[7], Glyph::Close);
  if (copy.HasSizeButtons) {
    // Restore stands left of Maximise with one free column between them. WindowHit repeats this
    // layout, so the two must change together.
    DrawButton(Coord(copy.X2 - 2 * bw - fw), Coord(copy.Y1 + fh + 1), c[0], c[1], c[6], c[7], Glyph::Restore);
    DrawButton(Coord(copy.X2 - bw - fw + 1), Coord(copy.Y1 + fh + 1), c[0], c[1], c[6], c[7],
               Glyph::Maximise);
  }
}

void Open(WindowRec& rec) {
  Trace("WindowsL: Open");
  SetButtonHeight();
  if (platform::GetMaxY() > 199) FrameHeight = 3;
  ScreenState& s = rec.Screen;
  if (s.State == WindowState::Active)
    Display(s, false);
  else
    Prepare(s);
  input::MouseHidden hidden;
  Trace("WindowsL: Open: Redraw");
  Redraw(rec);
  Trace("WindowsL: Open: window");
  const std::int16_t bh = ButtonHeight, bw = ButtonWidth;
  // Redraw leaves the viewport just inside the frame. Each part the window has now takes its strip
  // off: title at the top, horizontal bar and status line at the bottom, vertical bar on the
  // right.
  if (rec.HasTitle) gfx::ShiftView(1, Coord(bh + 2), 0, 0);
  if (rec.HorBar != nullptr) gfx::ShiftView(0, 0, 0, Coord(-bh));
  if (rec.VertBar != nullptr) gfx::ShiftView(0, 0, Coord(-(bw + 1)), 0);
  if (rec.StatusText.Length() > 0) gfx::ShiftView(0, 0, 0, Coord(-(bh + 1)));
  TextWindowOver(gfx::ViewRect, 1);
  Trace("WindowsL: Open : Accept");
  // Replaces the view that Prepare accepted, which was the whole window. What remains after the
  // strips becomes InnerView, the area that paint procedures get.
  Accept(s);
}

void InitWindowRec(WindowRec& rec, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   const ShortString& title, const ShortString& status_text, bool save_back,
                   bool own_image_saved, std::uint32_t flags) {
  input::MouseHidden hidden;
  const ShortString t = title.Copy(1, kMaxStatusText);
  const ShortString st = status_text.Copy(1, kMaxStatusText);
  SetButtonHeight();
  const gfx::Area& wa = gfx::WorkArea;
  // Each edge is cut to the work area on its own, so a window that sticks out becomes smaller and
  // is not shifted. MoveWindow, by contrast, keeps the size.
  x1 = std::max(x1, wa.x1);
  x2 = std::min(x2, wa.x2);
  y1 = std::max(y1, wa.y1);
  y2 = std::min(y2, wa.y2);
  rec.X1 = x1;
  rec.Y1 = y1;
  rec.X2 = x2;
  rec.Y2 = y2;
  // Until the window is maximised, RestoreWindow leads back to this opening rectangle.
  rec.RestoreRect = {x1, y1, x2, y2};
  rec.StatusText = st;
  // The pointers are overwritten without freeing, so the record must not own bars already.
  rec.VertBar = rec.HorBar = nullptr;
  InitScreenState(x1, y1, x2, y2, save_back, own_image_saved, rec.Screen);
  rec.Maximised = 0;
  rec.MaximisedHigh = 0;
  rec.Screen.Title = t.Copy(1, kMaxTitle);
  std::copy_n(ColourScreen() ? kStandardWindowColors : kMonoWindowColors, kWindowColors, rec.Colors);
  rec.HasFrame = rec.HasTitle = rec.HasCloseButton = rec.HasSizeButtons = 0;
  bool bars = false;
  // Walks the style bits from low to high. Each set bit overwrites the four Has fields, so the
  // highest one decides them, while bars, once set, stays set: WF_SCROLL with WF_BUTTONS gives
  // scroll bars and all buttons.
  for (std::uint32_t style = WF_PLAIN; style <= WF_BUTTONS; style <<= 1) {
    if ((flags & style) == 0) continue;
    const bool frame = style != WF_PLAIN;
    rec.HasFrame = frame;
    rec.HasTitle = frame && style != WF_FRAME;
    rec.HasCloseButton = style == WF_CLOSE || style == WF_FULL || style == WF_BUTTONS;
    rec.HasSizeButtons = style == WF_FULL || style == WF_BUTTONS;
    if (style == WF_SCROLL || style == WF_FULL) bars = true;
  }
  if (bars) {
    // Bar places are relative to the window. For 0..319 by 0..199 with frame 4 by 2 and buttons 16
    // by 9, the horizontal bar gets x 5..314, y 187..196 and the vertical one x 298..314, y
    // 13..187. A bar that cannot be allocated is left out.
    const int w = x2 - x1, h = y2 - y1;
    const int fw = FrameWidth, fh = FrameHeight, bw = ButtonWidth, bh = ButtonHeight;
    rec.HorBar = NewScrollBar(1, 100, 1, 1);
    if (rec.HorBar != nullptr)
      PlaceScrollBar(Coord(fw + 1), Coord(h - fh - bh - 1), Coord(w - fw - 1), Coord(h - fh - 1),
                     *rec.HorBar);
    rec.VertBar = NewScrollBar(1, 70, 1, 1);
    if (rec.VertBar != nullptr)
      PlaceScrollBar(Coord(w - fw - bw - 1), Coord(bh + fh + 2), Coord(w - fw - 1), Coord(h - bh - fh - 1),
                     *rec.VertBar);
  }
  rec.Flags = flags;
}

// --- Scroll bars ----------------------------------------------------------------------------

void SetScrollRange(std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t pos, ScrollBar& bar) {
  // The order settles bad input: pos is raised to min, a min above max drops to max, and pos is
  // cut to max last. Range 1 to 10 with step 20 and pos 50 becomes step 9, pos 10. Equal ends give
  // step 0, which the ReWrite functions refuse to move by.
  if (pos < min) pos = min;
  if (min > max) min = max;
  bar.Min = min;
  bar.Max = max;
  bar.Step = std::min(Coord(std::abs(max - min)), step);
  bar.Pos = std::min(max, pos);
}

ScrollBar* NewScrollBar(std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t pos) {
  ScrollBar* bar = platform::NewRec<ScrollBar>();
  if (bar == nullptr) return nullptr;
  SetScrollRange(min, max, step, pos, *bar);
  bar->Valid = 1;
  bar->Drawn = 0;
  // Neither the drawing nor the ReWrite functions touch the bar until PlaceScrollBar sets this.
  bar->Placed = 0;
  bar->Image = nullptr;
  bar->ImageSize = 0;
  std::copy_n(ColourScreen() ? kStandardBarColors : kMonoBarColors, kBarColors, bar->Colors);
  return bar;
}

void PlaceScrollBar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, ScrollBar& bar) {
  // An x1 of -1 turns x2 into a distance: both side edges move by it and the width stays. The
  // vertical pair works the same way on its own, so -1 cannot be given as a real edge.
  if (x1 == -1) {
    bar.X1 = Coord(bar.X1 + x2);
    bar.X2 = Coord(bar.X2 + x2);
  } else {
    bar.X1 = x1;
    bar.X2 = x2;
  }
  if (y1 == -1) {
    bar.Y1 = Coord(bar.Y1 + y2);
    bar.Y2 = Coord(bar.Y2 + y2);
  } else {
    bar.Y1 = y1;
    bar.Y2 = y2;
  }
  bar.Placed = 1;
}

void FreeScrollBar(ScrollBar*& bar) {
  if (bar == nullptr) return;
  bar->Drawn = 0;
  // The picture under the thumb belongs to the bar and must go first, while its pointer and size
  // can still be read.
  if (bar->Image != nullptr) platform::FreeMem(bar->Image, bar->ImageSize);
  bar->Image = nullptr;
  platform::DisposeRec(bar);
}

void SetDownScroll(ScrollBar& b) {
  if (!b.Valid || !b.Placed) return;
  input::MouseHidden hidden;
  b.Drawn = 1;
  const int bw = ButtonWidth, bh = ButtonHeight;
  platform::SetFillPattern(kTroughPattern, b.Colors[6]);
  gfx::FillBox(b.X1, Coord(b.Y2 - bh - 1), b.X2, b.Y2);
  // Taken after the trough is filled and before the thumb is drawn, so the picture holds bare
  // trough. MoveThumb works from Y1 where this uses Y2 - bh; they agree when the bar's edges are
  // one button height apart, as InitWindowRec places them.
  SaveUnderThumb(b, b.X1 + bw, b.Y2 - bh, b.X1 + 2 * bw - 1, b.Y2 - 1);
  const std::uint8_t* c = b.Colors;
  DrawButton(b.X1, Coord(b.Y2 - bh), c[0], c[1], c[8], c[9], Glyph::Left);
  DrawButton(Coord(b.X1 + bw), Coord(b.Y2 - bh), c[4], c[5], c[8], c[9], Glyph::Thumb);
  DrawButton(Coord(b.X2 - 2 * bw), Coord(b.Y2 - bh), c[2], c[3], c[8], c[9], Glyph::Right);
  platform::SetColor(c[7]);
  platform::Line(b.X1, b.Y2 - bh - 1, b.X2, b.Y2 - bh - 1);
  // Takes the bar's strip off the bottom of the current viewport.
  gfx::ShiftView(0, 0, 0, Coord(-(bh + 1)));
}

void SetRightScroll(ScrollBar& b) {
  if (!b.Valid || !b.Placed) return;
  input::MouseHidden hidden;
  b.Drawn = 1;
  const int bw = ButtonWidth, bh = ButtonHeight;
  platform::SetFillPattern(kTroughPattern, b.Colors[6]);
  gfx::FillBox(Coord(b.X2 - bw + 1), b.Y1, b.X2, b.Y2);
  const std::uint8_t* c = b.Colors;
  DrawButton(Coord(b.X2 - bw + 1), b.Y1, c[0], c[1], c[8], c[9], Glyph::Up);
  // Again bare trough, saved at the place that VertThumbY gives for Pos = Min.
  SaveUnderThumb(b, b.X2 - bw + 1, b.Y1 + bh, b.X2, b.Y1 + 2 * bh - 1);
  DrawButton(Coord(b.X2 - bw + 1), Coord(b.Y1 + bh), c[4], c[5], c[8], c[9], Glyph::Thumb);
  DrawButton(Coord(b.X2 - bw + 1), Coord(b.Y2 - bh + 1), c[2], c[3], c[8], c[9], Glyph::Down);
  platform::SetColor(c[7]);
  platform::Line(b.X2 - bw - 1, b.Y1, b.X2 - bw - 1, b.Y2);
  platform::Line(b.X2 - bw, b.Y1, b.X2 - bw, b.Y2);
}

namespace {

// Draws either kind of bar. The viewport is set to the window's rectangle first, since the bar's
// edges count from the window's corner.
template <void (*Draw)(ScrollBar&)>
void DrawWindowBar(WindowRec& rec, ScrollBar* bar) {
  if (bar == nullptr) return;
  const gfx::ScreenStatePushed whole_screen;
  gfx::SetViewClip(rec.X1, rec.Y1, rec.X2, rec.Y2);
  Draw(*bar);
}

}  // namespace

void SetHorScroll(WindowRec& rec) {
  DrawWindowBar<SetDownScroll>(rec, rec.HorBar);
}

void SetVertScroll(WindowRec& rec) {
  DrawWindowBar<SetRightScroll>(rec, rec.VertBar);
}

std::int16_t HorThumbX(const ScrollBar& b) {
  // The four button widths are the left arrow, the thumb, the right arrow and the corner under the
  // vertical bar. With X1 = 5, X2 = 325 and width 16 the track is 256; at Pos = Max the thumb
  // starts at 277 and ends at 292, just before the right arrow at 293.
  const std::int32_t track = (b.X2 - b.X1) - 4 * ButtonWidth;
  // A range of one value would divide by zero; with 1 instead, the thumb stays at the start.
  const std::int32_t range = b.Max - b.Min == 0 ? 1 : b.Max - b.Min;
  return Coord(b.X1 + ButtonWidth + track * (b.Pos - b.Min) / range);
}

std::int16_t VertThumbY(const ScrollBar& b) {
  // Three heights here: up arrow, thumb and down arrow. With Y1 = 13, Y2 = 187 and height 9 the
  // track is 148.
  const int track = (b.Y2 - b.Y1 + 1) - 3 * ButtonHeight;
  const int range = b.Max - b.Min == 0 ? 1 : b.Max - b.Min;
  const int along = b.Pos - b.Min;
  if (track >= 0 && along >= 0 && range > 0) {
    // Whole numbers of the bar's size: their quotient is never near enough a half for the real's
    // rounding to come out otherwise, so this is the rounding below without the real arithmetic.
    const std::int64_t n = static_cast<std::int64_t>(track) * along;
    // Rounds to the nearest pixel, a half going up. Track 148, along 35 and range 69 give 5180 /
    // 69 = 75 with 5 left over; 10 is less than 69, so the offset stays 75.
    const std::int64_t offset = n / range + (2 * (n % range) >= range ? 1 : 0);
    return Coord(b.Y1 + ButtonHeight + offset);
  }
  const Real offset = Real(track) * Real(along) / Real(range);
  return Coord(b.Y1 + ButtonHeight + Round(offset));
}

namespace {

// Lifts the thumb off its place, puts back what was under it, and sets it down at the place of
// the new position.
void MoveThumb(ScrollBar& b, std::int16_t new_pos, bool horizontal) {
  const int bw = ButtonWidth, bh = ButtonHeight;
  // Reads b.Pos through the thumb functions, so the same call gives the old place before Pos
  // changes and the new place after it.
  auto place = [&](int& x1, int& y1, int& x2, int& y2) {
    if (horizontal) {
      x1 = HorThumbX(b);
      y1 = b.Y1;
      x2 = x1 + bw - 1;
    } else {
      x1 = b.X1 + 1;
      y1 = VertThumbY(b);
      x2 = b.X2;
    }
    y2 = y1 + bh - 1;
  };
  int x1, y1, x2, y2;
  place(x1, y1, x2, y2);
  const int from_x1 = x1, from_y1 = y1, from_x2 = x2, from_y2 = y2;
  b.Pos = new_pos;
  place(x1, y1, x2, y2);
  // A move within one pixel of the track leaves the thumb and what is under it as they are.
  if (x1 == from_x1 && y1 == from_y1) return;
  // The order matters where the old and new places overlap. The thumb is copied before the trough
  // wipes it, and the new background is saved after the old one is back, or it would contain part
  // of the thumb.
  const std::vector<std::uint8_t> thumb = GrabImage(from_x1, from_y1, from_x2, from_y2);
  PutBackUnderThumb(b, from_x1, from_y1);
  SaveUnderThumb(b, x1, y1, x2, y2);
  if (!thumb.empty()) platform::PutImage(x1, y1, thumb.data(), platform::CopyPut);
}

}  // namespace

void ReWriteHorScroll_(ScrollBar& b, std::int16_t delta) {
  if (!b.Valid || !b.Placed || !b.Drawn) return;
  if (delta == 0 || b.Step == 0) return;
  input::MouseHidden hidden;
  // Past the end, delta is cut to the whole steps that still fit. With Pos 95, Max 100, Step 3 and
  // delta 5, 110 is too far, delta becomes 5 / 3 = 1 and the thumb goes to 98. From 98 no whole
  // step is left and nothing moves.
  if (Coord(b.Pos + delta * b.Step) > b.Max) {
    if (b.Pos >= b.Max) return;
    delta = Coord((b.Max - b.Pos) / b.Step);
  }
  // The division drops the fraction towards zero, so the cut delta does not pass Min: Pos 5, Min 1
  // and Step 3 give -4 / 3 = -1 and position 2.
  if (Coord(b.Pos + delta * b.Step) < b.Min) {
    if (b.Min >= b.Pos) return;
    delta = Coord((b.Min - b.Pos) / b.Step);
  }
  if (delta == 0) return;
  MoveThumb(b, Coord(b.Pos + delta * b.Step), true);
}

void ReWriteVertScroll(ScrollBar& b, std::int16_t delta) {
  if (!b.Valid || !b.Placed || !b.Drawn) return;
  if (delta == 0 || b.Step == 0) return;
  input::MouseHidden hidden;
  // The sign is the reverse of the horizontal bar's: a positive delta leads towards Min. With Pos
  // 68, Max 70, Step 1 and delta -5, 73 is too far, delta becomes -2 and Pos 70.
  if (Coord(b.Pos - delta * b.Step) > b.Max) {
    if (b.Pos >= b.Max) return;
    delta = Coord((b.Pos - b.Max) / b.Step);
  }
  if (Coord(b.Pos - delta * b.Step) < b.Min) {
    if (b.Min >= b.Pos) return;
    delta = Coord((b.Pos - b.Min) / b.Step);
  }
  if (delta == 0) return;
  MoveThumb(b, Coord(b.Pos - delta * b.Step), false);
}

void SetVertPos(std::int16_t value, WindowRec& rec) {
  if (rec.VertBar == nullptr) return;
  const gfx::ScreenStatePushed whole_screen;
  gfx::SetViewClip(rec.X1, rec.Y1, rec.X2, rec.Y2);
  // The difference is old minus new because ReWriteVertScroll subtracts it; SetHorPos takes it the
  // other way round.
  ReWriteVertScroll(*rec.VertBar, Coord(rec.VertBar->Pos - value));
}

void SetHorPos(std::int16_t value, WindowRec& rec) {
  if (rec.HorBar == nullptr) return;
  const gfx::ScreenStatePushed whole_screen;
  gfx::SetViewClip(rec.X1, rec.Y1, rec.X2, rec.Y2);
  ReWriteHorScroll_(*rec.HorBar, Coord(value - rec.HorBar->Pos));
}

void SetVertRange(std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t pos, WindowRec& rec) {
  if (rec.VertBar == nullptr) return;
  // MoveThumb works out where the thumb stands from Pos, Min and Max, so it is sent back towards
  // the start while the old range still holds. The place for Pos = Min is the same under any
  // range, so the numbers can then change without drawing.
  SetVertPos(rec.VertBar->Min, rec);
  SetScrollRange(min, max, step, min, *rec.VertBar);
  SetVertPos(pos, rec);
}

void SetHorRange(std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t pos, WindowRec& rec) {
  if (rec.HorBar == nullptr) return;
  // Same order as in SetVertRange, for the same reason.
  SetHorPos(rec.HorBar->Min, rec);
  SetScrollRange(min, max, step, min, *rec.HorBar);
  SetHorPos(pos, rec);
}

// --- Hit test, moving, size -----------------------------------------------------------------

namespace {

bool In(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

// Region of a vertical bar: 2 up arrow, 12 above the middle, 11 below it, 1 down arrow; 0 miss.
int VertRegion(const WindowRec& rec, const ScrollBar& b, int x, int y) {
  const int top = rec.Y1 + b.Y1, bottom = rec.Y1 + b.Y2, mid = rec.Y1 + (b.Y2 - b.Y1) / 2;
  const int bh = ButtonHeight;
  if (!In(x, rec.X1 + b.X1, rec.X1 + b.X2) || !In(y, top, bottom)) return 0;
  if (y < top + bh) return 2;
  if (y < mid) return 12;
  if (y < bottom - bh) return 11;
  return 1;
}

// Region of a horizontal bar: 2 left arrow, 12 left of the middle, 11 right of it, 1 right
// arrow; the part under the vertical bar counts as its half's arrow, 2.
int HorRegion(const WindowRec& rec, const ScrollBar& b, int x, int y) {
  const int left = rec.X1 + b.X1, right = rec.X1 + b.X2, mid = rec.X1 + (b.X2 - b.X1) / 2;
  const int bw = ButtonWidth;
  if (!In(y, rec.Y1 + b.Y1, rec.Y1 + b.Y2) || !In(x, left, right)) return 0;
  if (x < left + bw) return 2;
  if (x < mid) return 12;
  if (x < right - 2 * bw) return 11;
  if (x <= right - bw) return 1;
  return 2;
}

// An arrow moves one step and the trough ten, negative towards the start: with step 3, region 12
// gives -30.
std::int16_t Amount(int region, std::int16_t step) {
  switch (region) {
    case 1:
      return step;
    case 2:
      return Coord(-step);
    case 11:
      return Coord(10 * step);
    case 12:
      return Coord(-10 * step);
    default:
      return 0;
  }
}

}  // namespace

// Carries out moving, maximising and restoring itself, but for the scroll bars it just reports the
// distance in dx or dy and leaves the thumb alone. The mouse position is compared in screen
// coordinates.
HitResult WindowHit(WindowRec& rec, const input::MouseState& event) {
  HitResult r;
  if (rec.Flags & WF_NOCLICK) return r;
  const int x = event.x, y = event.y;
  const int fw = FrameWidth, fh = FrameHeight, bw = ButtonWidth, bh = ButtonHeight;
  if (event.left && rec.HasTitle) {
    const bool title_rows = In(y, rec.Y1 + fh, rec.Y1 + fh + bh);
    const bool close_box = In(x, rec.X1 + fw, rec.X1 + fw + bw) && title_rows;
    if (rec.HasCloseButton && close_box) {
      r.code = kHitClose;
      return r;
    }
    // Tested before the drag below, because the size buttons lie within the same title rows.
    if (rec.HasSizeButtons && title_rows) {
      if (In(x, rec.X2 - fw - bw, rec.X2 - fw)) {
        // A click on Maximise when the window is already maximised ends here without a code, so it
        // does not start a drag. Restore does the same on a window that is not maximised.
        if (rec.Maximised == 0 && rec.MaximisedHigh == 0) {
          MaximiseWindow(rec);
          r.code = kHitMaximised;
        }
        return r;
      }
      // The column shared with the Maximise range has already gone to that button above.
      if (In(x, rec.X2 - fw - 2 * bw, rec.X2 - fw - bw)) {
        if (rec.Maximised != 0 || rec.MaximisedHigh != 0) {
          RestoreWindow(rec);
          r.code = kHitRestored;
        }
        return r;
      }
    }
    if (close_box) {
      r.code = kHitClose;
      return r;
    }
    if (In(x, rec.X1 + fw, rec.X2 - fw) && title_rows) {
      Dragging(rec, event);
      r.code = kHitMoved;
      return r;
    }
  }
  if (event.left && rec.VertBar != nullptr) {
    const int v = VertRegion(rec, *rec.VertBar, x, y);
    if (v != 0) {
      r.code = kHitScroll;
      r.dy = Amount(v, rec.VertBar->Step);
      return r;
    }
    if (rec.HorBar != nullptr) {
      const int h = HorRegion(rec, *rec.HorBar, x, y);
      if (h != 0) {
        r.code = kHitScroll;
        r.dx = Amount(h, rec.HorBar->Step);
      }
    }
  }
  return r;
}

void MoveWindow(std::int16_t x, std::int16_t y, WindowRec& rec) {
  const gfx::Area& wa = gfx::WorkArea;
  x = std::max(x, wa.x1);
  y = std::max(y, wa.y1);
  ScreenState& s = rec.Screen;
  // Relies on the order of WindowState: Closed and Hidden windows are below Inactive and stay
  // where they are.
  if (s.State < WindowState::Inactive) return;
  int dx = x - s.WindowView.x1, dy = y - s.WindowView.y1;
  // The distance is shortened and the size kept. For a window at 100..400 and a work area ending
  // at 639, asking for x = 400 gives dx = 300, cut to 239, and the window lands at 339..639.
  if (s.WindowView.x2 + dx > wa.x2) dx = wa.x2 - s.WindowView.x2;
  if (s.WindowView.y2 + dy > wa.y2) dy = wa.y2 - s.WindowView.y2;
  const WindowState former = s.State;
  // Must come before Resize: the background is put back through WindowView, which still has to
  // name the old place.
  SetState(WindowState::Hidden, s);
  const Rect& v = s.WindowView;
  const Rect to{Coord(v.x1 + dx), Coord(v.y1 + dy), Coord(v.x2 + dx), Coord(v.y2 + dy)};
  Resize(rec, to);
  // Showing from Hidden saves the background at the new place. It ends Active, even if the window
  // was Inactive before.
  SetState(former, s);
}

void MaximiseWindow(WindowRec& rec) {
  ScreenState& s = rec.Screen;
  if (s.State < WindowState::Inactive) return;
  // Has to be read before Resize changes the edges. Calling this on a window already maximised
  // would store the large rectangle; WindowHit checks the flags first.
  rec.RestoreRect = WindowRect(rec);
  const WindowState former = s.State;
  SetState(WindowState::Hidden, s);
  const gfx::Area& wa = gfx::WorkArea;
  Resize(rec, Rect{wa.x1, wa.y1, wa.x2, wa.y2});
  SetState(former, s);
  // WindowHit reads this to decide which of the two size buttons responds.
  rec.Maximised = 1;
}

void RestoreWindow(WindowRec& rec) {
  ScreenState& s = rec.Screen;
  if (s.State < WindowState::Inactive) return;
  const WindowState former = s.State;
  SetState(WindowState::Hidden, s);
  // RestoreRect itself is not changed by Resize, so it can be passed straight from the record.
  Resize(rec, rec.RestoreRect);
  SetState(former, s);
  rec.Maximised = 0;
}

}  // namespace windows
