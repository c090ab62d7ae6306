// help_metrics: measures, for the help compiler, what the help window leaves for the text.
//
//   help_metrics FONT_DIR OUTPUT
//
// It starts graphics headless on the default screen (640x350) with the driver and font files
// of FONT_DIR, takes the font settings as the program takes them where no settings file has
// been saved (the help font among them), opens the help window as F1 opens it, and writes:
//
//   room N          the pixels one line of the window's text area shows
//   char C W        the width of character C (CP866 code 0..255) in the help font
//
// A line of text is as wide as the sum of its characters' widths, so this is all the compiler
// needs to tell which lines need the horizontal scroll bar.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "help/GrHelp.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/runtime/Runtime.h"
#include "services/ComFace.h"
#include "util/FilesPaths.h"
#include "util/TextBufs.h"
#include "windows/WinsMan.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: help_metrics FONT_DIR OUTPUT\n";
    return 2;
  }
  // No window and no input: nothing here waits for a user.
  setenv("PLOTIX_VIDEO", "headless", 1);
  unsetenv("PLOTIX_INPUT");
  platform::SetCommandLine(1, argv);
  platform::StartMachine();
  util::InitFilesPaths();
  errors::InitExitChain();
  input::InitMouse();
  gfx::InitGraphSupport();
  errors::ErrorInit();
  memory::XmsInit();
  memory::InitVMM();
  windows::InitStateStack();
  windows::InitWinsMan();
  util::InitTextBufs(errors::AddExitProc);
  gfx::RegisterLinkedGraphics();

  gfx::BgiDir = util::AddBackslash(platform::DosPathOf(argv[1]));
  gfx::SetGraph();
  services::LoadFontSettings();

  // The help window as ShowHelp opens it, with the viewer's font set as it sets it.
  const Rect r = help::HelpWindowRect(static_cast<std::int16_t>(platform::GetMaxX()),
                                      static_cast<std::int16_t>(platform::GetMaxY()));
  const WindowHandle window = windows::CreateWindow(r.x1, r.y1, r.x2, r.y2, "", "", windows::WF_FULL);
  windows::OpenWindow(window);
  gfx::SelectFont(gfx::HelpFont, 0, gfx::HelpFontSize);
  const int room = gfx::ViewWidth();

  std::ofstream out(argv[2], std::ios::trunc);
  out << "room " << room << "\n";
  for (int c = 0; c < 256; ++c)
    out << "char " << c << " " << platform::TextWidth(ShortString::Chars(static_cast<std::uint8_t>(c), 1))
        << "\n";
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
