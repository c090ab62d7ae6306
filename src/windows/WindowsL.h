#pragma once
// Window drawing: the frame, the title bar with its centred title, the close and size
// buttons, the two scroll bars with arrows and a movable thumb, and the status line; opening
// a window (its client area cut out of the frame), the hit test of a click, moving a window by
// its title bar with a rubber band, maximising and restoring.
//
// All geometry is in pixels and follows four global sizes that depend on the screen height.
#include <cstdint>

#include "input/KeyMouse.h"
#include "windows/WinsMan.h"

namespace windows {

// Thickness of the frame's left and right sides.
extern std::int16_t FrameWidth;
// Thickness of its top and bottom: 2, set to 3 by Open above 199 lines.
extern std::int16_t FrameHeight;
// Width of every button and of the vertical bar.
extern std::int16_t ButtonWidth;
// Height of every button, of the title bar and of the horizontal bar: 9 on 200 lines, 14 on
// 350, 18 otherwise (10 before the first window).
extern std::int16_t ButtonHeight;

// Sets ButtonHeight for the screen.
void SetButtonHeight();

extern const std::uint8_t kStandardWindowColors[kWindowColors];
extern const std::uint8_t kMonoWindowColors[kWindowColors];
// Scroll bar colours: first arrow glyph and face, second arrow glyph and face, thumb glyph and
// face, trough pattern, edge line, light edge, dark edge.
inline constexpr int kBarColors = 10;
extern const std::uint8_t kStandardBarColors[kBarColors];
extern const std::uint8_t kMonoBarColors[kBarColors];

extern const std::uint8_t kSolidPattern[8];
extern const std::uint8_t kTroughPattern[8];

// Button glyphs: six rows of ten pixels, bit 9 the leftmost.
enum class Glyph : std::uint8_t { Close, Restore, Maximise, Up, Down, Left, Right, Thumb };
extern const std::uint16_t kGlyphs[8][6];

struct ScrollBar {
  void* Image;  // the picture under the thumb, nil when none
  std::uint16_t ImageSize;
  std::int16_t X1, Y1, X2, Y2;  // relative to the window's top-left corner
  std::int16_t Min, Max, Step, Pos;
  std::uint8_t Placed, Valid, Drawn;
  std::uint8_t Colors[kBarColors];
};

struct RubberBand {
  Rect Wanted;
  Rect DrawnRect;
  bool Shown = false;
};

// One raised button ButtonWidth x ButtonHeight at x, y of the current viewport.
void DrawButton(std::int16_t x, std::int16_t y, std::uint8_t glyph_color, std::uint8_t face_color,
                std::uint8_t light_color, std::uint8_t dark_color, Glyph glyph);
// Leaves the viewport at the inside of the frame.
void DrawFrame(WindowRec& rec);
void DrawTitle(WindowRec& rec);
void DrawStatusLine(WindowRec& rec);
// Frame, title, bars, status line, buttons.
void Redraw(WindowRec& rec);
// Shows the window, draws it and makes its client area the drawing target.
void Open(WindowRec& rec);

// The record initialisation of window creation (mouse hidden): clamp into WorkArea, colours,
// style flags, scroll bars.
void InitWindowRec(WindowRec& rec, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   const ShortString& title, const ShortString& status_text, bool save_back,
                   bool own_image_saved, std::uint32_t flags);

// --- Scroll bars ----------------------------------------------------------------------------

ScrollBar* NewScrollBar(std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t pos);
void SetScrollRange(std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t pos, ScrollBar& bar);
// x1 = -1 (y1 = -1) moves X1 and X2 (Y1 and Y2) by x2 (y2) instead.
void PlaceScrollBar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, ScrollBar& bar);
void FreeScrollBar(ScrollBar*& bar);
void SetHorScroll(WindowRec& rec);
void SetVertScroll(WindowRec& rec);
void SetDownScroll(ScrollBar& bar);
void SetRightScroll(ScrollBar& bar);
// Where the thumb lies (relative to the window), for Pos.
std::int16_t HorThumbX(const ScrollBar& bar);
std::int16_t VertThumbY(const ScrollBar& bar);
void ReWriteHorScroll_(ScrollBar& bar, std::int16_t delta);
void ReWriteVertScroll(ScrollBar& bar, std::int16_t delta);
void SetVertPos(std::int16_t value, WindowRec& rec);
void SetHorPos(std::int16_t value, WindowRec& rec);
void SetVertRange(std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t pos, WindowRec& rec);
void SetHorRange(std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t pos, WindowRec& rec);

// --- Hit test, moving, size -----------------------------------------------------------------

HitResult WindowHit(WindowRec& rec, const input::MouseState& event);
void MoveWindow(std::int16_t x, std::int16_t y, WindowRec& rec);
void MaximiseWindow(WindowRec& rec);
void RestoreWindow(WindowRec& rec);

}  // namespace windows
