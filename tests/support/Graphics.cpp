#include "support/Graphics.h"

#include <cstdlib>
#include <filesystem>

#include "gfx/SetGraph.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "util/FilesPaths.h"
#include "support/Golden.h"

namespace gfxtest {

void SetSwitches(const std::vector<std::string>& switches) {
  static std::vector<std::string> args;
  args.assign({"plotix"});
  args.insert(args.end(), switches.begin(), switches.end());
  std::vector<const char*> argv;
  for (const std::string& a : args)
    argv.push_back(a.c_str());
  platform::SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

void StartGraphics(const std::vector<std::string>& switches, const char* adapter) {
  platform::InitHeap();
  setenv("PLOTIX_ADAPTER", adapter, 1);
  SetSwitches(switches);
  util::InitFilesPaths();
  util::ListFree(gfx::FontTable);
  gfx::InitGraphSupport();
  gfx::BgiDir = platform::DosPathOf(ZUL_DIR);
  gfx::RegisterLinkedGraphics();
  gfx::SetGraph();
}


::testing::AssertionResult MatchesGolden(const std::string& name, const platform::IndexedImage& image) {
  return e2e::MatchesGolden("gfx", name, image);
}

}  // namespace gfxtest
