/*
 * Brings up the graphics on the machine fixture, with no input source, as a list of modules that
 * ends with the switch to graphics mode, and compares images under the suite name "gfx".
 */
#include "support/Graphics.h"

#include "gfx/SetGraph.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "util/FilesPaths.h"
#include "support/Golden.h"

namespace gfxtest {

void GraphicsTest::StartGraphics(const std::vector<std::string>& switches, const char* adapter) {
  e2e::MachineOptions machine;
  machine.heap = platform::kDefaultHeapSize;
  machine.switches = switches;
  machine.adapter = adapter;
  machine.input = e2e::MachineInput::kNone;
  machine.modules = {
      {"files", util::InitFilesPaths, util::StopFilesPaths},
      {"graphics", gfx::InitGraphSupport, gfx::StopGraphSupport},
      {"drivers", gfx::RegisterLinkedGraphics, gfx::ForgetLinkedGraphics},
      {"screen",
       [] {
         // SetGraph runs last because it needs the drivers registered by the entry before it, and
         // BgiDir has to be set first.
         gfx::BgiDir = platform::DosPathOf(ZUL_DIR);
         gfx::SetGraph();
       },
       nullptr},
  };
  StartMachine(machine);
}

::testing::AssertionResult MatchesGolden(const std::string& name, const platform::IndexedImage& image) {
  return e2e::MatchesGolden("gfx", name, image);
}

}  // namespace gfxtest
