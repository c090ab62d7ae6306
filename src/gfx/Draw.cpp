/*
 * Wraps the graphics platform and keeps the viewport, write mode and pages in variables that
 * clipping and state saving read. A fill passes through ClipLimits, which uses ViewRect to bring
 * ClipArea into viewport coordinates, and then goes to the platform's bar. A viewport set directly
 * on the platform leaves ViewRect stale until ViewWidth or ViewHeight refreshes it. Drawing state
 * is captured into a heap record and applied again when dropped, either with one record per owner,
 * which nests, or through the single ScreenStateSlot. Inversion and the desktop tile copy screen
 * areas through temporary heap images.
 */
#include "gfx/Draw.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx/Colors.h"
#include "gfx/Fonts.h"
#include "input/KeyMouse.h"
#include "platform/console/Console.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"

namespace gfx {

ViewRectType ViewRect;
std::int16_t DrawMode = 0;
std::int16_t WorkPage = 0;
// One slot, not a stack: a second PushScreenState before the pop overwrites the saved state.
// Nested saves need GraphStateSaved.
GraphState* ScreenStateSlot = nullptr;

namespace {

std::int16_t ShownPageNo = 0;

// Screens of more than 350 lines have one display page only.
std::int16_t UsablePage(std::int16_t page) {
  // A 480-line screen has a GetMaxY of 479 and gets page 0; a 350-line one has 349 and keeps the
  // page asked for.
  return platform::GetMaxY() > 350 ? std::int16_t{0} : page;
}

struct Clipped {
  std::int32_t left, top, right, bottom;
};

// The ClipArea limits of a rectangle, in viewport coordinates.
Clipped ClipLimits(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  Clipped c;
  c.left = x1 < 0 ? 0 : std::max<std::int32_t>(x1, ClipArea.x1 - ViewRect.x1);
  c.top = y1 < 0 ? 0 : std::max<std::int32_t>(y1, ClipArea.y1 - ViewRect.y1);
  // ClipArea is in screen pixels, so the viewport's origin is subtracted. With ClipArea.x2 at 639
  // and ViewRect.x1 at 100, a right edge of 600 becomes 539.
  c.right = std::max<std::int32_t>(0, std::min<std::int32_t>(x2, ClipArea.x2 - ViewRect.x1));
  c.bottom = std::max<std::int32_t>(0, std::min<std::int32_t>(y2, ClipArea.y2 - ViewRect.y1));
  return c;
}

// An image of a screen rectangle in the emulated heap, released with its owner.
struct ImageBuffer {
  // Stays 0 unless the allocation succeeded, so size and data describe the same block when the
  // destructor hands both to FreeMem.
  std::uint16_t size = 0;
  void* data = nullptr;
  ImageBuffer(int x1, int y1, int x2, int y2) {
    const std::uint16_t n = platform::ImageSize(x1, y1, x2, y2);
    // 0xFFFF: the area does not fit one image.
    if (n == 0 || n == 0xFFFF) return;
    data = platform::GetMem(n);
    if (data != nullptr) size = n;
  }
  ~ImageBuffer() { platform::FreeMem(data, size); }
  // A copy would release the same block twice.
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;
};

}  // namespace

// --- Viewport and pages ---------------------------------------------------------------------

void SetView(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, bool clip) {
  platform::SetViewPort(x1, y1, x2, y2, clip);
  // ViewRect lists both x values before the y values, unlike the parameters and Rect.
  ViewRect = {x1, x2, y1, y2};
}

void SetViewClip(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  SetView(x1, y1, x2, y2, true);
}

void GetView(Rect& rect) {
  rect = {ViewRect.x1, ViewRect.y1, ViewRect.x2, ViewRect.y2};
}

void RestoreView(const Rect& rect) {
  // Rect has no room for the clip flag, so a viewport restored this way is clipped even if it was
  // not before.
  SetView(rect.x1, rect.y1, rect.x2, rect.y2, true);
}

void ShiftView(std::int16_t dx1, std::int16_t dy1, std::int16_t dx2, std::int16_t dy2) {
  // Each edge moves by its own amount: 1, 1, -1, -1 shrinks the viewport by one pixel on every
  // side.
  SetView(static_cast<std::int16_t>(ViewRect.x1 + dx1), static_cast<std::int16_t>(ViewRect.y1 + dy1),
          static_cast<std::int16_t>(ViewRect.x2 + dx2), static_cast<std::int16_t>(ViewRect.y2 + dy2), true);
}

namespace {
void RefreshViewRect() {
  platform::ViewPortType v;
  platform::GetViewSettings(v);
  ViewRect = {static_cast<std::int16_t>(v.x1), static_cast<std::int16_t>(v.x2),
              static_cast<std::int16_t>(v.y1), static_cast<std::int16_t>(v.y2)};
}
}  // namespace

std::int16_t ViewWidth() {
  RefreshViewRect();
  // This is the highest x inside the viewport, not the pixel count: a viewport from 0 to 639 gives
  // 639.
  return static_cast<std::int16_t>(ViewRect.x2 - ViewRect.x1);
}

std::int16_t ViewHeight() {
  RefreshViewRect();
  return static_cast<std::int16_t>(ViewRect.y2 - ViewRect.y1);
}

void SetDrawMode(std::int16_t mode) {
  platform::SetWriteMode(mode);
  // CaptureGraphState saves the mode from this variable, so a mode set directly on the platform
  // would be missing from the saved state.
  DrawMode = mode;
}

void ClearView() {
  input::MouseHidden hidden;
  // The solid fill in ClearColor stays selected afterwards; callers that need their old fill style
  // must save it first.
  platform::SetFillStyle(platform::SolidFill, ClearColor);
  // The full screen size is at least as large as the viewport, and the viewport's own clipping
  // cuts off the rest.
  FillBox(0, 0, static_cast<std::int16_t>(platform::GetMaxX()),
          static_cast<std::int16_t>(platform::GetMaxY()));
}

void SetWorkPage(std::int16_t page) {
  input::MouseHidden hidden;
  page = UsablePage(page);
  platform::SetActivePage(page);
  WorkPage = page;
}

void SetShownPage(std::int16_t page) {
  input::MouseHidden hidden;
  page = UsablePage(page);
  platform::SetVisualPage(page);
  // The mouse driver must draw its pointer on the page that is visible, so it is told the page
  // after UsablePage has adjusted it.
  input::MouseSetPage(page);
  ShownPageNo = page;
}

std::int16_t ShownPage() {
  return ShownPageNo;
}

// --- Drawing --------------------------------------------------------------------------------

void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  platform::Line(x1, y1, x2, y2);
}

void FillBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  const Clipped c = ClipLimits(x1, y1, x2, y2);
  const std::int32_t left = std::max<std::int32_t>(x1, c.left);
  const std::int32_t top = std::max<std::int32_t>(y1, c.top);
  // The limit from ClipLimits never falls below 0, so the box's own edge is compared again. A box
  // ending at x = -5 gets right = -5, which is less than left, and nothing is drawn.
  const std::int32_t right = std::min<std::int32_t>(x2, c.right);
  const std::int32_t bottom = std::min<std::int32_t>(y2, c.bottom);
  if (right < left || bottom < top) return;
  platform::Bar(left, top, right, bottom);
}

void InvertBox(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
  const Clipped c = ClipLimits(x, y, std::int32_t{x} + width - 1, std::int32_t{y} + height - 1);
  const std::int32_t cx = c.left > x ? c.left : std::max<std::int32_t>(x, 0);
  const std::int32_t cy = c.top > y ? c.top : std::max<std::int32_t>(y, 0);
  const std::int32_t w = std::max<std::int32_t>(width, 0);
  const std::int32_t h = std::max<std::int32_t>(height, 0);
  // An empty rectangle has no image.
  if (w == 0 || h == 0) return;
  ImageBuffer image(cx, cy, cx + w - 1, cy + h - 1);
  // An area too large for one image, or a failed allocation, leaves the screen as it was.
  if (image.data == nullptr) return;
  platform::GetImage(cx, cy, cx + w - 1, cy + h - 1, image.data);
  // NotPut writes the complement of the copied pixels: in 16 colours 14 turns into 1, and a second
  // call on the same rectangle brings 14 back.
  platform::PutImage(cx, cy, image.data, platform::NotPut);
}

void FillViewPattern(const std::uint8_t pattern[8], std::int16_t colour) {
  // The pattern and colour remain the current fill after the call.
  platform::SetFillPattern(pattern, colour);
  platform::Bar(0, 0, ViewWidth() - 1, ViewHeight() - 1);
}

