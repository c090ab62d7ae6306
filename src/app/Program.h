#pragma once
// The program itself: the start of every module in its fixed order, the set-up of the
// application (graphics, the result and chart windows, the main menu), the main menu loop and
// the commands it hands to HandleCommand: the version box, the help submenu and the exit
// question. The calculation (110) and results (102) commands come in with the results side.
#include <cstdint>
#include <string_view>
#include <vector>

#include "choice/Menus.h"
#include "platform/console/Console.h"
#include "platform/types/Types.h"
#include "windows/ScreenStates.h"

namespace app {

// Command codes of the application's menus.
inline constexpr std::uint16_t kCmdCalculate = 110;
inline constexpr std::uint16_t kCmdResults = 102;
inline constexpr std::uint16_t kCmdVersion = 104;
inline constexpr std::uint16_t kCmdHelpMenu = 105;
inline constexpr std::uint16_t kCmdExit = 30;

// The window of the result table and the window of the chart; created by SetupApplication
// and kept for the whole run.
extern WindowHandle ResultWindow;
extern WindowHandle ChartWindow;

struct ProgramState {
  // The result window's rectangle: left 20, top 20, right 612, bottom 180 until the set-up
  // fits it to the screen. The window itself is created 10 pixels to the right of its left.
  Rect result_window_rect{20, 20, 612, 180};
  // The console's text mode found at start, put back when the program leaves. Kept whole (not
  // cut to a byte) so that the 43/50-line modes, numbered from 256, come back as they were.
  int saved_text_mode = platform::kCO80;
};
extern ProgramState TheProgram;

// The main menu as initialised data, the working copy the menu loop changes, and the help
// submenu (which remembers its highlighted item from one opening to the next).
extern const input::MenuDef VEKMAINPro;
extern input::MenuDef MainMenu;
extern input::MenuDef VEKHelp;

// Starts every module of the program, lowest layer first, and installs the few procedures a
// lower module calls upward (the error beep's sound, the memory manager's busy pointer).
void StartModules(int argc, char** argv);
// The same up to and including the module named `last` (one of ModuleNames); false, with
// nothing started, for a name that is none of them. Probe programs and tests start as much
// of the program as they need this way, in the program's own order.
bool StartModules(int argc, char** argv, std::string_view last);
// Stops the started modules, last first: each puts its state back to the start values, so
// that the modules can be started again in the same process (tests; the heap is the caller's).
void StopModules();
// The names of the modules in their start order.
std::vector<std::string_view> ModuleNames();

// SaveBack and ReDrawAll for the set-up, the fourteen steps of the set-up, both windows.
void SetupApplication();

// The handler of every menu: codes it does not know are ignored.
void HandleCommand(std::uint16_t code);

// The single commands.
void ShowVersionBox();
void ShowHelpMenu();
// The exit question; ends the program when the answer is Yes, returns otherwise.
void AskExit();
// The leaving itself: windows closed, text mode and cursor back, mouse reset, exit code 0.
[[noreturn]] void LeaveProgram();

// The chart window's paint procedure: its decorations, the cleared client area, the chart.
void PaintChartWindow(windows::ScreenState& state, std::int16_t x, std::int16_t y, std::int16_t width,
                      std::int16_t height);

// The whole interactive program: modules, set-up, the main menu until the user leaves. With
// network_entered the network already in the matrices (--load) is computed and its table
// shown first, as after entry.
[[noreturn]] void RunProgram(int argc, char** argv, bool network_entered = false);

}  // namespace app
