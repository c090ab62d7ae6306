// Screen states of windows, their changes, and the paint slots.
#include "windows/ScreenStates.h"

#include "gfx/Draw.h"
#include "input/KeyMouse.h"
#include "platform/clock/Clock.h"
#include "platform/heap/Heap.h"
#include "platform/sound/Sound.h"
#include "util/LinkList.h"
#include "windows/Images.h"

namespace windows {

// Display raises this before it paints, so a paint procedure already sees the new count. Prepare
// does not touch it.
std::uint32_t RepaintCount = 0;

namespace {

// Runs the paint procedures in slot order. The width and height are read again for each slot, so a
// procedure that leaves another viewport behind hands its size on to the next one.
void Paint(ScreenState& s) {
  input::MouseHidden hidden;
  gfx::ApplyGraphState(s.DrawState);
  // The drawing state keeps the viewport of the last accept; a window moved or resized since
  // has its client area only in InnerView.
  gfx::RestoreView(s.InnerView);
  for (int i = 0; i < s.SlotCount && i < kPaintSlots; ++i) {
    if (s.PaintProcs[i] == nullptr) continue;
    const std::int16_t w = gfx::ViewWidth();
    const std::int16_t h = gfx::ViewHeight();
    s.PaintProcs[i](s, 0, 0, w, h);
  }
}

}  // namespace

// Overwrites the handles and pointers without freeing them, so the record must hold no pictures or
// drawing state yet. The title, the inner and outer views and the cursors are not set here.
void InitScreenState(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, bool save_back,
                     bool own_image_saved, ScreenState& s) {
  s.WindowView = {x1, y1, x2, y2};
  s.SaveBack = save_back;
  s.OwnImageSaved = own_image_saved;
  s.BackImage = s.OwnImage = 0;
  for (int i = 0; i < kPaintSlots; ++i) {
    s.PaintProcs[i] = nullptr;
    s.SlotObject[i] = nullptr;
    s.SlotKind[i] = 0;
  }
  s.SlotCount = 0;
  s.DrawState = nullptr;
  s.State = WindowState::Closed;
  s.Handle = WindowHandle::None;
}

void Accept(ScreenState& s) {
  gfx::GetView(s.InnerView);
  gfx::SaveTextCursor(s.InnerCursor);
  // The record is made on the first accept and reused afterwards; making another would lose the
  // pointer that CloseScreenState frees.
  if (s.DrawState == nullptr)
    gfx::NewGraphState(s.DrawState);
  else
    gfx::CaptureGraphState(s.DrawState);
}

bool HasPaintProc(const ScreenState& s) {
  return s.SlotCount > 0 && s.PaintProcs[0] != nullptr;
}

void Prepare(ScreenState& s) {
  if (s.State != WindowState::Closed) {
    WarningTone();
    return;
  }
  // The outer view and cursor have to be read before the viewport switches to the window, and the
  // background saved before the area is cleared.
  gfx::GetView(s.OuterView);
  gfx::SaveTextCursor(s.OuterCursor);
  gfx::RestoreView(s.WindowView);
  if (s.SaveBack)
    SaveViewImage(s.BackImage);
  else
    s.BackImage = 0;
  {
    input::MouseHidden hidden;
    gfx::ClearView();
  }
  Accept(s);
  // This is a picture of the area just cleared. Cover replaces it with the real content when the
  // window is hidden.
  if (s.OwnImageSaved && s.PaintProcs[0] == nullptr)
    SaveViewImage(s.OwnImage);
  else
    s.OwnImage = 0;
  s.State = WindowState::Active;
}

void Display(ScreenState& s, bool keep_content) {
  if (s.State == WindowState::Closed) return;
  gfx::GetView(s.OuterView);
  gfx::RestoreView(s.WindowView);
  if (!keep_content) {
    ++RepaintCount;
    // Only a Hidden window has the bare background on the screen. Saving from Inactive or Active
    // would store the window's own pixels as its background.
    if (s.State == WindowState::Hidden && s.SaveBack) {
      FreeImage(s.BackImage);
      SaveViewImage(s.BackImage);
    }
    if (s.SlotCount > 0) {
      Paint(s);
    } else if (s.OwnImageSaved) {
      gfx::RestoreView(s.WindowView);
      if (s.OwnImage != 0) {
        RestoreImage(s.OwnImage);
        // The picture is used up by drawing it. With the flag cleared as well, the next picture
        // comes from Cover when it hides the window.
        FreeImage(s.OwnImage);
      } else {
        gfx::ClearView();
      }
      s.OwnImageSaved = false;
    } else {
      gfx::ClearView();
    }
  }
  s.State = WindowState::Active;
  gfx::ApplyGraphState(s.DrawState);
  gfx::RestoreView(s.InnerView);
  gfx::RestoreTextCursor(s.InnerCursor);
}

void Cover(ScreenState& s) {
  switch (s.State) {
    case WindowState::Closed:
    case WindowState::Hidden:
      WarningTone();
      return;
    case WindowState::Active:
      // The pixels stay as they are on this step; just the state and, below, the viewport change.
      s.State = WindowState::Inactive;
      break;
    case WindowState::Inactive:
      // SaveViewImage and RestoreImage both work on the current viewport, so it must be the whole
      // window before either runs.
      gfx::RestoreView(s.WindowView);
      gfx::RestoreTextCursor(s.InnerCursor);
      // Freed first because SaveViewImage overwrites the handle.
      FreeImage(s.OwnImage);
      if (s.PaintProcs[0] == nullptr || s.SlotCount == 0) {
        s.OwnImageSaved = true;
        SaveViewImage(s.OwnImage);
      }
      {
        input::MouseHidden hidden;
        if (s.SaveBack && s.BackImage != 0)
          RestoreImage(s.BackImage);
        else
          gfx::ClearView();
      }
      s.State = WindowState::Hidden;
      break;
  }
  gfx::RestoreView(s.OuterView);
}

void CloseScreenState(ScreenState& s) {
  if (s.State == WindowState::Closed) {
    WarningTone();
    return;
  }
  gfx::RestoreView(s.WindowView);
  {
    input::MouseHidden hidden;
    if (s.SaveBack && s.BackImage != 0)
      RestoreImage(s.BackImage);
    else
      gfx::ClearView();
  }
  gfx::RestoreView(s.OuterView);
  gfx::RestoreTextCursor(s.OuterCursor);
  // Pictures are freed whatever the flags say: a handle left behind would be a block that
  // nobody frees until the program ends.
  FreeImage(s.BackImage);
  FreeImage(s.OwnImage);
  if (s.DrawState != nullptr) platform::DisposeRec(s.DrawState);
  // Objects of other kinds are left alone. An owned list's pointer is cleared, so that closing the
  // window again after a reopening does not free it twice.
  for (int i = 0; i < s.SlotCount && i < kPaintSlots; ++i)
    if (s.SlotObject[i] != nullptr && s.SlotKind[i] == kSlotOwnedList) {
      auto* list = static_cast<util::LinkList*>(s.SlotObject[i]);
      util::ListFree(list);
      s.SlotObject[i] = nullptr;
    }
  s.State = WindowState::Closed;
}

void SetState(WindowState target, ScreenState& s) {
  if (target == s.State) return;
  if (target == WindowState::Closed) {
    CloseScreenState(s);
    return;
  }
  // A Closed window cannot be shown from here: its first appearance goes through Prepare.
  switch (s.State) {
    case WindowState::Closed:
      if (target == WindowState::Hidden) {
        WarningTone();
        WarningTone();
      }
      return;
    case WindowState::Hidden:
      Display(s, false);  // Inactive and Active alike end Active
      return;
    case WindowState::Inactive:
      if (target == WindowState::Hidden)
        Cover(s);
      else
        Display(s, false);
      return;
    case WindowState::Active:
      // Each Cover goes down one state, so Active to Hidden takes two calls.
      Cover(s);
      if (target == WindowState::Hidden) Cover(s);
      return;
  }
}

// Slots are numbered from 1, which leaves 0 free to mean not found.
std::uint8_t FindPaintProc(const ScreenState& s, PaintProc proc) {
  for (int i = 0; i < s.SlotCount && i < kPaintSlots; ++i)
    if (s.PaintProcs[i] == proc) return static_cast<std::uint8_t>(i + 1);
  return 0;
}

// Adding a procedure twice gives back its first slot; 0 means that all slots are taken.
std::uint8_t AddPaintProc(ScreenState& s, PaintProc proc) {
  const std::uint8_t found = FindPaintProc(s, proc);
  if (found != 0) return found;
  if (s.SlotCount >= kPaintSlots) return 0;
  s.PaintProcs[s.SlotCount] = proc;
  s.SlotObject[s.SlotCount] = nullptr;
  s.SlotKind[s.SlotCount] = 0;
  return ++s.SlotCount;
}

void SetSlotObject(ScreenState& s, std::uint8_t slot, void* object, std::uint8_t kind) {
  if (slot < 1 || slot > s.SlotCount) return;
  // A former object is replaced without being freed.
  s.SlotObject[slot - 1] = object;
  s.SlotKind[slot - 1] = kind;
}

void WarningTone() {
  platform::Sound(500);
  platform::Delay(50);
  platform::NoSound();
}

}  // namespace windows
