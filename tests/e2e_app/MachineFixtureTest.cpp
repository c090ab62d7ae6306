// The machine fixture: the program's modules started as far as a named one, and stopped back
// to their start values, so that the same start gives the same state test after test.
#include <gtest/gtest.h>

#include <string>

#include "app/Program.h"
#include "errors/ExitChain.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/runtime/Runtime.h"
#include "support/ProgramMachine.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"
#include "windows/WinsMan.h"
#include "windows/private/WindowRec.h"  // the window list itself, to see it made and gone

namespace {

class Machine : public e2e::ProgramMachineTest {};

// Which module's state exists after starting up to each name.
struct StopCase {
  const char* last;
  bool files, exits, fonts, vmm, windows, keyboard;
};
const StopCase kStops[] = {
    {"machine", false, false, false, false, false, false},
    {"files", true, false, false, false, false, false},
    {"graphics", true, true, true, false, false, false},
    {"vmm", true, true, true, true, false, false},
    {"windows", true, true, true, true, true, false},
    {"keyboard", true, true, true, true, true, true},
    {"comface", true, true, true, true, true, true},
};

TEST_F(Machine, StartsAsFarAsTheNamedModuleAndStopsBackToNothing) {
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.last);
    StartMachine(c.last);
    EXPECT_NE(platform::InputIdle, nullptr);  // the machine is always there
    EXPECT_EQ(util::OpenFiles != nullptr, c.files);
    EXPECT_EQ(errors::ExitChain != nullptr, c.exits);
    EXPECT_EQ(gfx::FontTable != nullptr, c.fonts);
    EXPECT_EQ(memory::MouseCursorProc != nullptr, c.vmm);
    EXPECT_EQ(windows::WindowList != nullptr, c.windows);
    EXPECT_EQ(input::KeyFilter(7), 7);
    app::StopModules();
    EXPECT_EQ(platform::InputIdle, nullptr);
    EXPECT_EQ(util::OpenFiles, nullptr);
    EXPECT_EQ(errors::ExitChain, nullptr);
    EXPECT_EQ(gfx::FontTable, nullptr);
    EXPECT_EQ(memory::MouseCursorProc, nullptr);
    EXPECT_EQ(windows::WindowList, nullptr);
    EXPECT_EQ(windows::NextWindowHandle, 0u);
  }
}

TEST_F(Machine, AnUnknownModuleStartsNothing) {
  static char name[] = "plotix";
  static char* argv[] = {name, nullptr};
  EXPECT_FALSE(app::StartModules(1, argv, "nosuchmodule"));
  EXPECT_EQ(platform::InputIdle, nullptr);
  EXPECT_EQ(app::ModuleNames().front(), "machine");
  EXPECT_EQ(app::ModuleNames().back(), "comface");
}

// Two runs of the same start in one process see the same state: the same first window
// handle, the same exit procedures.
TEST_F(Machine, ASecondStartGivesTheSameState) {
  WindowHandle first[2];
  std::int32_t exits[2];
  for (int run = 0; run < 2; ++run) {
    StartMachine("keyboard");
    exits[run] = util::ListCount(errors::ExitChain);
    first[run] = windows::CreateWindow(10, 10, 200, 100, "", "", windows::WF_PLAIN);
    app::StopModules();
  }
  EXPECT_EQ(first[0], first[1]);
  EXPECT_EQ(exits[0], exits[1]);
  EXPECT_GT(exits[0], 0);
}

}  // namespace
