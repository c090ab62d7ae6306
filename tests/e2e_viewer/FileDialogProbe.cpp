// A small program over the file selection dialog: it starts the modules in the program's
// order, enters graphics and runs SelectFile once with the arguments
//
//   mask M        the first text of the name field ("*.*" by default)
//   listfirst     the listing before the name field (when the mask has wildcards)
//
// and reports the outcome:
//
//   lineh H       the height of a listing line in the dialog's font
//   name N cancelled C
#include <cstdio>
#include <cstring>

#include "app/Program.h"
#include "dialogs/FileDialog.h"
#include "dialogs/GrEdStr.h"
#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "gfx/Colors.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/console/Console.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/runtime/Runtime.h"
#include "util/FilesPaths.h"
#include "viewer/ListViewer.h"
#include "windows/WinsMan.h"

int main(int argc, char** argv) {
  // The program's own start-up, as far as this program needs it.
  app::StartModules(argc, argv, "filedialog");
  ShortString mask = "*.*"_s;
  bool type_first = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "mask") && i + 1 < argc) mask = ShortString::FromUtf8(argv[++i]);
    if (!std::strcmp(argv[i], "listfirst")) type_first = false;
  }

  errors::ErrorLogOn = false;
  gfx::SetGraph();

  gfx::SelectFont(gfx::FileDialogFont, 0, static_cast<std::uint16_t>(platform::GetMaxY() / 250 + 4));
  char line[300];
  std::snprintf(line, sizeof line, "lineh %d", static_cast<int>(Round(gfx::MarkedTextHeight("ABC"_s))));
  platform::ConsoleWriteLn(ShortString::FromBytes(line));

  ShortString name;
  bool cancelled = false;
  dialogs::SelectFile(name, mask, cancelled, type_first);
  std::snprintf(line, sizeof line, "name %s cancelled %d", name.ToUtf8().c_str(), cancelled);
  platform::ConsoleWriteLn(ShortString::FromBytes(line));
  platform::Halt(0);
}
