// A small program over graphics start-up and the key and mouse input: it starts the modules
// in the program's order, enters graphics with SetGraph, reports what it got, then reports
// every key and every change of the mouse buttons until Esc.
//
//   mode WxH colours N driver D
//   buttons T F L D              the button colour set
//   switches saveback S redraw R pages P
//   fonts menu M dialog D
//   mouse present P shape S shown C
//   key K                        a key from GetKey
//   mouse X Y L R M              the buttons changed (1 pressed)
//   flushed                      after the key "f": FlushInput
//   clicks N                     at the end: tones the key clicks sounded
#include <cstdio>

#include "app/Program.h"
#include "errors/ExitChain.h"
#include "gfx/Colors.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "platform/console/Console.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/runtime/Runtime.h"
#include "platform/sound/Sound.h"
#include "util/FilesPaths.h"

namespace {

void (*SpeakerBefore)(unsigned) = nullptr;
int Clicks = 0;
void CountTone(unsigned hz) {
  if (hz != 0) ++Clicks;
  if (SpeakerBefore) SpeakerBefore(hz);
}

void Print(const char* format, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) {
  char line[120];
  std::snprintf(line, sizeof line, format, a, b, c, d, e);
  platform::ConsoleWriteLn(ShortString::FromBytes(line));
}

void ReportClicks() {
  Print("clicks %d", Clicks);
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own start-up, as far as this program needs it.
  app::StartModules(argc, argv, "drivers");
  SpeakerBefore = platform::SpeakerHook;
  platform::SpeakerHook = CountTone;

  errors::AddExitProc(ReportClicks);

  gfx::SetGraph();
  Print("mode %dx%d colours %d driver %d", platform::GetMaxX() + 1, platform::GetMaxY() + 1,
        platform::GetMaxColor() + 1, gfx::GraphDriver);
  const gfx::ButtonColorSet& b = gfx::ButtonColors;
  Print("buttons %d %d %d %d", b.text, b.fill, b.light, b.dark);
  Print("switches saveback %d redraw %d pages %d", gfx::SaveBack, gfx::ReDrawAll, gfx::UsePages);
  Print("fonts menu %d dialog %d", gfx::MenuFont, gfx::DialogFont);
  Print("mouse present %d shape %d shown %d", input::MousePresent, input::MouseDriver.shape, input::MouseDriver.show_count);

  int buttons = 0;
  for (;;) {
    input::RunIdleProcs();
    if (input::KeyReady()) {
      const KeyCode k = input::GetKey();
      Print("key %d", k);
      if (k == input::kKeyEsc) break;
      if (k == 'f') {
        input::FlushInput();
        Print("flushed");
      }
      continue;
    }
    if (!input::MousePresent) continue;
    input::MouseState s;
    input::MouseGetState(s);
    const int now = s.left | s.right << 1 | s.middle << 2;
    if (now != buttons) {
      buttons = now;
      Print("mouse %d %d %d %d %d", s.x, s.y, s.left, s.right, s.middle);
    }
  }
  platform::Halt(0);
}