namespace {

// The desktop tile's grid: a cell is 4 pixels across and 2 down.
constexpr int kCellW = 4, kCellH = 2;
// 8 cells of 4 pixels make 32 across, and 14 cells of 2 make 28 down.
constexpr int kTileW = 8 * kCellW, kTileH = 14 * kCellH;

void GridLine(int a1, int b1, int a2, int b2) {
  platform::Line(a1 * kCellW, b1 * kCellH, a2 * kCellW, b2 * kCellH);
}

// Up one cell, right one cell, while short of both limits.
void Staircase(int a, int b, int limit_a, int limit_b) {
  // From (0, 2) with limits 2 and 0 the steps go through (0, 1), (1, 1) and (1, 0) to (2, 0),
  // where both limits are met.
  while (a < limit_a && b > limit_b) {
    GridLine(a, b, a, b - 1);
    --b;
    GridLine(a, b, a + 1, b);
    ++a;
  }
}

void FramedSquare(int a, int b) {
  {
    // The inner block ends before the frames are drawn, so that the caller's viewport and colour
    // are back in force. ClearView would otherwise leave its fill and the small viewport behind.
    const GraphStateSaved saved;
    // SetView takes screen coordinates, so the tile's cell positions are added to the current
    // viewport's origin.
    SetView(static_cast<std::int16_t>(ViewRect.x1 + a * kCellW),
            static_cast<std::int16_t>(ViewRect.y1 + b * kCellH),
            static_cast<std::int16_t>(ViewRect.x1 + (a + 4) * kCellW),
            static_cast<std::int16_t>(ViewRect.y1 + (b + 4) * kCellH), true);
    ClearView();
  }
  platform::Rectangle(a * kCellW, b * kCellH, (a + 4) * kCellW, (b + 4) * kCellH);
  platform::Rectangle((a + 1) * kCellW, (b + 1) * kCellH, (a + 3) * kCellW, (b + 3) * kCellH);
}

}  // namespace

void PaintDesktopPattern(std::int16_t colour) {
  platform::SetColor(colour);
  // The three loops make stairs that continue across tile borders. One starting at cell (0, 10)
  // leaves at (8, 2), where the next tile's stair from (0, 2) takes over; those leaving the top at
  // 2, 4 and 6 meet the ones starting at the bottom.
  for (int i = 1; i <= 4; ++i)
    Staircase(0, 2 * i, 2 * i, 0);
  for (int i = 5; i <= 7; ++i)
    Staircase(0, 2 * i, 8, 2 * (i - 4));
  for (int i = 1; i <= 3; ++i)
    Staircase(2 * i, 14, 8, 2 * (i + 3));
  // The squares come after the stairs because each clears its area before drawing its frames.
  FramedSquare(1, 2);
  FramedSquare(3, 9);

  // Both corners are included, so the image is 33 by 29 pixels. Copies are placed 32 and 28 apart,
  // and each overlaps its neighbour by one shared line.
  ImageBuffer tile(0, 0, kTileW, kTileH);
  if (tile.data == nullptr) return;
  platform::GetImage(0, 0, kTileW, kTileH, tile.data);
  const int rows = platform::GetMaxY() / 2 / 14;
  const int cols = platform::GetMaxX() / 4 / 8;
  for (int j = 0; j <= rows; ++j)
    for (int k = 0; k <= cols; ++k)
      platform::PutImage(kTileW * k, kTileH * j, tile.data, platform::CopyPut);
}

// --- Drawing state --------------------------------------------------------------------------

void CaptureGraphState(GraphState* s) {
  if (s == nullptr) return;
  platform::ViewPortType v;
  // The viewport is read from the platform and not from ViewRect, so one set without SetView is
  // also saved correctly.
  platform::GetViewSettings(v);
  s->view_x1 = static_cast<std::int16_t>(v.x1);
  s->view_y1 = static_cast<std::int16_t>(v.y1);
  s->view_x2 = static_cast<std::int16_t>(v.x2);
  s->view_y2 = static_cast<std::int16_t>(v.y2);
  s->view_clip = v.clip ? 1 : 0;
  platform::FillSettingsType fill;
  platform::GetFillSettings(fill);
  s->fill_pattern = static_cast<std::int16_t>(fill.pattern);
  s->fill_color = static_cast<std::int16_t>(fill.color);
  platform::LineSettingsType line;
  platform::GetLineSettings(line);
  s->line_style = static_cast<std::int16_t>(line.line_style);
  s->line_pattern = static_cast<std::int16_t>(line.pattern);
  s->line_thickness = static_cast<std::int16_t>(line.thickness);
  platform::TextSettingsType text;
  platform::GetTextSettings(text);
  s->text_font = static_cast<std::int16_t>(text.font);
  s->text_direction = static_cast<std::int16_t>(text.direction);
  s->text_char_size = static_cast<std::int16_t>(text.char_size);
  s->text_horiz = static_cast<std::int16_t>(text.horiz);
  s->text_vert = static_cast<std::int16_t>(text.vert);
  s->pen_x = static_cast<std::int16_t>(platform::GetX());
  s->pen_y = static_cast<std::int16_t>(platform::GetY());
  s->color = static_cast<std::uint8_t>(platform::GetColor());
  s->hot_color = HotColor;
  s->accent_color = AccentColor;
  s->clear_color = ClearColor;
  s->draw_mode = DrawMode;
  s->viewer_font = ViewerFont;
  s->viewer_font_size = ViewerFontSize;
  s->help_font = HelpFont;
  s->help_font_size = HelpFontSize;
  s->editor_font = EditorFont;
  s->editor_font_size = EditorFontSize;
  // GraphState is packed and its text_style may be misaligned, so the style is fetched into a
  // local and then copied.
  FontEntry style;
  CaptureTextStyle(style);
  s->text_style = style;
}

