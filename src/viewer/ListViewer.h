#pragma once
// The list viewer: shows a list of text lines in an existing window and lets the user move
// through it with the keys, the mouse and the window's scroll bars.
//
//   view mode (ViewList): the lines are only read, the arrow keys scroll the whole text;
//   choice mode (ChooseFromList): an inverted bar marks one line, Enter or a left click
//   chooses it.
//
// While it runs the viewer keeps the window's content alive: it adds ViewerPaint to the
// window and attaches a copy of the visible lines to that slot as a list the window owns
// (kind 7), so the window repaints its text whenever it is uncovered, also after the viewer
// has returned. The list's user word holds the viewer's remembered line, where the next call
// starts.
#include <cstdint>
#include <functional>

#include "platform/types/ShortString.h"
#include "platform/types/Types.h"
#include "util/LinkList.h"
#include "windows/ScreenStates.h"

namespace viewer {

// The colour lines are written in: ListColor in view mode, MarkColor in choice mode.
extern std::uint8_t ListLineColor;

// Flags of WriteLineFlags, DrawListLine and DrawListLines.
inline constexpr std::uint16_t kLineNewLine = 0x02;    // afterwards the pen goes to x = 0 below the text
inline constexpr std::uint16_t kLinePenBack = 0x04;    // afterwards the pen goes back where it was
inline constexpr std::uint16_t kLineClearView = 0x10;  // the view is cleared first
inline constexpr std::uint16_t kLineTopLine = 0x40;    // the pen goes to y = 1 first

// Pixels added below every line (0: lines one under another, as the font has them); the
// readable colour scheme sets it so that rows stand apart.
extern std::int16_t LineGap;

// While set, asked by the viewer about every key it reads (x and y -1) and every left press
// (key 0, the pointer's screen position) before it acts on them: when it answers true the
// viewer ends as after Esc (cancelled, LastExitKey the key, or Esc for a press), leaving the
// key or click to whoever set it. A viewer started while another runs (help over the table)
// is not asked. The result table sets it so that the main menu's keys and bar reach the menu
// from the table.
extern bool (*ViewerHandOver)(KeyCode key, std::int16_t x, std::int16_t y);

// Views the list in view mode, in ViewerFont with ViewerFontSize, with horizontal scrolling.
// The window is read only (a handle of no window: the viewer draws into the current
// viewport, without scroll bars or repainting). Ends on Enter, Esc, the right button or the
// close box; LastExitKey tells which.
void ViewList(const WindowHandle& window, util::LinkList* list);

// Lines the viewer reads instead of a list's nodes: `count` lines, line n (1..count) made by
// `line` only when it is drawn or measured, so that a text of any length takes no room in the
// heap and a key costs the same wherever the text is scrolled to. `user` is the remembered
// line, as a list's user word.
struct LineSource {
  std::int32_t count = 0;
  std::function<ShortString(std::int32_t)> line;
  std::int32_t user = 0;
};

// ViewList over the lines of the source.
void ViewLines(const WindowHandle& window, LineSource& source);

// Lets the user choose a line, in the given font with ViewerFontSize. Returns the number of
// the current line (also when cancelled); cancelled is set after Esc, the right button or
// the close box and cleared otherwise. A nil list returns 0 at once.
std::int16_t ChooseFromList(const WindowHandle& window, std::uint8_t font, bool& cancelled,
                            util::LinkList* list);

// The paint procedure the viewer adds to its window: decorations, a cleared client area, and
// the lines of the list attached to its slot.
void ViewerPaint(windows::ScreenState& state, std::int16_t x, std::int16_t y, std::int16_t width,
                 std::int16_t height);

// Lines from..to one under another in ListLineColor, the first at the pen with `flags`, the
// others with flags less kLineClearView, each from character `column` on (0: the whole
// line). When done is false on entry a key typed meanwhile stops the drawing before the next
// line and done stays false; done is true once the last line is drawn.
void DrawListLines(util::LinkList* list, std::int32_t from, std::int32_t to, std::uint16_t flags,
                   std::int16_t column, bool& done);
// Line n (an empty text past the end) from character `column` on, hot-key marks kept; n
// becomes the list's remembered line.
void DrawListLine(util::LinkList* list, std::int32_t n, std::uint16_t flags, std::int16_t column);
// The text at the pen with WriteTextHere, with the flags above.
void WriteLineFlags(const ShortString& text, std::uint16_t flags);

// Module start (the list viewer's place in the start order).
void InitListViewer();

}  // namespace viewer
