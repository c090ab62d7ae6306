#include "viewer/ListViewer.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "choice/Choose.h"
#include "input/KeyMouse.h"
#include "platform/clock/Clock.h"
#include "platform/console/Console.h"
#include "platform/graph/Graph.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/types/Real.h"
#include "platform/video/Video.h"
#include "text/TextOps.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"

namespace viewer {

bool (*ViewerHandOver)(KeyCode key, std::int16_t x, std::int16_t y) = nullptr;
std::int16_t LineGap = 0;

std::uint8_t ListLineColor = 14;

namespace {

using util::LinkList;

// Results of ViewerKey: what the main loop does next.
constexpr int kEnd = -1;       // the viewer ends
constexpr int kRecompute = 0;  // from the top of the loop: the page size is measured again
constexpr int kMoved = 1;      // the page is drawn again when it changed
constexpr int kStays = 2;      // nothing changed: wait for the next input

// The widest a line may be shown from: a text has at most 255 characters.
constexpr std::int16_t kLastColumn = 255;

// One viewer call.
struct Viewer {
  WindowHandle window = WindowHandle::None;
  LinkList* list = nullptr;
  LineSource* source = nullptr;  // where the lines come from instead of the list, when set
  // The source's lines made last, by line number modulo the size: a page is measured, drawn
  // and copied for the window from one making of each line.
  mutable std::vector<std::pair<std::int32_t, ShortString>> made;
  bool choice = false;     // choice mode: a bar marks the current line
  bool horizontal = true;  // Left, Right, Tab, Backspace and the horizontal bar move the text
  bool* cancelled = nullptr;

  std::int32_t TopLine = 1;
  std::int32_t CursorRow = 1;
  std::int16_t StartColumn = 1;
  std::int16_t PageRows = 1;
  Real line_height = 0;
  Real bar_offset = 0;
  LinkList* LineZones = nullptr;
  std::uint8_t slot = 0;  // ViewerPaint's slot in the window, 0 without a window

  // The rows line n sets on the screen in the current font, from the top of its cell, and
  // whether it holds font codes or hot letters: measured when a move by one line first needs
  // them and kept, by line number modulo the size, until the page is drawn anew in full.
  struct LineInk {
    std::int32_t n = 0;     // the line measured, 0 for none
    bool usable = false;    // TextInkRows could tell
    bool coded = false;     // font codes
    bool marked = false;    // hot letters
    int top = 0, bottom = -1;  // top > bottom: no pixel
  };
  std::vector<LineInk> inks;
  // The copy of the page last given to the window, so that a move by one line changes that
  // copy by a line instead of making it anew.
  LinkList* attached = nullptr;

