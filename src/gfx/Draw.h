#pragma once
// Drawing helpers over the graphics platform: a remembered viewport, pages that also tell the
// mouse driver, fills clipped to ClipArea, inverted rectangles, pattern fills and the desktop
// tile, the saved drawing state and the console's text cursor.
//
// Coordinates are viewport-relative pixels unless said otherwise.
#include <cstdint>

#include "gfx/SetGraph.h"
#include "platform/types/Types.h"

namespace gfx {

// The viewport last set through SetView, in screen coordinates (x1, x2, y1, y2, in this order).
struct ViewRectType {
  std::int16_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};
extern ViewRectType ViewRect;
// The platform write mode last set: 0 copy, 1 xor.
extern std::int16_t DrawMode;
extern std::int16_t WorkPage;

// --- Viewport and pages ---------------------------------------------------------------------

void SetView(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, bool clip);
void SetViewClip(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void GetView(Rect& rect);
void RestoreView(const Rect& rect);
void ShiftView(std::int16_t dx1, std::int16_t dy1, std::int16_t dx2, std::int16_t dy2);
// x2 - x1 and y2 - y1 of the platform's viewport; both refresh ViewRect from it.
std::int16_t ViewWidth();
std::int16_t ViewHeight();
void SetDrawMode(std::int16_t mode);
// Fills the current viewport in ClearColor.
void ClearView();
// Pages are forced to 0 on screens of more than 350 lines (one page there).
void SetWorkPage(std::int16_t page);
void SetShownPage(std::int16_t page);
std::int16_t ShownPage();

// --- Drawing --------------------------------------------------------------------------------

void DrawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// A bar in the current fill style, never outside ClipArea; nothing for an empty result.
void FillBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Colour c becomes highest colour - c over the rectangle. The caller hides the mouse.
void InvertBox(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height);
// Fills the viewport with an 8x8 pattern (a byte per row, most significant bit leftmost).
void FillViewPattern(const std::uint8_t pattern[8], std::int16_t colour);
// The decorative 32x28 tile, repeated over the whole screen. The caller hides the mouse.
void PaintDesktopPattern(std::int16_t colour);

// --- Drawing state --------------------------------------------------------------------------

// Fixed layout, allocated on the heap.
#pragma pack(push, 1)
struct GraphState {
  std::int16_t view_x1, view_y1, view_x2, view_y2;
  std::uint8_t view_clip;
  std::int16_t fill_pattern, fill_color;
  std::int16_t line_style, line_pattern, line_thickness;
  std::int16_t text_font, text_direction, text_char_size, text_horiz, text_vert;
  std::int16_t pen_x, pen_y;
  std::uint8_t color;
  std::int16_t hot_color, accent_color, clear_color;
  std::int16_t draw_mode;
  std::uint8_t viewer_font, viewer_font_size, help_font, help_font_size, editor_font, editor_font_size;
  FontEntry text_style;
};
#pragma pack(pop)

void CaptureGraphState(GraphState* state);
void NewGraphState(GraphState*& state);
void ApplyGraphState(const GraphState* state);
void DropGraphState(GraphState*& state);
// The state saved by PushScreenState; nil until first used.
extern GraphState* ScreenStateSlot;
// Saves the state and makes the viewport the full screen.
void PushScreenState();
void PopScreenState();
void ReapplyScreenState();

// Saves the drawing state (NewGraphState) for its lifetime and puts it back at the end
// (DropGraphState), so that no early return leaves another viewport, colour or font behind.
class GraphStateSaved {
 public:
  GraphStateSaved() { NewGraphState(state_); }
  ~GraphStateSaved() { DropGraphState(state_); }
  GraphStateSaved(const GraphStateSaved&) = delete;
  GraphStateSaved& operator=(const GraphStateSaved&) = delete;

 private:
  GraphState* state_ = nullptr;
};

// Draws on the whole screen for its lifetime (PushScreenState, then PopScreenState).
class ScreenStatePushed {
 public:
  ScreenStatePushed() { PushScreenState(); }
  ~ScreenStatePushed() { PopScreenState(); }
  ScreenStatePushed(const ScreenStatePushed&) = delete;
  ScreenStatePushed& operator=(const ScreenStatePushed&) = delete;
};

// The console's text window, cursor and attribute.
struct TextCursor {
  std::uint16_t wind_min, wind_max;  // (row << 8) | column, 0-based
  std::uint8_t column, row;          // in the window, 1-based
  std::uint8_t attr;
};
void SaveTextCursor(TextCursor& rec);
void RestoreTextCursor(const TextCursor& rec);

}  // namespace gfx
