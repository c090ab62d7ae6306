#pragma once
// The screen state of a window: whether it is on the screen, what lay under it, its own
// picture while it is hidden, the viewports and console cursors inside and outside it, its
// drawing state, and the paint procedures that draw its client area on request.
//
// With SaveBack on a window saves the screen under it when it is shown and puts it back when
// it goes; with it off the area is cleared in ClearColor and the windows below rely on being
// repainted.
#include <cstdint>

#include "gfx/Draw.h"
#include "platform/types/ShortString.h"
#include "platform/types/Types.h"

namespace windows {

enum class WindowState : std::uint8_t {
  Closed = 0,    // not on the screen; no pictures held
  Hidden = 1,    // taken off the screen, the screen under it restored
  Inactive = 2,  // on the screen; the drawing target is elsewhere
  Active = 3,    // on the screen and the drawing target
};

inline constexpr int kPaintSlots = 9;
// Slot kind of an object that is a list owned by the window, freed when it closes.
inline constexpr std::uint8_t kSlotOwnedList = 7;
inline constexpr int kMaxTitle = 108;

struct ScreenState;
// Draws the client area: called with the window's drawing state applied (its InnerView the
// viewport, the mouse cursor hidden), then 0, 0, and the client area's width and height.
using PaintProc = void (*)(ScreenState& state, std::int16_t x, std::int16_t y, std::int16_t width,
                           std::int16_t height);

struct ScreenState {
  WindowState State;
  WindowHandle Handle;
  void* SlotObject[kPaintSlots];
  std::uint8_t SlotKind[kPaintSlots];
  std::uint8_t SlotCount;  // slots in use, 0..9
  ShortString Title;       // at most 108 characters
  VMMHandle BackImage;     // the screen under the window, 0 when none
  VMMHandle OwnImage;      // the window's own picture while it is hidden, 0 when none
  std::uint8_t SaveBack;
  std::uint8_t OwnImageSaved;  // OwnImage holds the window's picture
  Rect OuterView;              // the viewport current when the window last became Active
  Rect WindowView;             // the window rectangle as a viewport
  Rect InnerView;              // the client area
  gfx::TextCursor OuterCursor, InnerCursor;
  PaintProc PaintProcs[kPaintSlots];
  gfx::GraphState* DrawState;  // the window's own drawing state, captured when it is opened
};

void InitScreenState(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, bool save_back,
                     bool own_image_saved, ScreenState& state);
// The current viewport, console cursor and drawing state become the window's own.
void Accept(ScreenState& state);
// First appearance: saves what is outside, saves the screen under the window (SaveBack),
// clears the area and accepts it. The window is Active afterwards.
void Prepare(ScreenState& state);
// Shows the window (Active): unless keep_content, the screen under a Hidden window is saved
// again and the client area repainted (paint procedures, else its own picture, else cleared).
void Display(ScreenState& state, bool keep_content);
// One step down: Active becomes Inactive; Inactive becomes Hidden (the screen under it is
// restored, its own picture kept when it has no paint procedure).
void Cover(ScreenState& state);
// Takes the window off the screen for good and frees its pictures and drawing state.
void CloseScreenState(ScreenState& state);
// Counts the times a window's picture was drawn again by Display (paint procedures, its own
// picture, or a cleared area). A loop that keeps a highlight of its own in a window compares
// it around a frame action to learn whether that action wiped the highlight.
extern std::uint32_t RepaintCount;

// Moves the window to a state along the table of allowed changes.
void SetState(WindowState target, ScreenState& state);

// Paint slots: 1..9 in the order added.
std::uint8_t AddPaintProc(ScreenState& state, PaintProc proc);
void SetSlotObject(ScreenState& state, std::uint8_t slot, void* object, std::uint8_t kind);
std::uint8_t FindPaintProc(const ScreenState& state, PaintProc proc);
// True when the window has a first paint procedure (and so can draw itself again).
bool HasPaintProc(const ScreenState& state);

// The tone of an invalid state request: 500 Hz for 50 ms.
void WarningTone();

}  // namespace windows