  bool bar_shown = false;         // the bar is on the screen now
  bool page_interrupted = false;  // the last drawing of the page stopped at a key
  bool force_redraw = true;       // the window was repainted or resized: draw the page again
};

std::int32_t Count(const Viewer& v) {
  return v.source != nullptr ? v.source->count : util::ListCount(v.list);
}

// Line n, an empty text where there is none.
ShortString LineAt(const Viewer& v, std::int32_t n) {
  if (v.source == nullptr) return util::ListGetStr(v.list, n);
  if (n < 1 || n > v.source->count) return ShortString();
  if (v.made.empty()) v.made.assign(512, {0, ShortString()});
  auto& slot = v.made[static_cast<std::size_t>(n) % v.made.size()];
  if (slot.first != n) slot = {n, v.source->line(n)};
  return slot.second;
}

// The remembered line: the list's user word, or the source's.
std::int32_t& UserLine(const Viewer& v) {
  return v.source != nullptr ? v.source->user : v.list->user;
}

std::int32_t Remembered(const Viewer& v) {
  return UserLine(v);
}

// DrawListLine and DrawListLines over the viewer's lines.
void DrawViewerLine(const Viewer& v, std::int32_t n, std::uint16_t flags, std::int16_t column);
void DrawViewerLines(const Viewer& v, std::int32_t from, std::int32_t to, std::uint16_t flags,
                     std::int16_t column, bool& done);

std::int32_t CurrentLine(const Viewer& v) {
  return v.TopLine + v.CursorRow - 1;
}

std::int16_t Clamp16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

windows::WindowRec* Rec(const Viewer& v) {
  return v.window != WindowHandle::None ? windows::FindWindow(v.window) : nullptr;
}

// A key typed while a page is drawn stops the drawing. Playback keys count as typed. (An
// input script hands over its next step only once the program has settled at a wait, never
// at a poll in the middle of a page, unless the key is typed ahead.)
bool KeyArrived() {
  const platform::PollAtWork at_work;
  return input::KeyReady();
}

// The height of a line in the current font, never 0 (an empty text may have no height in a
// proportional font; the sample text stands in for it).
Real LineHeightOf(const ShortString& line) {
  Real h = gfx::MarkedTextHeight(line);
  if (h.ToDouble() < 1.0) h = gfx::MarkedTextHeight("ABC"_s);
  if (h.ToDouble() < 1.0) h = 1.0;
  return h + Real(LineGap);
}

void MeasurePage(Viewer& v, const ShortString& sample) {
  v.line_height = LineHeightOf(sample);
  // A window lower than one line still shows one.
  const std::int64_t rows = Trunc(Real(gfx::ViewHeight()) / v.line_height);
  v.PageRows = static_cast<std::int16_t>(std::clamp<std::int64_t>(rows, 1, 32767));
  v.bar_offset = gfx::CurrentFont != 0 ? v.line_height / Real(6) : Real(0);
}

// One zone per line that fits in the client area, the full width of it, stacked by the
// heights of the lines shown.
void BuildLineZones(Viewer& v) {
  if (v.LineZones == nullptr) util::ListNew(v.LineZones);
  util::ListFreeAll(v.LineZones);
  if (v.LineZones == nullptr) return;
  const std::int16_t width = gfx::ViewWidth();
  const std::int16_t height = gfx::ViewHeight();
  std::int32_t top = 0;
  for (std::int32_t i = 1; i <= v.PageRows; ++i) {
    const std::int32_t n = v.TopLine + i - 1;
    const ShortString line = n >= 1 && n <= Count(v) ? LineAt(v, n) : "ABC"_s;
    const std::int32_t h = static_cast<std::int32_t>(Round(LineHeightOf(line)));
    if (top + h - 1 > height) break;
    input::ChoiceZone z{};
    z.x1 = 0;
    z.y1 = Clamp16(top);
    z.x2 = width;
    z.y2 = Clamp16(top + h - 1);
    util::ListAddCopy(v.LineZones, &z, sizeof z);
    top += h;
  }
}

// The bar over row `row` of the page: inverted twice it is gone.
void InvertBar(const Viewer& v, std::int32_t row) {
  const std::int64_t y = Round(Real(static_cast<double>(row - 1)) * v.line_height + v.bar_offset);
  input::InvertZone(0, Clamp16(y), gfx::ViewWidth(), Clamp16(Round(v.line_height)));
}

void ShowBar(Viewer& v) {
  if (!v.choice || v.bar_shown) return;
  InvertBar(v, v.CursorRow);
  v.bar_shown = true;
}

void HideBar(Viewer& v) {
  if (!v.bar_shown) return;
  InvertBar(v, v.CursorRow);
  v.bar_shown = false;
}

// The bar blinks once on the chosen row and is left off.
void FlashBar(Viewer& v, std::int32_t row) {
  HideBar(v);
  v.CursorRow = row;
  InvertBar(v, row);
  platform::Delay(100);
  InvertBar(v, row);
}

std::int32_t LastVisible(const Viewer& v) {
  return std::min<std::int32_t>(v.TopLine + v.PageRows - 1, Count(v));
}

// What line n sets on the screen in the current font (see Viewer::LineInk).
const Viewer::LineInk& InkOf(Viewer& v, std::int32_t n) {
  if (v.inks.empty()) v.inks.assign(512, Viewer::LineInk{});
  Viewer::LineInk& ink = v.inks[static_cast<std::size_t>(n) % v.inks.size()];
  if (ink.n == n) return ink;
  const ShortString line = LineAt(v, n);
  const auto length = static_cast<std::size_t>(line.Length());
  ink.n = n;
  ink.coded = std::memchr(line.Data(), gfx::kCodeByte, length) != nullptr;
  ink.marked = std::memchr(line.Data(), '~', length) != nullptr;
  ink.top = 0, ink.bottom = -1;
  ink.usable = !ink.coded && platform::TextInkRows(gfx::StripMarks(line), ink.top, ink.bottom);
  return ink;
}

void DrawPage(Viewer& v, bool interruptible) {
  input::MouseHidden hidden;
  platform::MoveTo(0, 0);
  bool done = !interruptible;
  DrawViewerLines(v, v.TopLine, LastVisible(v), kLineClearView | kLineNewLine, v.StartColumn, done);
  v.page_interrupted = !done;
  v.bar_shown = false;  // the page was cleared under it
}

// The page one line further down, drawn by moving the page up a line and drawing only the
// line that comes into view (the usual Down key), where that gives the very pixels of the page
// drawn anew: every line left-justified from the top of its cell; no font codes in the lines; the view wholly inside the clipping area that clearing it is bound by; and
// every line of the page drawn before wholly inside the view. The bitmap font fills its cells;
// the strokes of a stroked one may reach a little above or below the cell, into the next
// line's, where a page drawn anew has both lines' pixels: the rows the line that left the page
// reached into are cleared and the new first line drawn again over itself, and the line that
// comes into view is drawn over the pixels the line above reaches into its cell (lines with hot
// letters, whose colours differ, do not meet). Answers
// false, drawing nothing, where that is not so. rows: the lines the page had.
bool ScrollDownOneLine(Viewer& v, std::int32_t rows) {
  const Real height = gfx::MarkedTextHeight("AAA"_s) + Real(LineGap);
  const std::int64_t h = Round(height);
  if (h < 1 || height.ToDouble() != static_cast<double>(h)) return false;
  platform::TextSettingsType t;
  platform::GetTextSettings(t);
  if (t.direction != platform::HorizDir || t.horiz != platform::LeftText ||
      t.vert != platform::TopText || platform::TextHeight("A"_s) != h - LineGap)
    return false;
  if (rows < 1) return false;
  platform::ViewPortType view;
  platform::GetViewSettings(view);
  const gfx::Area& clip = gfx::ClipArea;
  if (!view.clip || clip.x1 > view.x1 || clip.y1 > view.y1 || clip.x2 < view.x2 || clip.y2 < view.y2) return false;
  const std::int32_t last = LastVisible(v);
  // The rows the lines set, from their cells' tops: those of the lines' own characters, each
  // line measured once; those of the whole font where a line's cannot be told. A line's
  // pixels may meet those of the next line only, never of the one after it.
  auto few_enough = [h](int top, int bottom) { return top > -h && bottom < 2 * h && bottom - top < 2 * h; };
  int ink_top = static_cast<int>(h), ink_bottom = -1;
  bool marked = false;    // hot letters, in a colour of their own
  bool each_line = true;  // every line's rows are known
  for (std::int32_t n = v.TopLine - 1; n <= last; ++n) {
    const Viewer::LineInk& ink = InkOf(v, n);
    if (ink.coded) return false;
    marked = marked || ink.marked;
    if (!ink.usable) each_line = false;
    if (ink.usable && ink.top <= ink.bottom) ink_top = std::min(ink_top, ink.top), ink_bottom = std::max(ink_bottom, ink.bottom);
  }
  // The last row the line that leaves sets and the first row the new first line sets.
  int left_bottom = -1, first_top = static_cast<int>(h);
  if (each_line) {
    const Viewer::LineInk& left = InkOf(v, v.TopLine - 1);
    if (left.top <= left.bottom) left_bottom = left.bottom;
    const Viewer::LineInk& first = InkOf(v, v.TopLine);
    if (first.top <= first.bottom) first_top = first.top;
  } else {
    if (!platform::FontInkRows(ink_top, ink_bottom) || !few_enough(ink_top, ink_bottom)) return false;
    left_bottom = ink_bottom, first_top = ink_top;
  }
  if (ink_top > ink_bottom) ink_top = 0, ink_bottom = static_cast<int>(h) - 1;  // no line sets a pixel
  if (!few_enough(ink_top, ink_bottom)) return false;
  // Where the lines' pixels meet they must have the one colour of the lines.
  if (marked && (ink_top < 0 || ink_bottom >= h)) return false;
  const int reach = std::max(ink_bottom, static_cast<int>(h) - 1);  // the last row of a line's, from its cell
  if ((rows - 1) * h + reach > gfx::ViewHeight()) return false;
  input::MouseHidden hidden;
  const int band = static_cast<int>(h);
  const int kept = static_cast<int>(rows - 1) * band;  // rows of the lines that stay
  // The lines that stay, with every row the last of them sets, one cell up; below them nothing.
  const int moved_end = kept - band + reach;  // the last row they set, in the view
  platform::CopyArea(0, band, view.x2 - view.x1, moved_end + band, 0, 0);
  platform::SetFillStyle(platform::SolidFill, gfx::ClearColor);
  gfx::FillBox(0, static_cast<std::int16_t>(moved_end + 1), static_cast<std::int16_t>(platform::GetMaxX()),
               static_cast<std::int16_t>(platform::GetMaxY()));
  if (left_bottom >= band) {
    // The rows the line that left reached into below its cell; in them only the new first
    // line's pixels belong, and drawing it again over itself changes no other pixel.
    // Drawn clipped to those rows, where it has any: elsewhere its pixels are on the screen
    // already.
    const int spilt = left_bottom - band;  // the last of those rows
    gfx::FillBox(0, 0, static_cast<std::int16_t>(platform::GetMaxX()), static_cast<std::int16_t>(spilt));
    if (first_top <= spilt) {
      platform::SetViewPort(view.x1, view.y1, view.x2, view.y1 + spilt, true);
      platform::MoveTo(0, 0);
      DrawViewerLine(v, v.TopLine, kLineNewLine, v.StartColumn);
      platform::SetViewPort(view.x1, view.y1, view.x2, view.y2, view.clip);
    }
  }
  // The lines that came into view; at the end of the list none did, and the last line is
  // drawn again over itself, which changes no pixel and leaves the pen where a page leaves it.
  for (std::int32_t n = std::min<std::int32_t>(v.TopLine + rows - 1, last); n <= last; ++n) {
    platform::MoveTo(0, static_cast<int>(n - v.TopLine) * band);
    DrawViewerLine(v, n, kLineNewLine, v.StartColumn);
  }
  v.page_interrupted = false;
  v.bar_shown = false;
  return true;
}

// The window keeps a copy of the visible lines, cut from the start column, to repaint from.
// one_down: the page is the one the copy was made for moved down a line, at the same column;
// the copy then loses its first line and gains the one that came into view.
void AttachVisibleLines(Viewer& v, bool one_down) {
  void* old = nullptr;
  std::uint8_t old_kind = 0;
  if (Rec(v) == nullptr || !windows::GetSlotObject(v.window, v.slot, old, old_kind)) return;
  LinkList* copy = nullptr;
  const std::int32_t last = LastVisible(v);
  const std::uint16_t col1 = static_cast<std::uint16_t>(std::max<std::int16_t>(v.StartColumn, 0));
  const std::uint16_t col2 = static_cast<std::uint16_t>(std::max<int>(col1, 1) + 254);
  if (one_down && old != nullptr && old == v.attached && old_kind == windows::kSlotOwnedList) {
    LinkList* kept = static_cast<LinkList*>(old);
    const std::int32_t had_last = v.TopLine - 2 + kept->count;  // the last line of the page before
    if (kept->count >= 1 && had_last <= last) {
      util::ListDeleteFree(kept, 1);
      for (std::int32_t n = had_last + 1; n <= last && kept->count == n - v.TopLine; ++n)
        util::ListAddStr(kept, text::HotCopy(LineAt(v, n), col1, col2 - col1 + 1));
      if (kept->count == last - v.TopLine + 1) return;
    }
    // Short of memory: made anew below, the old copy freed.
  }
  if (v.source == nullptr) {
    util::ListSlice(v.list, copy, col1, static_cast<std::uint16_t>(std::clamp<std::int32_t>(v.TopLine, 0, 65535)),
                    col2, static_cast<std::uint16_t>(std::clamp<std::int32_t>(last, 0, 65535)));
  } else {
    // As ListSlice cuts them, for a page anywhere in the source.
    util::ListNew(copy);
    for (std::int32_t n = v.TopLine; copy != nullptr && n <= last; ++n)
      util::ListAddStr(copy, text::HotCopy(LineAt(v, n), col1, col2 - col1 + 1));
  }
  if (copy == nullptr) return;
  windows::GetSlotObject(v.window, v.slot, old, old_kind);
  windows::SetSlotObject(v.window, v.slot, copy, windows::kSlotOwnedList);
  v.attached = copy;
  if (old != nullptr && old != copy && old_kind == windows::kSlotOwnedList) {
    LinkList* old_list = static_cast<LinkList*>(old);
    util::ListFree(old_list);
  }
}

void MoveScrollThumbs(const Viewer& v) {
  if (Rec(v) == nullptr) return;
  windows::SetVertPos(Clamp16(CurrentLine(v)), v.window);
  windows::SetHorPos(v.StartColumn, v.window);
}

// Where the page has to be after a change of its size or of the list: the top line within
// the list, a full page where the list has one, the current line on a line of the list.
void FitPage(Viewer& v) {
  const std::int32_t count = Count(v);
  MeasurePage(v, LineAt(v, std::max<std::int32_t>(Remembered(v), 1)));
  if (count < v.TopLine) v.TopLine = count;
  if (v.TopLine + v.PageRows - 1 > count) {
    if (count >= v.PageRows) {
      v.TopLine = count - v.PageRows + 1;
      v.CursorRow = Remembered(v) - v.TopLine + 1;
    } else {
      v.CursorRow = std::min<std::int32_t>(v.TopLine, v.PageRows);
      v.TopLine = 1;
    }
  }
  if (v.TopLine < 1) v.TopLine = 1;
  if (CurrentLine(v) > count) v.CursorRow = count - v.TopLine + 1;
  if (v.CursorRow < 1) v.CursorRow = 1;
  if (v.CursorRow > v.PageRows) v.CursorRow = v.PageRows;
  if (!v.choice) v.CursorRow = 1;
}

std::int32_t LastRowOfPage(const Viewer& v) {
  return std::min<std::int32_t>(Count(v) - v.TopLine + 1, v.PageRows);
}

// Whether ordinary key k is one the search in choice mode looks for.
bool SearchKey(KeyCode k) {
  return (k >= 48 && k <= 57) || (k >= 65 && k <= 122) || (k >= 128 && k <= 239);
}

int ViewerKey(Viewer& v, KeyCode k) {
  const std::int32_t count = Count(v);
  const bool choice = v.choice;
  // In view mode a key that cannot move anything leaves the page as it is.
  const int stays = choice ? kMoved : kStays;
  switch (k) {
    case input::kKeyEnter:
      UserLine(v) = CurrentLine(v);
      return kEnd;
    case input::kKeyEsc:
      *v.cancelled = true;
      return kEnd;
    case input::kKeyBackspace:
      if (!v.horizontal) return stays;
      if (v.StartColumn > 8) {
        v.StartColumn -= 8;
        return kMoved;
      }
      if (v.StartColumn == 1) return stays;
      v.StartColumn = 1;
      return kMoved;
    case input::kKeyTab:
      if (v.horizontal && v.StartColumn <= 246) {
        v.StartColumn += 8;
        return kMoved;
      }
      return stays;
    case input::kKeyLeft:
      if (v.horizontal && v.StartColumn > 1) {
        --v.StartColumn;
        return kMoved;
      }
      return stays;
    case input::kKeyRight:
      if (v.horizontal && v.StartColumn <= 254) {
        ++v.StartColumn;
        return kMoved;
      }
      return stays;
    case input::kKeyHome:
      if (choice) {
        v.CursorRow = 1;
        return kMoved;
      }
      if (!v.horizontal || v.StartColumn == 1) return kStays;
      v.StartColumn = 1;
      return kMoved;
    case input::kKeyEnd:
      if (choice) {
        v.CursorRow = std::max<std::int32_t>(LastRowOfPage(v), 1);
        return kMoved;
      }
      if (!v.horizontal || v.StartColumn == 40) return kStays;
      v.StartColumn = 40;
      return kMoved;
    case input::kKeyUp:
      if (choice) {
        if (v.CursorRow > 1)
          --v.CursorRow;
        else if (v.TopLine > 1)
          --v.TopLine;
        return kMoved;
      }
      if (v.TopLine > 1) {
        --v.TopLine;
        return kMoved;
      }
      return kStays;
    case input::kKeyDown:
      if (choice) {
        if (v.CursorRow < LastRowOfPage(v))
          ++v.CursorRow;
        else if (v.TopLine + v.PageRows - 1 < count)
          ++v.TopLine;
        return kMoved;
      }
      if (v.TopLine < count) {
        ++v.TopLine;
        return kMoved;
      }
      return kStays;
    case input::kKeyPgUp:
      if (choice) {
        if (v.TopLine == 1)
          v.CursorRow = 1;
        else
          v.TopLine = v.TopLine > v.PageRows ? v.TopLine - v.PageRows : 1;
        return kMoved;
      }
      if (v.TopLine == 1) return kStays;
      v.TopLine = v.TopLine > v.PageRows ? v.TopLine - v.PageRows : 1;
      return kMoved;
    case input::kKeyPgDn:
      if (choice) {
        if (count - v.TopLine + 1 <= v.PageRows)
          v.CursorRow = std::max<std::int32_t>(count - v.TopLine + 1, 1);
        else if (v.TopLine + 2 * v.PageRows - 1 <= count)
          v.TopLine += v.PageRows;
        else
          v.TopLine = count - v.PageRows + 1;
        return kMoved;
      }
      if (v.TopLine >= count) return kStays;
      v.TopLine = v.TopLine <= count - v.PageRows ? v.TopLine + v.PageRows : count;
      return kMoved;
    case input::kKeyCtrlHome:
    case input::kKeyCtrlPgUp:
      if (choice) {
        v.TopLine = 1;
        v.CursorRow = 1;
        return kMoved;
      }
      if (v.TopLine == 1) return kStays;
      v.TopLine = 1;
      return kMoved;
    case input::kKeyCtrlEnd:
    case input::kKeyCtrlPgDn:
      if (choice) {
        v.TopLine = std::max<std::int32_t>(count - v.PageRows + 1, 1);
        v.CursorRow = std::max<std::int32_t>(std::min<std::int32_t>(count - v.TopLine + 1, v.PageRows), 1);
        return kMoved;
      }
      if (v.TopLine == count || count < 1) return kStays;
      v.TopLine = count;
      return kMoved;
    case input::kKeyF5:
      windows::MaximiseWindow(v.window);
      // The window was drawn anew at its new size: the page fills it again.
      v.force_redraw = true;
      v.bar_shown = false;
      return kRecompute;
    case 0:
      // A key filter took the key (help may have covered the window and gone again).
      windows::ActivateWindow(v.window);
      v.force_redraw = true;
      v.bar_shown = false;
      return kMoved;
    default:
      break;
  }
  if (!choice || !SearchKey(k)) return kMoved;
  // Search down from the line after the current one; the search does not wrap.
  for (std::int32_t n = Remembered(v) + 1; n <= count; ++n) {
    const ShortString line = text::TrimStr(LineAt(v, n));
    if (line.Length() > 0 && line[0] == static_cast<std::uint8_t>(k)) {
      v.TopLine = std::max<std::int32_t>(n - v.PageRows + 1, 1);
      v.CursorRow = std::min<std::int32_t>(n - v.TopLine + 1, v.PageRows);
      break;
    }
  }
  return kMoved;
}

// A scroll bar click: the amounts of the arrows and page steps of the bar that was hit.
int ScrollBy(Viewer& v, const windows::HitResult& hit) {
  const bool present = Rec(v) != nullptr;
  std::int16_t step = 0;
  if (hit.dy != 0 && present && windows::GetScrollStep(v.window, true, step)) {
    if (step == 0) return kStays;
    KeyCode k = 0;
    if (hit.dy == step)
      k = input::kKeyDown;
    else if (hit.dy == -step)
      k = input::kKeyUp;
    else if (hit.dy == -10 * step)
      k = input::kKeyPgUp;
    else if (hit.dy == 10 * step)
      k = input::kKeyPgDn;
    return k != 0 ? ViewerKey(v, k) : kStays;
  }
  if (hit.dx != 0 && present && v.horizontal && windows::GetScrollStep(v.window, false, step)) {
    if (step == 0) return kStays;
    const std::int16_t before = v.StartColumn;
    if (hit.dx == step)
      v.StartColumn = std::min<std::int16_t>(v.StartColumn + 1, kLastColumn);
    else if (hit.dx == -step)
      v.StartColumn = std::max<std::int16_t>(v.StartColumn - 1, 1);
    else if (hit.dx == -10 * step)
      v.StartColumn = std::max<std::int16_t>(v.StartColumn - 8, 1);
    else if (hit.dx == 10 * step && v.StartColumn < 254)
      v.StartColumn = std::min<std::int16_t>(v.StartColumn + 8, 254);
    return v.StartColumn != before ? kMoved : kStays;
  }
  return kStays;
}

// The line under the pointer as a row of the page, 0 when the pointer is on no line of the
// list. Waits for the button to be released on the same row.
std::int32_t RowAtMouse(const Viewer& v) {
  const std::int16_t z = input::ZoneAtMouse(v.LineZones);
  if (z <= 0) return 0;
  if (v.TopLine + z - 1 > Count(v)) return 0;
  return z;
}

std::int32_t RunViewer(const WindowHandle& window, LinkList* list, LineSource* source, std::uint8_t font,
                       bool choice, bool& cancelled) {
  input::LastExitKey = 0;
  cancelled = false;
  if (list == nullptr && source == nullptr) return 0;

  // The hand-over belongs to this viewer alone: one opened inside it (help over the table)
  // keeps its keys.
  const auto hand_over = ViewerHandOver;
  ViewerHandOver = nullptr;
  struct HandOverBack {
    decltype(ViewerHandOver) proc;
    ~HandOverBack() { ViewerHandOver = proc; }
  } back{hand_over};

  Viewer v;
  v.window = window;
  v.list = list;
  v.source = source;
  v.choice = choice;
  v.cancelled = &cancelled;
  std::int32_t& user = UserLine(v);
  if (user > Count(v)) user = Count(v);
  if (user < 0) user = 0;
  v.TopLine = user != 0 ? user : 1;
  v.CursorRow = 1;

  std::uint16_t previous_font = 0;
  {
    input::MouseHidden hidden;
    if (Rec(v) != nullptr) {
      windows::SetVertRange(1, Clamp16(Count(v)), 1, Clamp16(v.TopLine), v.window);
      windows::SetHorRange(1, kLastColumn, 1, 1, v.window);
    }
    windows::ActivateWindow(v.window);
    v.slot = windows::AddPaintProc(v.window, ViewerPaint);
    gfx::SelectFont(font, 0, gfx::ViewerFontSize);
    previous_font = gfx::UseFont(font);
    if (Rec(v) != nullptr) windows::CaptureWindowView(v.window);
  }
  MeasurePage(v, "ABC"_s);
  BuildLineZones(v);
  v.StartColumn = v.horizontal ? 1 : 0;
  ListLineColor = static_cast<std::uint8_t>(choice ? gfx::MarkColor : gfx::ListColor);

  std::int32_t drawn_top = -1;
  std::int16_t drawn_column = -1;
  std::int32_t drawn_rows = 0;
  std::int32_t zones_top = -1;  // the top line the line zones were built for
  int next = kRecompute;
  // The window is made active again before anything is acted on and whenever something was
  // drawn since it last was (by the viewer, by the idle procedures' message boxes, by another
  // window); while nothing happens on the screen and no input comes it stays as it is.
  std::uint64_t active_at = ~std::uint64_t{0};  // the screen's generation then
  bool active_now = false;                      // made active since the last input was read
  auto activate = [&]() {
    windows::ActivateWindow(v.window);
    active_at = platform::Video().generation;
    active_now = true;
  };
  for (;;) {
    if (next == kRecompute) FitPage(v);
    if (next != kStays) {
      if (v.TopLine != drawn_top || v.StartColumn != drawn_column || v.force_redraw) {
        const bool one_down = v.TopLine == drawn_top + 1 && v.StartColumn == drawn_column && !v.force_redraw &&
                              !v.page_interrupted;
        // What the lines set is measured again once the window was drawn anew.
        if (v.force_redraw) v.inks.clear();
        // Moved by one line, every line has the height of the bitmap font: the zones built for
        // the page before are the zones of this one.
        if (!one_down || !ScrollDownOneLine(v, drawn_rows)) {
          if (v.StartColumn == drawn_column || v.force_redraw) BuildLineZones(v), zones_top = v.TopLine;
          DrawPage(v, true);
        } else if (zones_top != drawn_top) {
          BuildLineZones(v);
          zones_top = v.TopLine;
        } else {
          zones_top = v.TopLine;
        }
        AttachVisibleLines(v, v.TopLine == drawn_top + 1 && v.StartColumn == drawn_column && !v.force_redraw);
        drawn_top = v.TopLine;
        drawn_column = v.StartColumn;
        drawn_rows = LastVisible(v) - v.TopLine + 1;
        v.force_redraw = false;
      }
      MoveScrollThumbs(v);
      ShowBar(v);
    }
    user = CurrentLine(v);
    input::RunIdleProcs();
    if (platform::Video().generation != active_at) activate();

    if (input::KeyReady()) {
      if (!active_now) activate();
      active_now = false;
      const KeyCode k = input::GetKey();
      input::FlushInput();
      input::LastExitKey = k;
      HideBar(v);
      if (k != 0 && hand_over != nullptr && hand_over(k, -1, -1)) {
        cancelled = true;
        break;
      }
      next = ViewerKey(v, k);
      if (next == kEnd) break;
      if (next == kStays) ShowBar(v);
      continue;
    }

    if (v.page_interrupted) {
      if (!active_now) activate();
      HideBar(v);
      DrawPage(v, false);
      ShowBar(v);
    }
    input::MouseState mouse;
    input::MouseGetState(mouse);
    if (mouse.left || mouse.right || mouse.middle) {
      if (!active_now) activate();
      active_now = false;
    }
    if (mouse.left && hand_over != nullptr && hand_over(0, mouse.x, mouse.y)) {
      cancelled = true;
      input::LastExitKey = input::kKeyEsc;
      break;
    }
    const windows::HitResult hit = windows::DispatchClick(mouse);
    next = kStays;
    if (hit.code == windows::kHitNone) {
      if (mouse.left && choice) {
        const std::int32_t row = RowAtMouse(v);
        if (row != 0) {
          FlashBar(v, row);
          input::LastExitKey = input::kKeyEnter;
          break;
        }
      } else if (mouse.right) {
        cancelled = true;
        input::LastExitKey = input::kKeyEsc;
        break;
      } else if (mouse.middle && choice) {
        const std::int32_t row = RowAtMouse(v);
        if (row != 0) {
          HideBar(v);
          v.CursorRow = row;
          next = kMoved;
        }
      }
      continue;
    }
    if (hit.code == windows::kHitClose) {
      cancelled = true;
      input::LastExitKey = 0;
      break;
    }
    if ((hit.code & ~windows::kHitToTop) == windows::kHitScroll) {
      HideBar(v);
      next = ScrollBy(v, hit);
      if (next == kStays) ShowBar(v);
    }
    if ((hit.code & (windows::kHitToTop | windows::kHitSized)) != 0) {
      // Another window came up, or this one moved or changed its size: the window was drawn
      // again, without the bar, and the page may hold more or fewer lines now.
      windows::ActivateWindow(v.window);
      v.force_redraw = true;
      v.bar_shown = false;
      next = kRecompute;
    }
  }

  HideBar(v);
  util::ListFree(v.LineZones);
  user = CurrentLine(v);
  gfx::UseFont(previous_font);
  input::FlushInput();
  return user;
}

}  // namespace

void WriteLineFlags(const ShortString& text, std::uint16_t flags) {
  if (flags & kLineClearView) gfx::ClearView();
  if (flags & kLineTopLine) platform::MoveTo(platform::GetX(), 1);
  const int x = platform::GetX();
  const int y = platform::GetY();
  gfx::WriteTextHere(text);
  if (flags & kLineNewLine) platform::MoveTo(0, y + static_cast<int>(Round(gfx::MarkedTextHeight(text))) + LineGap);
  if (flags & kLinePenBack) platform::MoveTo(x, y);
}

namespace {

// Line n of `line_at` from character `column` on; the remembered line becomes n.
template <class LineAt>
void DrawLineOf(const LineAt& line_at, std::int32_t& user, std::int32_t n, std::uint16_t flags,
                std::int16_t column) {
  ShortString line = line_at(n);
  if (column > 0) line = text::HotCopy(line, column, 255);
  platform::SetColor(ListLineColor);
  WriteLineFlags(line, flags);
  user = n;
}

template <class LineAt>
void DrawLinesOf(const LineAt& line_at, std::int32_t& user, std::int32_t from, std::int32_t to,
                 std::uint16_t flags, std::int16_t column, bool& done) {
  const bool interruptible = !done;
  const Real height = gfx::MarkedTextHeight("AAA"_s) + Real(LineGap);
  DrawLineOf(line_at, user, from, flags, column);
  for (std::int32_t i = from + 1; i <= to; ++i) {
    if (interruptible && KeyArrived()) return;
    platform::MoveTo(platform::GetX(), static_cast<int>(Round(Real(static_cast<double>(i - from)) * height)));
    DrawLineOf(line_at, user, i, flags & ~kLineClearView, column);
  }
  done = true;
}

void DrawViewerLine(const Viewer& v, std::int32_t n, std::uint16_t flags, std::int16_t column) {
  if (v.source == nullptr) return DrawListLine(v.list, n, flags, column);
  DrawLineOf([&](std::int32_t k) { return LineAt(v, k); }, v.source->user, n, flags, column);
}

void DrawViewerLines(const Viewer& v, std::int32_t from, std::int32_t to, std::uint16_t flags,
                     std::int16_t column, bool& done) {
  if (v.source == nullptr) return DrawListLines(v.list, from, to, flags, column, done);
  DrawLinesOf([&](std::int32_t k) { return LineAt(v, k); }, v.source->user, from, to, flags, column, done);
}

// A list's line n, an empty text past its end.
auto ListLines(LinkList* list) {
  return [list](std::int32_t n) { return n >= 1 && n <= list->count ? util::ListGetStr(list, n) : ShortString(); };
}

}  // namespace

void DrawListLine(LinkList* list, std::int32_t n, std::uint16_t flags, std::int16_t column) {
  if (list == nullptr) return;
  DrawLineOf(ListLines(list), list->user, n, flags, column);
}

void DrawListLines(LinkList* list, std::int32_t from, std::int32_t to, std::uint16_t flags,
                   std::int16_t column, bool& done) {
  if (list == nullptr) return;
  DrawLinesOf(ListLines(list), list->user, from, to, flags, column, done);
}

void ViewerPaint(windows::ScreenState& state, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  windows::RedrawDecorations(state);
  gfx::ClearView();
  const std::uint8_t slot = windows::FindPaintProc(state, ViewerPaint);
  if (slot == 0) return;
  if (state.SlotKind[slot - 1] != windows::kSlotOwnedList || state.SlotObject[slot - 1] == nullptr) return;
  LinkList* lines = static_cast<LinkList*>(state.SlotObject[slot - 1]);
  if (state.DrawState != nullptr) gfx::ApplyTextStyle(state.DrawState->text_style);
  platform::MoveTo(0, 0);
  bool done = false;
  DrawListLines(lines, 1, lines->count, kLineClearView | kLineNewLine, 0, done);
}

void ViewList(const WindowHandle& window, LinkList* list) {
  bool cancelled = false;
  RunViewer(window, list, nullptr, gfx::ViewerFont, false, cancelled);
}

void ViewLines(const WindowHandle& window, LineSource& source) {
  bool cancelled = false;
  RunViewer(window, nullptr, &source, gfx::ViewerFont, false, cancelled);
}

std::int16_t ChooseFromList(const WindowHandle& window, std::uint8_t font, bool& cancelled, LinkList* list) {
  return Clamp16(RunViewer(window, list, nullptr, font, true, cancelled));
}

void InitListViewer() {
  if (gfx::TraceInit) platform::ConsoleWrite("Init ListViewer\r\n"_s);
}

}  // namespace viewer
