// The window list and its stacking discipline.
#include "windows/WinsMan.h"

#include <cstring>
#include <vector>

#include "errors/ExitChain.h"
#include "gfx/Draw.h"
#include "gfx/SetGraph.h"
#include "memory/VMM.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "platform/runtime/Runtime.h"
#include "text/ConWrite.h"
#include "windows/WindowsL.h"
#include "windows/private/WindowRec.h"

namespace windows {

util::LinkList* WindowList = nullptr;
std::uint32_t NextWindowHandle = 0;
util::LinkList* StateStack = nullptr;

namespace {

void SetListStatus(ErrorCode code) {
  if (WindowList != nullptr) WindowList->status = code;
}

bool OnTop(std::int32_t pos) {
  return pos == WindowCount();
}

// A window that cannot draw itself again keeps what it shows: asking it to repaint would
// only clear it.
bool KeepsPicture(const WindowRec& rec) {
  return rec.Screen.SlotCount == 0 && rec.Screen.State != WindowState::Hidden;
}

bool RectsMeet(const Rect& a, const Rect& b) {
  return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// The picture of what lay under the window could not be kept (memory ran short when it was
// shown): taking it off the screen only clears its area.
bool LostBackground(const ScreenState& s) {
  return s.SaveBack && s.BackImage == 0 && s.State > WindowState::Hidden;
}

// Draws again, by their paint procedures and bottom up, the windows below position `below`
// that lie in `area` or over a window drawn again, so that the screen left by a window
// without its background is what it showed before. States, viewport, cursor and drawing
// state stay as they are. A window without paint procedures cannot be drawn again.
void RepaintUnder(std::int32_t below, const Rect& area) {
  gfx::GraphState saved{};
  gfx::CaptureGraphState(&saved);
  Rect view;
  gfx::GetView(view);
  gfx::TextCursor cursor;
  gfx::SaveTextCursor(cursor);
  std::vector<Rect> drawn{area};
  for (std::int32_t i = 1; i < below && i <= WindowCount(); ++i) {
    WindowRec* rec = WindowAt(i);
    if (rec == nullptr || rec->Screen.State < WindowState::Inactive || !HasPaintProc(rec->Screen)) continue;
    const Rect r = WindowRect(*rec);
    bool touched = false;
    for (const Rect& d : drawn)
      touched = touched || RectsMeet(r, d);
    if (!touched) continue;
    ScreenState& s = rec->Screen;
    const WindowState state = s.State;
    const Rect outer = s.OuterView;
    Display(s, false);
    s.State = state;
    s.OuterView = outer;
    drawn.push_back(r);
  }
  gfx::ApplyGraphState(&saved);
  gfx::RestoreView(view);
  gfx::RestoreTextCursor(cursor);
}

// SetState for the window at a list position, drawing again what lay under it when it goes
// off the screen without its background.
void SetStateAt(std::int32_t pos, WindowState target) {
  WindowRec* rec = WindowAt(pos);
  if (rec == nullptr) return;
  const bool lost = target <= WindowState::Hidden && LostBackground(rec->Screen);
  SetState(target, rec->Screen);
  if (lost && rec->Screen.State <= WindowState::Hidden) RepaintUnder(pos, WindowRect(*rec));
}

}  // namespace

// --- Lookup ---------------------------------------------------------------------------------

std::int32_t WindowCount() {
  return WindowList == nullptr ? 0 : WindowList->count;
}

WindowHandle AddWindow(WindowRec* rec) {
  if (WindowList == nullptr || rec == nullptr) return WindowHandle::None;
  util::ListAdd(WindowList, rec, sizeof(WindowRec));
  if (WindowList->status != ErrorCode::Ok) return WindowHandle::None;
  ++NextWindowHandle;
  rec->Screen.Handle = static_cast<WindowHandle>(NextWindowHandle);
  return rec->Screen.Handle;
}

WindowRec* WindowAt(std::int32_t pos) {
  if (pos < 1 || pos > WindowCount()) return nullptr;
  return static_cast<WindowRec*>(util::ListGet(WindowList, pos));
}

WindowHandle WindowHandleAt(std::int32_t pos) {
  const WindowRec* rec = WindowAt(pos);
  return rec == nullptr ? WindowHandle::None : rec->Screen.Handle;
}

std::int32_t WindowPos(WindowHandle handle) {
  if (handle != WindowHandle::None)
    for (std::int32_t pos = WindowCount(); pos >= 1; --pos) {
      const WindowRec* rec = WindowAt(pos);
      if (rec != nullptr && rec->Screen.Handle == handle) return pos;
    }
  SetListStatus(ErrorCode::ListPastEnd);
  return 0;
}

WindowRec* FindWindow(WindowHandle handle) {
  if (handle != WindowHandle::None)
    for (std::int32_t pos = WindowCount(); pos >= 1; --pos) {
      WindowRec* rec = WindowAt(pos);
      if (rec != nullptr && rec->Screen.Handle == handle) return rec;
    }
  SetListStatus(ErrorCode::WinsManNoWindow);
  return nullptr;
}

bool IsWindowOpen(WindowHandle handle) {
  const WindowRec* rec = FindWindow(handle);
  return rec != nullptr && rec->Screen.State != WindowState::Closed;
}

bool GetInnerView(WindowHandle handle, Rect& view) {
  const WindowRec* rec = FindWindow(handle);
  if (rec == nullptr) return false;
  view = rec->Screen.InnerView;
  return true;
}

bool GetSlotObject(WindowHandle handle, std::uint8_t slot, void*& object, std::uint8_t& kind) {
  const WindowRec* rec = FindWindow(handle);
  if (rec == nullptr || slot == 0 || slot > rec->Screen.SlotCount) return false;
  object = rec->Screen.SlotObject[slot - 1];
  kind = rec->Screen.SlotKind[slot - 1];
  return true;
}

bool GetScrollStep(WindowHandle handle, bool vertical, std::int16_t& step) {
  const WindowRec* rec = FindWindow(handle);
  const ScrollBar* bar = rec == nullptr ? nullptr : vertical ? rec->VertBar : rec->HorBar;
  if (bar == nullptr) return false;
  step = bar->Step;
  return true;
}

void SetVertPos(std::int16_t value, WindowHandle handle) {
  if (WindowRec* rec = FindWindow(handle)) SetVertPos(value, *rec);
}

void SetHorPos(std::int16_t value, WindowHandle handle) {
  if (WindowRec* rec = FindWindow(handle)) SetHorPos(value, *rec);
}

void SetVertRange(std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t pos, WindowHandle handle) {
  if (WindowRec* rec = FindWindow(handle)) SetVertRange(min, max, step, pos, *rec);
}

void SetHorRange(std::int16_t min, std::int16_t max, std::int16_t step, std::int16_t pos, WindowHandle handle) {
  if (WindowRec* rec = FindWindow(handle)) SetHorRange(min, max, step, pos, *rec);
}

bool PointInRect(std::int16_t x, std::int16_t y, const Rect& rect) {
  return x >= rect.x1 && x <= rect.x2 && y >= rect.y1 && y <= rect.y2;
}

bool WindowsOverlap(std::int32_t pos_a, std::int32_t pos_b) {
  if (pos_a == pos_b) return false;
  const WindowRec* a = WindowAt(pos_a);
  const WindowRec* b = WindowAt(pos_b);
  if (a == nullptr || b == nullptr) return false;
  const Rect ra = WindowRect(*a), rb = WindowRect(*b);
  auto corner_in = [](const Rect& r, const Rect& of) {
    return PointInRect(r.x1, r.y1, of) || PointInRect(r.x2, r.y1, of) || PointInRect(r.x1, r.y2, of) ||
           PointInRect(r.x2, r.y2, of);
  };
  auto spans = [](const Rect& wide, const Rect& tall) {
    return wide.x1 <= tall.x1 && wide.x2 >= tall.x2 && tall.y1 <= wide.y1 && tall.y2 >= wide.y2;
  };
  return corner_in(ra, rb) || corner_in(rb, ra) || spans(ra, rb) || spans(rb, ra);
}

// --- The state stack ------------------------------------------------------------------------

void PushState(std::uint32_t value) {
  if (StateStack == nullptr) util::ListNew(StateStack);
  if (StateStack != nullptr) util::ListAddCopy(StateStack, &value, sizeof value);
  // Without the remembered states the screen cannot be put back together.
  if (StateStack == nullptr || StateStack->status != ErrorCode::Ok) platform::Halt(0);
}

std::uint32_t PopState() {
  if (StateStack == nullptr || StateStack->count == 0) return 0;
  std::uint32_t value = 0;
  std::memcpy(&value, util::ListGet(StateStack, StateStack->count), sizeof value);
  util::ListDeleteFree(StateStack, StateStack->count);
  return value;
}

std::int32_t HideAbove(std::int32_t from, std::int32_t pos) {
  std::int32_t count = 0;
  for (std::int32_t c = WindowCount(); c >= from; --c) {
    if (!WindowsOverlap(c, pos)) {
      PushState(0);
      continue;
    }
    ++count;
    WindowRec* rec = WindowAt(c);
    if (rec == nullptr) {
      PushState(0);
      continue;
    }
    ScreenState& s = rec->Screen;
    PushState(static_cast<std::uint32_t>(s.State));
    if (s.State > WindowState::Hidden) {
      // Made active first so that it is drawn in full before its picture is taken; a window
      // that cannot draw itself goes straight off with the picture it shows.
      if (HasPaintProc(s)) SetState(WindowState::Active, s);
      SetStateAt(c, WindowState::Hidden);
    }
  }
  return count;
}

void ShowFrom(std::int32_t from) {
  for (std::int32_t i = from; i <= WindowCount(); ++i) {
    const std::uint32_t value = PopState();
    WindowRec* rec = WindowAt(i);
    if (rec != nullptr && value > 0) SetState(static_cast<WindowState>(value), rec->Screen);
  }
}

// --- Creation and life cycle ----------------------------------------------------------------

WindowHandle CreateWindowEx(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                            const ShortString& title, const ShortString& status_text, bool save_back,
                            bool own_image_saved, std::uint32_t flags) {
  if (WindowList == nullptr) return WindowHandle::None;
  WindowRec* rec = platform::NewRec<WindowRec>();
  if (rec == nullptr) return WindowHandle::None;
  InitWindowRec(*rec, x1, y1, x2, y2, title, status_text, save_back, own_image_saved, flags);
  const WindowHandle h = AddWindow(rec);
  if (h == WindowHandle::None) {
    FreeScrollBar(rec->VertBar);
    FreeScrollBar(rec->HorBar);
    platform::DisposeRec(rec);
  }
  return h;
}

WindowHandle CreateWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                          const ShortString& title, const ShortString& status_text, std::uint32_t flags) {
  return CreateWindowEx(x1, y1, x2, y2, title, status_text, gfx::SaveBack, false, flags);
}

void OpenWindow(WindowHandle handle) {
  WindowRec* rec = FindWindow(handle);
  if (rec == nullptr || rec->Screen.State != WindowState::Closed) return;
  const std::int32_t pos = WindowPos(handle);
  if (!OnTop(pos)) util::ListMoveToEnd(WindowList, pos);
  Open(*rec);
}

namespace {

// The drawing state in force and what the window on top asked for when it was last made active.
// The idle loops of the viewer and the choosers make their window active at every poll: where
// neither side changed since, making it active again would set the very same state.
struct Activation {
  const ScreenState* screen = nullptr;
  Rect window_view, inner_view;
  gfx::TextCursor inner_cursor{};
  gfx::GraphState asked{};
  gfx::GraphState state{};
  gfx::ViewRectType view;
  gfx::TextCursor cursor{};
};
Activation LastActivation;

bool SameRect(const Rect& a, const Rect& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
bool SameCursor(const gfx::TextCursor& a, const gfx::TextCursor& b) {
  return a.wind_min == b.wind_min && a.wind_max == b.wind_max && a.column == b.column && a.row == b.row &&
         a.attr == b.attr;
}
bool SameView(const gfx::ViewRectType& a, const gfx::ViewRectType& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// Remembers the state in force now and the window's own.
void NoteActivation(const ScreenState& s) {
  Activation& a = LastActivation;
  a.screen = &s;
  a.window_view = s.WindowView;
  a.inner_view = s.InnerView;
  a.inner_cursor = s.InnerCursor;
  a.asked = *s.DrawState;
  gfx::CaptureGraphState(&a.state);
  a.view = gfx::ViewRect;
  gfx::SaveTextCursor(a.cursor);
}

// Whether the state in force and the window's own are those remembered.
bool SameAsNoted(const ScreenState& s) {
  const Activation& a = LastActivation;
  if (a.screen != &s || !SameRect(a.window_view, s.WindowView) || !SameRect(a.inner_view, s.InnerView) ||
      !SameCursor(a.inner_cursor, s.InnerCursor) || !SameView(a.view, gfx::ViewRect) ||
      std::memcmp(&a.asked, s.DrawState, sizeof a.asked) != 0)
    return false;
  gfx::TextCursor cursor;
  gfx::SaveTextCursor(cursor);
  if (!SameCursor(a.cursor, cursor)) return false;
  gfx::GraphState now;
  gfx::CaptureGraphState(&now);
  return std::memcmp(&a.state, &now, sizeof now) == 0;
}

}  // namespace

void ActivateWindow(WindowHandle handle) {
  WindowRec* rec = FindWindow(handle);
  if (rec == nullptr) return;
  ScreenState& s = rec->Screen;
  const std::int32_t pos = WindowPos(handle);
  if (s.State == WindowState::Closed || pos == 0) {
    gfx::ApplyGraphState(s.DrawState);
    gfx::RestoreView(s.InnerView);
    gfx::RestoreTextCursor(s.InnerCursor);
    return;
  }
  if (OnTop(pos)) {
    if (s.State == WindowState::Active && s.DrawState != nullptr && SameAsNoted(s)) {
      // Nothing to set again; what the activation would also do: the viewport found becomes the
      // outer one, and the font's choice clears the graphics result.
      gfx::GetView(s.OuterView);
      platform::GraphResult();
      return;
    }
    // A hidden window on top has to come back to be the drawing target.
    Display(s, s.State != WindowState::Hidden);
    if (s.DrawState != nullptr) NoteActivation(s);
    return;
  }
  if (!gfx::ReDrawAll) {
    if (HideAbove(pos + 1, pos) > 0) SetStateAt(pos, WindowState::Hidden);
    ShowFrom(pos + 1);
  }
  util::ListMoveToEnd(WindowList, pos);
  Display(s, KeepsPicture(*rec));
}

void DeactivateWindow(WindowHandle handle) {
  WindowRec* rec = FindWindow(handle);
  if (rec == nullptr || rec->Screen.State < WindowState::Inactive) return;
  ScreenState& s = rec->Screen;
  if (s.State == WindowState::Active) {
    SetState(WindowState::Inactive, s);
    return;
  }
  const std::int32_t pos = WindowPos(handle);
  if (!OnTop(pos)) {
    HideAbove(pos + 1, pos);
    SetStateAt(pos, WindowState::Hidden);
    ShowFrom(pos + 1);
  } else {
    SetStateAt(pos, WindowState::Hidden);
  }
}

void FreeWindow(WindowHandle handle) {
  if (!IsWindowOpen(handle)) return;
  WindowRec* rec = FindWindow(handle);
  if (rec->Screen.State != WindowState::Closed) CloseScreenState(rec->Screen);
  FreeScrollBar(rec->VertBar);
  FreeScrollBar(rec->HorBar);
  util::ListDeleteFree(WindowList, WindowPos(handle));
}

void CloseWindow(WindowHandle handle) {
  // A window never opened has nothing on the screen; taking the windows above off and putting
  // them back one position lower would hand their states to the wrong windows.
  if (!IsWindowOpen(handle)) return;
  const std::int32_t pos = WindowPos(handle);
  const WindowRec* rec = WindowAt(pos);
  // Under ReDrawAll every window is drawn again below anyway.
  const bool lost = rec != nullptr && !gfx::ReDrawAll && LostBackground(rec->Screen);
  const Rect area = rec != nullptr ? WindowRect(*rec) : Rect{};
  if (OnTop(pos) || gfx::ReDrawAll) {
    FreeWindow(handle);
    if (lost) RepaintUnder(pos, area);
  } else {
    HideAbove(pos + 1, pos);
    FreeWindow(handle);
    if (lost) RepaintUnder(pos, area);
    ShowFrom(pos);
  }
  if (gfx::ReDrawAll) RefreshAllWindows();
  gfx::ClipArea = gfx::SavedClipArea;
}

void CloseAllWindows() {
  // After the memory manager reported a shortage, repainting would only make it worse.
  if (gfx::ReDrawAll) {
    for (std::int32_t pos = WindowCount(); pos >= 1; --pos)
      FreeWindow(WindowHandleAt(pos));
  } else if (memory::VMMError != ErrorCode::VmmShortage) {
    for (std::int32_t pos = WindowCount(); pos >= 1; --pos)
      CloseWindow(WindowHandleAt(pos));
  }
}

void RefreshAllWindows() {
  if (gfx::UsePages) gfx::SetWorkPage(static_cast<std::int16_t>(1 - gfx::ShownPage()));
  if (memory::VMMError != ErrorCode::VmmShortage)
    for (std::int32_t pos = 1; pos <= WindowCount(); ++pos)
      if (WindowRec* rec = WindowAt(pos)) Display(rec->Screen, false);
  if (gfx::UsePages) gfx::SetShownPage(gfx::WorkPage);
}

void MaximiseWindow(WindowHandle handle) {
  if (WindowRec* rec = FindWindow(handle)) MaximiseWindow(*rec);
}

// --- Content --------------------------------------------------------------------------------

std::uint8_t AddPaintProc(WindowHandle handle, PaintProc proc) {
  WindowRec* rec = FindWindow(handle);
  return rec == nullptr ? 0 : AddPaintProc(rec->Screen, proc);
}

void SetSlotObject(WindowHandle handle, std::uint8_t slot, void* object, std::uint8_t kind) {
  if (WindowRec* rec = FindWindow(handle)) SetSlotObject(rec->Screen, slot, object, kind);
}

void SetWindowTitle(const ShortString& title, WindowHandle handle) {
  WindowRec* rec = FindWindow(handle);
  if (rec == nullptr) return;
  rec->Screen.Title = title.Copy(1, kMaxTitle);
  if (rec->Screen.State == WindowState::Closed || !rec->HasTitle) return;
  input::MouseHidden hidden;
  const gfx::GraphStateSaved saved;
  gfx::RestoreView(rec->Screen.WindowView);
  Redraw(*rec);
}

void CaptureWindowView(WindowHandle handle) {
  if (WindowRec* rec = FindWindow(handle)) Accept(rec->Screen);
}

void RedrawDecorations(ScreenState& state) {
  WindowRec* rec = FindWindow(state.Handle);
  if (rec == nullptr) return;
  gfx::RestoreView(state.WindowView);
  Redraw(*rec);
  gfx::RestoreView(state.InnerView);
}

// --- Input ----------------------------------------------------------------------------------

HitResult DispatchClick(const input::MouseState& event) {
  HitResult r;
  if (!event.left) return r;
  for (std::int32_t c = WindowCount(); c >= 1; --c) {
    WindowRec* rec = WindowAt(c);
    // A window never opened (or closed) shows nothing that could be clicked.
    if (rec == nullptr || rec->Screen.State == WindowState::Closed) continue;
    if ((rec->Flags & WF_NOCLICK) == 0 && PointInRect(event.x, event.y, WindowRect(*rec))) {
      Rect remembered;
      gfx::GetView(remembered);
      const bool differs = !(remembered == rec->Screen.InnerView);
      const WindowHandle top = WindowHandleAt(WindowCount());
      const WindowHandle target = rec->Screen.Handle;
      ActivateWindow(target);
      r = WindowHit(*rec, event);
      if (gfx::ReDrawAll && (r.code & kHitToTop)) RefreshAllWindows();
      // A flag, not an amount: the codes of a move (34) and of a restore (164) hold it already,
      // and adding it again would turn them into codes without it.
      if (target != top) r.code = static_cast<std::int16_t>(r.code | kHitToTop);
      if (differs) gfx::RestoreView(remembered);
      return r;
    }
    if ((rec->Flags & WF_MODAL) && !PointInRect(event.x, event.y, WindowRect(*rec))) return r;
  }
  return r;
}

// --- Module start ---------------------------------------------------------------------------

void InitWinsMan() {
  if constexpr (gfx::TraceInit) text::ConWriteLn("Init WinsMan");
  util::ListNew(WindowList);
  errors::AddExitProc(DoneWinsMan);
}

void DoneWinsMan() {
  if (WindowList == nullptr) return;
  CloseAllWindows();
  // Windows created but never opened are still listed, with their bars.
  for (std::int32_t pos = 1; pos <= WindowCount(); ++pos)
    if (WindowRec* rec = WindowAt(pos)) {
      if (rec->Screen.DrawState != nullptr) platform::DisposeRec(rec->Screen.DrawState);
      FreeScrollBar(rec->VertBar);
      FreeScrollBar(rec->HorBar);
    }
  util::ListFree(WindowList);
}

void InitStateStack() {
  util::ListNew(StateStack);
  errors::AddExitProc(DoneStateStack);
}

void DoneStateStack() {
  util::ListFree(StateStack);
}

void StopWinsMan() {
  DoneWinsMan();
  WindowList = nullptr;
  NextWindowHandle = 0;
  FrameHeight = 2;
  ButtonHeight = 10;
}

}  // namespace windows
