// A small program over the list viewer: it starts the modules in the program's order, enters
// graphics, opens a full window and shows a list of numbered lines in it, in view or choice
// mode, as the arguments say:
//
//   view | choose     the mode (view by default)
//   lines N           the number of lines (200)
//   remember R        the list's remembered line at the first call (0)
//   font F            the font of choice mode (0)
//   nowin             no window: the viewer gets a handle of no window
//   source            view mode over a line source that makes the same lines on demand
//                     instead of the list ("made M" after each call: the lines it made)
//   cover             after the last call: a window over the viewer's window, a key, that
//                     window closed, a key
//   typeahead         no viewer: lines 1..30 drawn interruptibly with a key already typed,
//                     then again without interruption ("drawn D last L" after each: D whether
//                     the drawing finished, L the list's remembered line, the last line drawn)
//   ref TOP COL       no viewer: lines TOP.. from character COL written straight into the
//                     client area (the picture a page should give), then a key
//
// It reports where things are and what each call of the viewer gave; the viewer is called
// again while a call ends with Enter:
//
//   client X1 Y1 X2 Y2      the client area on the screen
//   vbar X1 Y1 X2 Y2        the vertical bar on the screen (and hbar the horizontal one)
//   close X Y               a point in the close box
//   result R cancelled C exit K user U vpos V hpos H
//   covered, uncovered
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Program.h"
#include "dialogs/GrEdStr.h"
#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/console/Console.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/runtime/Runtime.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"
#include "viewer/ListViewer.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"
#include "windows/private/WindowRec.h"  // the probe reports the windows' records

namespace {

void Print(const char* format, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0, int f = 0, int g = 0) {
  char line[160];
  std::snprintf(line, sizeof line, format, a, b, c, d, e, f, g);
  platform::ConsoleWriteLn(ShortString::FromBytes(line));
}

// Line n: a letter to search for after two blanks, the number, and a ruler of digits that
// starts at another digit on every line, so that a shift by any column shows.
ShortString MakeLine(int n) {
  char buf[200];
  int len = std::snprintf(buf, sizeof buf, "  %c line %03d |", 'A' + (n - 1) % 26, n);
  while (len < 150) {
    buf[len] = static_cast<char>('0' + (n + len) % 10);
    ++len;
  }
  buf[len] = 0;
  return ShortString::FromBytes(buf);
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own start-up, as far as this program needs it.
  app::StartModules(argc, argv, "drivers");

  bool choose = false, nowin = false, cover = false, ref = false, typeahead = false, source = false;
  int lines = 200, remember = 0, font = 0, ref_top = 1, ref_col = 1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto next = [&]() { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
    if (!std::strcmp(a, "choose"))
      choose = true;
    else if (!std::strcmp(a, "view"))
      choose = false;
    else if (!std::strcmp(a, "lines"))
      lines = next();
    else if (!std::strcmp(a, "remember"))
      remember = next();
    else if (!std::strcmp(a, "font"))
      font = next();
    else if (!std::strcmp(a, "nowin"))
      nowin = true;
    else if (!std::strcmp(a, "cover"))
      cover = true;
    else if (!std::strcmp(a, "source"))
      source = true;
    else if (!std::strcmp(a, "typeahead"))
      typeahead = true;
    else if (!std::strcmp(a, "ref")) {
      ref = true;
      ref_top = next();
      ref_col = next();
    }
  }

  errors::ErrorLogOn = false;
  gfx::SetGraph();

  util::LinkList* list = nullptr;
  util::ListNew(list);
  for (int n = 1; n <= lines && !source; ++n)
    util::ListAddStr(list, MakeLine(n));
  list->user = remember;
  long made = 0;
  viewer::LineSource from;
  from.count = lines;
  from.line = [&made](std::int32_t n) {
    ++made;
    return MakeLine(n);
  };
  from.user = remember;

  WindowHandle win = windows::CreateWindow(20, 20, 620, 330, "Просмотр"_s, ""_s, windows::WF_FULL);
  windows::OpenWindow(win);
  windows::WindowRec* rec = windows::FindWindow(win);
  const Rect& in = rec->Screen.InnerView;
  Print("client %d %d %d %d", in.x1, in.y1, in.x2, in.y2);
  if (rec->VertBar)
    Print("vbar %d %d %d %d", rec->X1 + rec->VertBar->X1, rec->Y1 + rec->VertBar->Y1,
          rec->X1 + rec->VertBar->X2, rec->Y1 + rec->VertBar->Y2);
  if (rec->HorBar)
    Print("hbar %d %d %d %d", rec->X1 + rec->HorBar->X1, rec->Y1 + rec->HorBar->Y1, rec->X1 + rec->HorBar->X2,
          rec->Y1 + rec->HorBar->Y2);
  Print("close %d %d", rec->X1 + windows::FrameWidth + windows::ButtonWidth / 2,
        rec->Y1 + windows::FrameHeight + windows::ButtonHeight / 2);

  if (ref) {
    // The page as it should look, written without the viewer.
    gfx::SelectFont(gfx::ViewerFont, 0, gfx::ViewerFontSize);
    gfx::UseFont(gfx::ViewerFont);
    input::HideMouse();
    gfx::ClearView();
    platform::SetColor(gfx::ListColor);
    const int h = static_cast<int>(Round(gfx::MarkedTextHeight("AAA"_s)));
    for (int n = ref_top, y = 0; n <= lines && y + h - 1 <= in.y2 - in.y1; ++n, y += h)
      gfx::WriteText(0, static_cast<std::int16_t>(y), text::HotCopy(MakeLine(n), ref_col, 255));
    input::ShowMouse();
    input::GetKey();
    platform::Halt(0);
  }

  if (typeahead) {
    input::HideMouse();
    platform::PushKeyWord(static_cast<std::uint16_t>(0x3920));  // Space, typed while the page is drawn
    bool done = false;
    viewer::DrawListLines(list, 1, 30, viewer::kLineClearView | viewer::kLineNewLine, 1, done);
    Print("drawn %d last %d", done, list->user);
    done = true;
    platform::MoveTo(0, 0);
    viewer::DrawListLines(list, 1, 30, viewer::kLineClearView | viewer::kLineNewLine, 1, done);
    Print("drawn %d last %d", done, list->user);
    input::ShowMouse();
    input::GetKey();
    platform::Halt(0);
  }

  const WindowHandle target = nowin ? static_cast<WindowHandle>(999) : win;
  for (;;) {
    bool cancelled = false;
    int result = 0;
    made = 0;
    if (choose)
      result = viewer::ChooseFromList(target, static_cast<std::uint8_t>(font), cancelled, list);
    else if (source)
      viewer::ViewLines(target, from);
    else
      viewer::ViewList(target, list);
    rec = windows::FindWindow(win);
    Print("result %d cancelled %d exit %d user %d vpos %d hpos %d", result, cancelled, input::LastExitKey,
          source ? from.user : list->user, rec->VertBar->Pos, rec->HorBar->Pos);
    if (source) Print("made %d", static_cast<int>(made));
    if (input::LastExitKey != input::kKeyEnter) break;
  }

  if (cover) {
    WindowHandle top = windows::CreateWindow(200, 100, 500, 250, "Сверху"_s, ""_s, windows::WF_CLOSE);
    windows::OpenWindow(top);
    Print("covered");
    input::GetKey();
    windows::CloseWindow(top);
    Print("uncovered");
    input::GetKey();
  }
  platform::Halt(0);
}
