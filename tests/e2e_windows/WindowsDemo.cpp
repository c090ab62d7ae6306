// A small program on the window manager, run headless by its end-to-end test. It paints the
// desktop tile, then acts on keys and mouse clicks and reports what happened on standard
// output:
//
//   1 2 3 4        open window 1..4 (4 covers the whole screen)
//   q w e r        activate window 1..4
//   z x c v        close window 1..4
//   d              deactivate the top window
//   m              "blocks conv N xms N disk N": where the memory manager keeps its blocks
//   Esc            close all windows and end (exit code 0)
//   a left click   "hit CODE DX DY rect X1 Y1 X2 Y2" for the window clicked; code 8 (the
//                  close box) closes it
//
// "/REDRAW" runs with ReDrawAll on, SaveBack off, and repaints on the hidden page.
#include <cstdio>

#include "app/Program.h"
#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Vectors.h"
#include "params/Params.h"
#include "text/ConWrite.h"
#include "util/FilesPaths.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"
#include "windows/private/WindowRec.h"  // the probe reports the windows' records

namespace {

using namespace windows;

WindowHandle handles[4];

void Say(const char* line) {
  text::ConWriteLn(ShortString::FromBytes(line));
}

// Decorations, the client area in the window's colour with a cross of lines, and its number.
void PaintClient(ScreenState& s, std::int16_t, std::int16_t, std::int16_t w, std::int16_t h) {
  RedrawDecorations(s);
  const std::uint8_t slot = FindPaintProc(s, PaintClient);
  const auto colour = static_cast<int>(reinterpret_cast<std::uintptr_t>(s.SlotObject[slot - 1]));
  platform::SetFillStyle(platform::SolidFill, colour);
  gfx::FillBox(0, 0, w, h);
  platform::SetColor(15);
  platform::Line(0, 0, w, h);
  platform::Line(0, h, w, 0);
  platform::SetColor(14);
  gfx::SelectFont(0, 0, 2);
  char n[4];
  std::snprintf(n, sizeof n, "%u", static_cast<unsigned>(s.Handle));
  gfx::WriteText(8, 8, ShortString::FromBytes(n));
}

// The desktop: the tile over the whole screen.
void PaintDesktop(ScreenState&, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  platform::SetFillStyle(platform::SolidFill, 3);
  gfx::FillBox(0, 0, platform::GetMaxX(), platform::GetMaxY());
  gfx::PaintDesktopPattern(1);
}

void CreateWindows() {
  struct Def {
    int x1, y1, x2, y2;
    const char* title;
    std::uint32_t flags;
    std::uintptr_t colour;
  };
  const int max_x = platform::GetMaxX(), max_y = platform::GetMaxY();
  const Def defs[4] = {
      {60, 40, 330, 220, "Первое", WF_FULL, 2},
      {200, 120, 470, 300, "Второе", WF_CLOSE, 4},
      {360, 60, 600, 200, "Третье", WF_BUTTONS, 5},
      {0, 0, max_x, max_y, "", WF_PLAIN, 1},
  };
  for (int i = 0; i < 4; ++i) {
    const Def& d = defs[i];
    handles[i] = CreateWindow(static_cast<std::int16_t>(d.x1), static_cast<std::int16_t>(d.y1),
                              static_cast<std::int16_t>(d.x2), static_cast<std::int16_t>(d.y2), d.title,
                              i == 0 ? "Строка состояния" : "", d.flags);
    const std::uint8_t slot = AddPaintProc(handles[i], PaintClient);
    SetSlotObject(handles[i], slot, reinterpret_cast<void*>(d.colour), 3);
  }
}

void Open(int i) {
  if (IsWindowOpen(handles[i])) return;
  OpenWindow(handles[i]);
  if (WindowRec* rec = FindWindow(handles[i])) Display(rec->Screen, false);
}

void ReportBlocks() {
  int kinds[5] = {};
  for (std::int32_t i = 1; i <= util::ListCount(memory::BlockList); ++i) {
    const auto* b = static_cast<const memory::VMMBlock*>(util::ListGet(memory::BlockList, i));
    if (b != nullptr && b->kind < 5) ++kinds[b->kind];
  }
  char line[80];
  std::snprintf(line, sizeof line, "blocks conv %d xms %d disk %d", kinds[memory::mkConv],
                kinds[memory::mkXMS], kinds[memory::mkDisk]);
  Say(line);
}

void Click(input::MouseState m) {
  const HitResult r = DispatchClick(m);
  // The window clicked is on top now.
  const WindowHandle top = WindowHandleAt(WindowCount());
  char line[120];
  if (const WindowRec* rec = FindWindow(top))
    std::snprintf(line, sizeof line, "hit %d %d %d rect %d %d %d %d", r.code, r.dx, r.dy, rec->X1, rec->Y1,
                  rec->X2, rec->Y2);
  else
    std::snprintf(line, sizeof line, "hit %d %d %d", r.code, r.dx, r.dy);
  Say(line);
  if ((r.code & ~kHitToTop) == kHitClose) CloseWindow(top);
  while (m.left)
    input::MouseGetState(m);
}

void Key(KeyCode k) {
  static const char open_keys[] = "1234", activate_keys[] = "qwer", close_keys[] = "zxcv";
  for (int i = 0; i < 4; ++i) {
    if (k == open_keys[i]) Open(i);
    if (k == activate_keys[i]) ActivateWindow(handles[i]);
    if (k == close_keys[i]) CloseWindow(handles[i]);
  }
  if (k == 'd') DeactivateWindow(WindowHandleAt(WindowCount()));
  if (k == 'm') ReportBlocks();
  if (k == input::kKeyEsc) {
    CloseAllWindows();
    Say("bye");
    platform::Halt(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own start-up, as far as this program needs it.
  app::StartModules(argc, argv, "drivers");
  gfx::SetGraph();

  input::KeyClickOn = false;
  gfx::ReDrawAll = services::ParamPresent("/REDRAW");
  gfx::UsePages = gfx::ReDrawAll;
  gfx::SaveBack = !gfx::ReDrawAll;
  const WindowHandle desktop =
      CreateWindow(0, 0, static_cast<std::int16_t>(platform::GetMaxX()),
                   static_cast<std::int16_t>(platform::GetMaxY()), "", "", WF_NOCLICK | WF_PLAIN);
  AddPaintProc(desktop, PaintDesktop);
  OpenWindow(desktop);
  RefreshAllWindows();
  CreateWindows();
  Say("ready");
  for (;;) {
    if (input::KeyReady()) {
      Key(input::GetKey());
      continue;
    }
    input::MouseState m;
    input::MouseGetState(m);
    if (m.left) Click(m);
  }
}
