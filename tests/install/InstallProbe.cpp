// A program placed beside an installed plotix, standing in for it: it starts the modules that find the
// program's files as plotix does, enters graphics headless with the driver file of the
// installation (nothing linked in), and reports, one "name value" line each:
//
//   data DIR / user DIR     the two halves of the program's directory (Linux paths)
//   help CODE HOSTPATH      the result of loading the help file, and the file read
//   bgidir DOSDIR           where the driver and font files were looked for
//   graph CODE WxH          the graphics result with the installed EGAVGA driver file
//   font CODE               the result of selecting the sans-serif font file
//   settings CODE           writing the settings file SAVE\standard.ini, and then
//   log                     the error log entry written
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/Program.h"
#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "gfx/SetGraph.h"
#include "help/HelpLoader.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "services/IniStore.h"
#include "util/FilesPaths.h"

int main(int argc, char** argv) {
  platform::InitHeap();
  // The probe stands in for the plotix beside it: the program's files are named after it.
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 1;
  std::string self(exe, static_cast<std::size_t>(n));
  platform::SetProgramPath(self.substr(0, self.rfind('/') + 1) + "plotix");
  // The program's own start-up, as far as this program needs it.
  app::StartModules(argc, argv, "vmm");

  std::printf("data %s\nuser %s\n", platform::ProgramDataDir().c_str(), platform::ProgramUserDir().c_str());
  int help = help::LoadHelpFile(help::HelpFileName());
  std::printf("help %d %s\n", help, platform::HostPath(help::HelpFileName()).c_str());
  std::printf("bgidir %s\n", gfx::BgiDir.ToUtf8().c_str());

  int driver = platform::Detect, mode = 0;
  platform::InitGraph(driver, mode, util::AddBackslash(gfx::BgiDir));
  int graph = platform::GraphResult();
  std::printf("graph %d %dx%d\n", graph, platform::GetMaxX() + 1, platform::GetMaxY() + 1);
  platform::SetTextStyle(3, 0, 4);
  std::printf("font %d\n", platform::GraphResult());
  platform::CloseGraph();

  const ShortString settings = util::ProgramDir + "SAVE\\standard.ini";
  std::printf("settings %d\n", services::IniWriteStr("Probe", "Run", "1", settings));
  errors::ErrorLog(ErrorCode::Ok, "install probe", "probe", 0);
  std::printf("log\n");
  return 0;
}
