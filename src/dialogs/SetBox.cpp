/*
 * Turns one marked-up text into a centred window of text lines and buttons. BoxLine is the single
 * parser: sizing, layout and drawing each walk the text through it, and LineTop gives them the
 * same vertical positions, so a change to either moves all three together. The order is SizeBox,
 * LayoutBox, SetBox, DrawBox, and later repaints come back to DrawBox through the paint slot that
 * SetBox fills. The two path and text helpers measure in the same font and against the same screen
 * width, so that what they return fits a box.
 */
#include "dialogs/SetBox.h"

#include <algorithm>

#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "text/ConWrite.h"
#include "text/TextOps.h"
#include "windows/ScreenStates.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"

namespace dialogs {

BoxSettings BoxLook;
const std::uint8_t kBoxPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
const std::uint8_t kBoxButtonPattern[8] = {0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE};

namespace {

// Widths and heights are measured in the current font, so this has to run before any measuring or
// drawing; otherwise the layout and the drawn text would disagree.
void SelectDialogFont() {
  gfx::SelectFont(gfx::DialogFont, 0, BoxLook.font_size);
  if (gfx::DialogFont != 0)
    gfx::SetCharScale(gfx::CharScale.MultX, gfx::CharScale.DivX, gfx::CharScale.MultY, gfx::CharScale.DivY);
}

std::int16_t RoundedHeight(const ShortString& s) {
  return static_cast<std::int16_t>(Round(gfx::MarkedTextHeight(s)));
}

// Slots count from 1 and 0 means not found, hence the -1 in the indexes. The kind is checked
// before the cast because SlotObject does not carry its own type.
void BoxPaint(windows::ScreenState& state, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  const std::uint8_t slot = windows::FindPaintProc(state, BoxPaint);
  if (slot == 0 || state.SlotKind[slot - 1] != kSlotBox || state.SlotObject[slot - 1] == nullptr) return;
  // The frame, title bar and close box first: a repaint is all the window manager does to
  // bring a box back, so without them the box would return as a bare patterned rectangle.
  windows::RedrawDecorations(state);
  DrawBox(*static_cast<MessageBox*>(state.SlotObject[slot - 1]));
}

bool IsBreak(std::uint8_t c) {
  return c == kLineBreak || c == kButtonBreak;
}

}  // namespace

int BoxLineCount(const ShortString& text) {
  int n = 1;
  for (int i = 0; i < text.Length(); ++i)
    n += IsBreak(text[i]);
  return n;
}

BoxLineInfo BoxLine(const ShortString& text, int n) {
  BoxLineInfo info;
  if (n < 1) return info;
  // Find the start of line n and the break before it.
  int line = 1, start = 0;
  std::uint8_t before = kLineBreak;
  for (int i = 0; i < text.Length() && line < n; ++i)
    if (IsBreak(text[i])) {
      ++line;
      before = text[i];
      start = i + 1;
    }
  if (line < n) return info;
  int end = start;
  while (end < text.Length() && !IsBreak(text[end]))
    ++end;
  const bool last = end == text.Length();
  // An empty line counts as missing at the very end of the text, so a trailing break adds nothing;
  // an empty line in the middle still exists and takes up height.
  if (last && end == start) return info;
  for (int i = start; i < end; ++i) {
    if (text[i] == kLeftAlign)
      info.centred = false;
    else
      info.line.Append(text[i]);
  }
  // The cut comes after the 8s are dropped, so they do not use up any of the 90 characters.
  if (info.line.Length() > kMaxBoxLine) info.line.SetLength(kMaxBoxLine);
  info.kind = before == kButtonBreak ? LineKind::Button : LineKind::Text;
  return info;
}

std::int16_t LineTop(const ShortString& text, int n) {
  int y = 2;
  const int gap = platform::GetMaxY() / 220;
  const int lines = std::min(n, BoxLineCount(text));
  for (int k = 1; k <= lines; ++k) {
    const BoxLineInfo info = BoxLine(text, k);
    if (!info.Exists()) break;
    y += RoundedHeight(info.line) + (info.kind == LineKind::Text ? 2 : 8) + gap;
  }
  return static_cast<std::int16_t>(y);
}

void SizeBox(MessageBox& box) {
  SelectDialogFont();
  box.result = 0;
  box.screen_right = static_cast<std::int16_t>(platform::GetMaxX());
  box.screen_bottom = static_cast<std::int16_t>(platform::GetMaxY());
  windows::SetButtonHeight();
  // LineTop limits 255 to the real line count, so this is the bottom of the whole content.
  int height = box.screen_bottom / 150 + 2 * windows::FrameHeight + LineTop(box.text, 255) + 14;
  if (box.style > 2) height += windows::ButtonHeight;
  box.height = static_cast<std::int16_t>(std::min(height, int{box.screen_bottom}));
}

// Needs screen_right, screen_bottom and height from SizeBox. Centring example: a box 300 wide on a
// screen with largest x 639 gets left = Trunc(339 / 2 + 1) = 170.
void LayoutBox(MessageBox& box) {
  SelectDialogFont();
  const int lines = BoxLineCount(box.text);
  int widest = 0;
  for (int i = 1; i <= lines; ++i)
    if (const BoxLineInfo info = BoxLine(box.text, i); info.Exists())
      widest = std::max<int>(widest, gfx::MarkedTextWidth(info.line));
  box.width = static_cast<std::int16_t>(std::min(widest + kBoxMargin, int{box.screen_right}));
  box.left = static_cast<std::int16_t>(Trunc((Real(box.screen_right) - Real(box.width)) / Real(2) + Real(1)));
  box.top =
      static_cast<std::int16_t>(Trunc((Real(box.screen_bottom) - Real(box.height)) / Real(2) + Real(1)));

  // Zones of an earlier layout are released first, so laying out the same box again does not
  // double them. This also means zones must be null or a valid list on entry.
  util::ListFree(box.zones);
  box.button_count = 0;
  for (int i = 1; i <= lines; ++i) {
    const BoxLineInfo info = BoxLine(box.text, i);
    if (info.kind != LineKind::Button) continue;
    if (box.button_count >= kMaxButtons) break;
    input::ChoiceZone z{};
    z.x1 = 7;
    z.y1 = LineTop(box.text, i - 1);
    z.x2 = static_cast<std::int16_t>(7 + box.width - 2 * windows::FrameWidth - 20);
    // The button ends 4 below its text height while LineTop moves on by 8 and the gap, which
    // leaves 3 + gap free rows before the next line.
    z.y2 = static_cast<std::int16_t>(z.y1 + RoundedHeight(info.line) + 4);
    z.key = 0;
    z.help_topic = BoxHelpTopic;
    z.hot = text::UpCaseRus(text::HotChar(info.line));
    input::AddZone(box.zones, z);

    // The count before the increment is the index of the new face, so faces are stored in text
    // order, the order in which DrawBox takes them.
    input::ButtonFace& f = box.faces[box.button_count];
    f = input::ButtonFace{};
    f.x = z.x1;
    f.y = z.y1;
    f.width = static_cast<std::int16_t>(z.x2 - z.x1 + 1);
    f.height = static_cast<std::int16_t>(z.y2 - z.y1 + 1);
    f.label = info.line;
    f.centred = info.centred;
    f.text_color = gfx::ButtonColors.text;
    f.fill_color = gfx::ButtonColors.fill;
    f.light_color = gfx::ButtonColors.light;
    f.dark_color = gfx::ButtonColors.dark;
    std::copy(std::begin(kBoxButtonPattern), std::end(kBoxButtonPattern), f.pattern);
    f.font = gfx::DialogFont;
    f.char_size = BoxLook.font_size;
    f.icon = 0;
    ++box.button_count;
  }
}

// The paint slot keeps the address of the box, not a copy, so the box must stay allocated and in
// place for as long as the window is open.
void SetBox(MessageBox& box, std::int16_t extra) {
  if constexpr (gfx::TraceInit) text::ConWriteLn("SetBox : HideMouse");
  input::MouseHidden hidden;
  if constexpr (gfx::TraceInit) text::ConWriteLn("SetBox : grFill");
  box.window = windows::CreateWindow(box.left, box.top, static_cast<std::int16_t>(box.left + box.width - 1),
                                     static_cast<std::int16_t>(box.top + box.height + extra), box.title, "",
                                     box.style);
  windows::OpenWindow(box.window);
  const std::uint8_t slot = windows::AddPaintProc(box.window, BoxPaint);
  windows::SetSlotObject(box.window, slot, &box, kSlotBox);
}

void DrawBox(MessageBox& box) {
  input::MouseHidden hidden;
  gfx::FillViewPattern(kBoxPattern, BoxLook.back_color);
  const int lines = BoxLineCount(box.text);
  // Counts the faces used so far. Button lines beyond kMaxButtons have no face from LayoutBox and
  // are passed over.
  int button = 0;
  for (int i = 1; i <= lines; ++i) {
    const BoxLineInfo info = BoxLine(box.text, i);
    if (!info.Exists()) continue;
    // Selected anew for each line, so that measuring and writing do not depend on the font a
    // button face drawn before it left current.
    SelectDialogFont();
    box.line_indent =
        info.centred
            ? static_cast<std::int16_t>(
                  Trunc((Real(gfx::ViewWidth()) - Real(gfx::MarkedTextWidth(info.line))) / Real(2) + Real(1)))
            : kLeftIndent;
    platform::SetColor(BoxLook.text_color);
    if (info.kind == LineKind::Text) {
      gfx::WriteText(box.line_indent, LineTop(box.text, i - 1), info.line);
    } else if (button < box.button_count) {
      input::DrawButtonFace(box.faces[button++]);
    }
  }
}

// The window goes first, while the box its paint slot points to still exists; the record is
// released last.
void CloseBox(MessageBox*& box) {
  if (box == nullptr) return;
  {
    input::MouseHidden hidden;
    windows::CloseWindow(box->window);
    util::ListFree(box->zones);
  }
  platform::DisposeRec(box);
}

// Takes one word at a time together with the blanks before it. If five characters fit, "aa bb cc"
// gives "aa bb", then " cc" is too wide, its blank is dropped and the result is "aa bb", CR, "cc".
ShortString WrapForBox(const ShortString& text) {
  const gfx::GraphStateSaved saved;
  SelectDialogFont();
  const int room = platform::GetMaxX() - kBoxMargin;
  const auto fits = [&](const ShortString& line) {
    return line.Length() <= kMaxBoxLine && gfx::MarkedTextWidth(line) <= room;
  };
  ShortString result, line;
  int i = 0;
  const int n = text.Length();
  while (i < n) {
    // The next word with the blanks before it.
    int end = i;
    while (end < n && text[end] == ' ')
      ++end;
    while (end < n && text[end] != ' ')
      ++end;
    const ShortString piece = text.Copy(i + 1, end - i);
    if (fits(line + piece)) {
      line += piece;
      i = end;
      continue;
    }
    if (!line.Empty()) {
      // The word starts the next line, without the blanks that separated it.
      result += line + "\r";
      line = ShortString();
      while (i < n && text[i] == ' ')
        ++i;
      continue;
    }
    // A word too long for a line of its own: as much of it as fits.
    int take = 1;
    while (i + take < n && fits(text.Copy(i + 1, take + 1)))
      ++take;
    result += text.Copy(i + 1, take) + "\r";
    i += take;
  }
  return result + line;
}

ShortString FitPathInLine(const ShortString& before, const ShortString& path) {
  const gfx::GraphStateSaved saved;
  SelectDialogFont();
  // A box is its widest line and the margin, at most the screen's width.
  const int room = platform::GetMaxX() - kBoxMargin;
  const auto fits = [&](const ShortString& p) {
    return before.Length() + p.Length() <= kMaxBoxLine && gfx::MarkedTextWidth(before + p) <= room;
  };
  const ShortString dots = "..."_s;
  const auto separator = [](std::uint8_t c) { return c == '\\' || c == '/'; };
  ShortString result = path;
  if (!fits(path)) {
    int last = 0;  // 1-based position of the separator before the name, 0 when none
    for (int i = 1; i <= path.Length(); ++i)
      if (separator(path[i - 1])) last = i;
    // What stays in front: a drive and the root ("C:\" and the like), or the root alone.
    int head = 0;
    if (path.Length() >= 2 && path[1] == ':') head = 2;
    if (head < last && separator(path[head])) ++head;
    bool found = false;
    // Whole directories are dropped from the front of the directory part, one at a time.
    for (int cut = head + 1; cut <= last && !found; ++cut) {
      if (!separator(path[cut - 1])) continue;
      const ShortString candidate = path.Copy(1, head) + dots + path.Copy(cut, path.Length() - cut + 1);
      if (fits(candidate)) {
        result = candidate;
        found = true;
      }
    }
    if (!found) {
      // Only the name and a mark that a directory stood before it; then the name's middle.
      const ShortString name = path.Copy(last + 1, path.Length() - last);
      const ShortString lead = last > 0 ? dots + path.Copy(last, 1) : ShortString();
      result = lead + name;
      // Each pass keeps one character less, the odd one going to the front: "LONGNAME" with keep 7
      // becomes "LONG...AME". If nothing fits, the form with one kept character is returned.
      for (int keep = name.Length() - 1; keep > 0 && !fits(result); --keep) {
        const int tail = keep / 2, front = keep - tail;
        result = lead + name.Copy(1, front) + dots + name.Copy(name.Length() - tail + 1, tail);
      }
    }
  }
  return result;
}

}  // namespace dialogs