void NewGraphState(GraphState*& state) {
  // Any record the pointer held before is not released; pass an empty pointer or drop the old
  // state first.
  state = platform::NewRec<GraphState>();
  CaptureGraphState(state);
}

void ApplyGraphState(const GraphState* s) {
  if (s == nullptr) return;
  platform::MoveTo(s->pen_x, s->pen_y);
  platform::SetColor(s->color);
  HotColor = s->hot_color;
  AccentColor = s->accent_color;
  ClearColor = s->clear_color;
  SetDrawMode(s->draw_mode);
  platform::SetLineStyle(s->line_style, static_cast<std::uint16_t>(s->line_pattern), s->line_thickness);
  // The font is selected before ApplyTextStyle runs at the end, so the captured style has the last
  // word. The record's font roles, such as viewer_font, are not written back to their variables.
  SelectFont(static_cast<std::uint16_t>(s->text_font), static_cast<std::uint16_t>(s->text_direction),
             static_cast<std::uint16_t>(s->text_char_size));
  SetView(s->view_x1, s->view_y1, s->view_x2, s->view_y2, s->view_clip != 0);
  // Setting the viewport moves the pen to its corner; the saved pen goes back on top.
  platform::MoveTo(s->pen_x, s->pen_y);
  if (s->fill_pattern == platform::UserFill) {
    // The user pattern itself is not part of the record: keep the one the platform holds.
    std::uint8_t pattern[8];
    platform::GetFillPattern(pattern);
    platform::SetFillPattern(pattern, s->fill_color);
  } else {
    platform::SetFillStyle(s->fill_pattern, s->fill_color);
  }
  const FontEntry style = s->text_style;
  ApplyTextStyle(style);
}

void DropGraphState(GraphState*& state) {
  if (state == nullptr) return;
  // The state has to be applied while the record still exists; a null pointer means nothing was
  // saved and nothing changes.
  ApplyGraphState(state);
  platform::DisposeRec(state);
}

void PushScreenState() {
  if (ScreenStateSlot == nullptr) ScreenStateSlot = platform::NewRec<GraphState>();
  // Captured before SetView below, or the full-screen viewport would be saved in place of the
  // caller's.
  CaptureGraphState(ScreenStateSlot);
  SetView(0, 0, static_cast<std::int16_t>(platform::GetMaxX()),
          static_cast<std::int16_t>(platform::GetMaxY()), true);
}

void PopScreenState() {
  if (ScreenStateSlot != nullptr) DropGraphState(ScreenStateSlot);
}

void ReapplyScreenState() {
  // The record is kept, so this can be repeated and PopScreenState still works afterwards.
  if (ScreenStateSlot != nullptr) ApplyGraphState(ScreenStateSlot);
}

void SaveTextCursor(TextCursor& rec) {
  rec.wind_min = platform::WindMin();
  rec.wind_max = platform::WindMax();
  rec.column = static_cast<std::uint8_t>(platform::WhereX());
  rec.row = static_cast<std::uint8_t>(platform::WhereY());
  rec.attr = platform::TextAttr();
}

void RestoreTextCursor(const TextCursor& rec) {
  // The saved corners are 0-based with the row in the high byte, while Window counts from 1: a
  // wind_max of 0x184F gives column 80 and row 25.
  platform::Window((rec.wind_min & 0xFF) + 1, (rec.wind_min >> 8) + 1, (rec.wind_max & 0xFF) + 1,
                   (rec.wind_max >> 8) + 1);
  // Must follow Window, which sends the cursor to the window's corner, and the saved position is
  // relative to that window.
  platform::GotoXY(rec.column, rec.row);
  platform::TextAttr() = rec.attr;
}

}  // namespace gfx
