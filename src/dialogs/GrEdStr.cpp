#include "dialogs/GrEdStr.h"

#include <algorithm>

#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "platform/console/Console.h"
#include "platform/graph/Graph.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/mouse/Mouse.h"
#include "windows/WinsMan.h"

namespace dialogs {

text::CharSet EditExitKeys;
text::CharSet EditExitExtKeys;

namespace {

// Control keys of the editor.
constexpr KeyCode kCtrlC = 3;   // clear
constexpr KeyCode kCtrlD = 4;   // lower case
constexpr KeyCode kCtrlL = 12;  // restore
constexpr KeyCode kCtrlR = 18;  // restore
constexpr KeyCode kCtrlS = 19;  // trim
constexpr KeyCode kCtrlT = 20;  // delete a word or a run of blanks
constexpr KeyCode kCtrlU = 21;  // upper case
constexpr KeyCode kCtrlY = 25;  // clear

// The caret: two vertical lines in this colour, drawn in xor.
constexpr int kCaretColor = 4;

// One field being edited. The paint procedure reaches it to draw the field again when the
// window is repainted while the editor waits in it.
struct EditField {
  WindowHandle window{};
  std::int16_t x = 0, y = 0;
  std::int16_t top = 0;  // the bar and the caret start this much lower with stroked fonts
  int length = 1;        // characters in the buffer
  ShortString buffer;    // always exactly `length` characters: the text padded with blanks
  int pos = 1;           // 1-based, 1..length
  bool caret_on = false;
};

EditField* Active = nullptr;

ShortString Padded(const ShortString& s, int length) {
  ShortString r = s.Length() > length ? s.Copy(1, length) : s;
  while (r.Length() < length)
    r.Append(' ');
  return r;
}

// The editor's own drawing settings. Activating or repainting the window applies the
// window's drawing state, so they are set again before every drawing.
void UseEditorState() {
  platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
  gfx::SetDrawMode(platform::CopyPut);
  gfx::SelectFont(gfx::EditorFont, platform::HorizDir, gfx::EditorFontSize);
}

std::int16_t TextRows(const EditField& f) {
  return static_cast<std::int16_t>(Round(gfx::MarkedTextHeight(f.buffer)));
}

// The bar in ClearColor from the field's left edge to the right edge of the client area, and
// the buffer on it.
void DrawField(const EditField& f) {
  UseEditorState();
  const std::int16_t th = TextRows(f);
  input::MouseHidden hidden;
  platform::SetFillStyle(platform::SolidFill, gfx::ClearColor);
  gfx::FillBox(f.x, static_cast<std::int16_t>(f.y + f.top), gfx::ViewWidth(),
               static_cast<std::int16_t>(f.y + th - 1 + f.top));
  platform::SetColor(gfx::TextColor);
  gfx::WriteText(f.x, f.y, f.buffer);
}

// Draws the caret, or removes it when it is shown: xor twice gives the pixels back.
void ToggleCaret(EditField& f) {
  UseEditorState();
  const std::int16_t th = TextRows(f);
  const int width = gfx::MarkedTextWidth(f.buffer.Copy(1, f.pos - 1));
  const int cx = f.x + std::max(width - 1, 0);
  const int y1 = f.y + f.top - 1;
  const int y2 = f.y + th + f.top;
  input::MouseHidden hidden;
  const int colour = platform::GetColor();
  gfx::SetDrawMode(platform::XORPut);
  platform::SetColor(kCaretColor);
  platform::Line(cx, y1, cx, y2);
  platform::Line(cx + 1, y1, cx + 1, y2);
  gfx::SetDrawMode(platform::CopyPut);
  platform::SetColor(colour);
  f.caret_on = !f.caret_on;
}

void ShowCaret(EditField& f) {
  if (!f.caret_on) ToggleCaret(f);
}

void HideCaret(EditField& f) {
  if (f.caret_on) ToggleCaret(f);
}

// Drops the keys already typed ahead and, while a mouse button is down, waits for its
// release. Only what has arrived is dropped: the machine is not asked for more input unless a
// button is held, so keys still to come (an input script's next lines) are not lost.
void DropTypedAhead() {
  while (platform::KeysWaiting() > 0)
    platform::ReadKey();
  if (!input::MousePresent || platform::MouseDriver().buttons == 0) return;
  while (input::MouseButtonDown())
    if (platform::InputIdle == nullptr) break;  // nothing could ever release it
}

bool InExitSets(KeyCode k) {
  if (k > 0 && k <= 255) return EditExitKeys.Contains(static_cast<std::uint8_t>(k));
  if (k < 0 && k >= -255) return EditExitExtKeys.Contains(static_cast<std::uint8_t>(-k));
  return false;
}

// Deletes the character at pos and closes the gap with a blank at the end.
void DeleteAt(EditField& f, int pos) {
  f.buffer.Delete(pos, 1);
  f.buffer = Padded(f.buffer, f.length);
}

// The run of blanks starting at the position, or of non-blanks when the character there is
// not a blank; a run stops at the end of the buffer.
void DeleteRun(EditField& f) {
  const bool blank = f.buffer[f.pos - 1] == ' ';
  int n = 0;
  while (f.pos + n <= f.length && (f.buffer[f.pos - 1 + n] == ' ') == blank)
    ++n;
  f.buffer.Delete(f.pos, n);
  f.buffer = Padded(f.buffer, f.length);
}

// One past the last non-blank, at most the last position; 1 for a blank buffer.
int EndPos(const EditField& f) {
  int last = f.length;
  while (last > 0 && f.buffer[last - 1] == ' ')
    --last;
  return std::min(last + 1, f.length);
}

}  // namespace

void GrEdStr(std::int16_t x, std::int16_t y, std::uint8_t max_length, ShortString& text, bool& cancelled,
             std::uint32_t frame_mask, std::uint32_t& frame_result, WindowHandle window) {
  if constexpr (gfx::TraceInit) platform::ConsoleWriteLn("GrEdStr"_s);
  cancelled = false;
  frame_result = windows::kHitNone;

  EditField f;
  f.window = window;
  f.x = x;
  f.y = y;
  f.top = gfx::EditorFont != 0 ? 2 : 0;
  // A text longer than the field is kept whole rather than cut: the field grows to hold it.
  f.length = std::max({static_cast<int>(max_length), static_cast<int>(text.Length()), 1});
  const ShortString original = text;
  f.buffer = Padded(text, f.length);
  f.pos = 1;

  EditField* const outer = Active;  // an editor may run inside another's key filter
  Active = &f;

  windows::ActivateWindow(window);
  DrawField(f);

  for (;;) {
    frame_result = windows::kHitNone;
    ShowCaret(f);
    // The idle procedures run here as in every other loop that waits for the user, so that a
    // network message sent while someone types is shown at once. A box they showed may have
    // left another window on top or another viewport, or had windows drawn again: then this
    // window comes back and its field is drawn again.
    const std::uint32_t repaints = windows::RepaintCount;
    input::RunIdleProcs();
    bool disturbed = windows::RepaintCount != repaints;
    if (window != WindowHandle::None) {
      Rect view{}, inner{};
      gfx::GetView(view);
      disturbed = disturbed || windows::WindowHandleAt(windows::WindowCount()) != window ||
                  !windows::GetInnerView(window, inner) || !(view == inner);
    }
    if (disturbed) {
      windows::ActivateWindow(window);
      HideCaret(f);
      DrawField(f);
    }
    if (input::KeyReady()) {
      // The caret goes before the key is fetched: a key filter (help) may cover or repaint
      // the window while it runs.
      HideCaret(f);
      const KeyCode k = input::GetKey();
      input::LastExitKey = k;
      DropTypedAhead();
      if (InExitSets(k) || k == input::kKeyEnter) break;
      if (k == input::kKeyEsc) {
        cancelled = true;
        break;
      }
      bool redraw = true;
      if (k >= 32 && k <= 255) {
        const auto ch = static_cast<std::uint8_t>(k);
        if (input::LockKeyOn(input::kLockInsert)) {
          f.buffer.Insert(ShortString::Chars(ch, 1), f.pos);
          f.buffer = Padded(f.buffer, f.length);  // the last character falls off the end
        } else {
          f.buffer[f.pos - 1] = ch;
        }
        if (f.pos < f.length) ++f.pos;
      } else {
        switch (k) {
          case input::kKeyBackspace:
            if (f.pos > 1) DeleteAt(f, --f.pos);
            break;
          case input::kKeyDel:
            DeleteAt(f, f.pos);
            break;
          case input::kKeyLeft:
            if (f.pos > 1) --f.pos;
            redraw = false;
            break;
          case input::kKeyRight:
            if (f.pos < f.length) ++f.pos;
            redraw = false;
            break;
          case input::kKeyHome:
            f.pos = 1;
            redraw = false;
            break;
          case input::kKeyEnd:
            f.pos = EndPos(f);
            redraw = false;
            break;
          case input::kKeyIns:
            // The keyboard toggles the Insert lock itself; the next character reads it.
            redraw = false;
            break;
          case kCtrlC:
          case kCtrlY:
            f.buffer = Padded(ShortString(), f.length);
            f.pos = 1;
            break;
          case kCtrlL:
          case kCtrlR:
            f.buffer = Padded(original, f.length);
            f.pos = 1;
            break;
          case kCtrlS:
            f.buffer = Padded(text::TrimStr(f.buffer), f.length);
            f.pos = 1;
            break;
          case kCtrlT:
            DeleteRun(f);
            break;
          case kCtrlU:
            f.buffer = text::UpStr(f.buffer);
            break;
          case kCtrlD:
            f.buffer = text::LoStr(f.buffer);
            break;
          case 0:
            // A filter swallowed the key; what it showed (help) may have covered the window.
            windows::ActivateWindow(window);
            break;
          default:
            break;
        }
      }
      if (redraw) DrawField(f);
      continue;
    }
    if (!input::MousePresent) continue;
    input::MouseState m;
    input::MouseGetState(m);
    if (m.left) {
      HideCaret(f);
      const std::uint32_t r = static_cast<std::uint16_t>(windows::DispatchClick(m).code);
      frame_result = r;
      if (r == windows::kHitNone) break;  // not on a frame control: the click ends editing, keeping the text
      if ((r & windows::kHitToTop) && !(frame_mask & windows::kHitToTop)) {
        // The click was about another window (it came up, and its close box, say, is not
        // ours to act on): this one comes back on top and editing goes on.
        windows::ActivateWindow(window);
        DrawField(f);
      } else if (r & frame_mask) {
        input::LastExitKey = 0;
        break;
      }
    }
    if (m.right) {
      cancelled = true;
      break;
    }
  }

  text = text::TrimRight(f.buffer);
  if (frame_result == windows::kHitNone) DropTypedAhead();
  HideCaret(f);
  Active = outer;
}

void EditFieldPaint(windows::ScreenState& state, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  windows::RedrawDecorations(state);
  gfx::ClearView();
  const std::uint8_t slot = windows::FindPaintProc(state, EditFieldPaint);
  if (slot != 0 && state.SlotKind[slot - 1] == kSlotEditText && state.SlotObject[slot - 1] != nullptr) {
    // Where and how the boxes draw their prompt at first, so that a repaint gives the same
    // picture and the prompt stays in line with the field.
    if (state.DrawState != nullptr) gfx::ApplyTextStyle(state.DrawState->text_style);
    platform::SetColor(gfx::TextColor);
    gfx::WriteText(kEditTextX, kEditTextY, *static_cast<const ShortString*>(state.SlotObject[slot - 1]));
  }
  // The editor at work in this window: its field is drawn again, and the clearing took the
  // caret with it.
  if (Active != nullptr && Active->window == state.Handle) {
    DrawField(*Active);
    Active->caret_on = false;
    if (state.DrawState != nullptr) gfx::ApplyTextStyle(state.DrawState->text_style);
  }
}

void InitGrEdStr() {
  if constexpr (gfx::TraceInit) platform::ConsoleWriteLn("Init GrEdStr"_s);
  EditExitKeys = text::CharSet();
  EditExitExtKeys = text::CharSet();
}

void StopGrEdStr() {
  EditExitKeys = text::CharSet();
  EditExitExtKeys = text::CharSet();
}

}  // namespace dialogs
