#pragma once
// The window manager: every window of the system in one list, bottom window first and top
// window last, each known by a handle (1, 2, 3, ... in creation order, never reused).
//
// A window that changes while others lie above it has the overlapping upper windows taken off
// the screen first and put back afterwards, so that the saved pictures under them stay true;
// with ReDrawAll on, a repaint of all windows from the bottom replaces that care.
#include <cstdint>

#include "input/KeyMouse.h"
#include "platform/types/ShortString.h"
#include "platform/types/Types.h"
#include "util/LinkList.h"
#include "windows/ScreenStates.h"

namespace windows {

struct ScrollBar;

// Creation flags. At most one style value (1..64) is meant to be given, combined with the
// two behaviour flags.
inline constexpr std::uint32_t WF_PLAIN = 1;         // no frame, title, buttons or bars
inline constexpr std::uint32_t WF_FRAME = 2;         // frame
inline constexpr std::uint32_t WF_TITLE = 4;         // frame and title bar
inline constexpr std::uint32_t WF_CLOSE = 8;         // frame, title bar, close button
inline constexpr std::uint32_t WF_SCROLL = 16;       // frame, title bar, both scroll bars
inline constexpr std::uint32_t WF_FULL = 32;         // frame, title bar, bars, close and size buttons
inline constexpr std::uint32_t WF_BUTTONS = 64;      // frame, title bar, close and size buttons
inline constexpr std::uint32_t WF_MODAL = 0x1000;    // clicks outside it reach no window below
inline constexpr std::uint32_t WF_NOCLICK = 0x2000;  // clicks never select it

// Window colours: button glyph, button face, frame lines, (unused), title bar, title text,
// light edge, dark edge.
inline constexpr int kWindowColors = 8;
inline constexpr int kMaxStatusText = 120;

// A window's record is the window manager's own (windows/private/WindowRec.h); other modules
// hold handles and ask the functions below.
struct WindowRec;

// Hit codes of DispatchClick and WindowHit.
inline constexpr std::int16_t kHitNone = 0;
inline constexpr std::int16_t kHitScroll = 1;  // a scroll bar: dx or dy holds the amount
inline constexpr std::int16_t kHitSized = 4;   // flag: set in the codes of a maximise and a restore
inline constexpr std::int16_t kHitClose = 8;   // the close box
inline constexpr std::int16_t kHitMoved = 34;  // moved by the title bar
inline constexpr std::int16_t kHitMaximised = 68;
inline constexpr std::int16_t kHitRestored = 164;
inline constexpr std::int16_t kHitToTop = 0x20;  // flag: the window has just come to the top

// WindowList's status after a lookup that found nothing: ErrorCode::ListPastEnd when a
// handle has no position, ErrorCode::WinsManNoWindow when it names no window.

// --- Lookup ---------------------------------------------------------------------------------

WindowHandle AddWindow(WindowRec* rec);
WindowHandle WindowHandleAt(std::int32_t pos);
std::int32_t WindowPos(WindowHandle handle);
WindowRec* WindowAt(std::int32_t pos);
WindowRec* FindWindow(WindowHandle handle);
bool IsWindowOpen(WindowHandle handle);
std::int32_t WindowCount();
bool PointInRect(std::int16_t x, std::int16_t y, const Rect& rect);
// The window's rectangle.
Rect WindowRect(const WindowRec& rec);
// True when the rectangles of the two windows intersect, edges included.
bool WindowsOverlap(std::int32_t pos_a, std::int32_t pos_b);

// --- The state stack ------------------------------------------------------------------------

void PushState(std::uint32_t value);
std::uint32_t PopState();
// Takes the windows from the top down to `from` that overlap the one at pos off the screen,
// remembering their states; the number that overlapped.
std::int32_t HideAbove(std::int32_t from, std::int32_t pos);
// Gives the windows from `from` up to the top their remembered states again.
void ShowFrom(std::int32_t from);

// --- Creation and life cycle ----------------------------------------------------------------

WindowHandle CreateWindowEx(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                            const ShortString& title, const ShortString& status_text, bool save_back,
                            bool own_image_saved, std::uint32_t flags);
WindowHandle CreateWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                          const ShortString& title, const ShortString& status_text, std::uint32_t flags);
void OpenWindow(WindowHandle handle);
void ActivateWindow(WindowHandle handle);
void DeactivateWindow(WindowHandle handle);
void CloseWindow(WindowHandle handle);
void FreeWindow(WindowHandle handle);
void CloseAllWindows();
void RefreshAllWindows();
void MaximiseWindow(WindowHandle handle);

// --- Content --------------------------------------------------------------------------------

std::uint8_t AddPaintProc(WindowHandle handle, PaintProc proc);
void SetSlotObject(WindowHandle handle, std::uint8_t slot, void* object, std::uint8_t kind);
void SetWindowTitle(const ShortString& title, WindowHandle handle);
void CaptureWindowView(WindowHandle handle);
// For paint procedures: frame, title, bars, status line and buttons drawn again, then the
// client area is the viewport.
void RedrawDecorations(ScreenState& state);

// --- What other modules may ask of a window, by handle -------------------------------------
// Each answers false, or does nothing, when the handle names no window.

// The client area as a viewport.
bool GetInnerView(WindowHandle handle, Rect& view);
// The object and kind held in paint slot `slot` (from 1); false for a slot that is not in use.
bool GetSlotObject(WindowHandle handle, std::uint8_t slot, void*& object, std::uint8_t& kind);
// The step of the vertical or the horizontal scroll bar; false when the window has none.
bool GetScrollStep(WindowHandle handle, bool vertical, std::int16_t& step);
// The thumbs and ranges of the scroll bars (nothing happens for a bar the window lacks).
void SetVertPos(std::int16_t value, WindowHandle handle);
void SetHorPos(std::int16_t value, WindowHandle handle);
void SetVertRange(std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t pos, WindowHandle handle);
void SetHorRange(std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t pos, WindowHandle handle);

// --- Input ----------------------------------------------------------------------------------

struct HitResult {
  std::int16_t code = 0;
  std::int16_t dx = 0, dy = 0;
};
// Offers a mouse event to the windows from the top down.
HitResult DispatchClick(const input::MouseState& event);

// --- Module start ---------------------------------------------------------------------------

void InitWinsMan();
void DoneWinsMan();
void InitStateStack();
void DoneStateStack();
// DoneWinsMan, and the window handles and frame sizes back to their start values.
void StopWinsMan();

}  // namespace windows
