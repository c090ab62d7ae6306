/*
 * Starts the program's modules in a fixed order, sets up the screen, menu and windows, runs the
 * main menu and takes the program down again. One table drives both starting and stopping, with a
 * shared counter of the modules now running. RunProgram starts them, calls SetupApplication and
 * then hands HandleCommand to the menu loop, which sends each command code to its procedure.
 * Leaving goes through LeaveProgram, after the exit question or by way of the platform's end
 * request, and uses the text mode that the set-up saved.
 */
#include "app/Program.h"

#include "app/Chart.h"
#include "app/Commands.h"
#include "app/Network.h"
#include "dialogs/FileDialog.h"
#include "dialogs/GrEdStr.h"
#include "dialogs/MsgBox.h"
#include "dialogs/SetBox.h"
#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "gfx/Colors.h"
#include "gfx/SetGraph.h"
#include "helpwindow/GrHelpWindow.h"
#include "help/HelpLoader.h"
#include "input/KeyMouse.h"
#include "input/Recording.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/clock/Clock.h"
#include "platform/console/Console.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Vectors.h"
#include "platform/sound/Sound.h"
#include "services/ComFace.h"
#include "services/NetServices.h"
#include "params/Params.h"
#include "util/FilesPaths.h"
#include "util/TextBufs.h"
#include "viewer/ListViewer.h"
#include "windows/WinsMan.h"

namespace app {

WindowHandle ResultWindow = WindowHandle::None;
WindowHandle ChartWindow = WindowHandle::None;
ProgramState TheProgram;

namespace {

// Every menu of the application: hot colour 12, background 1, status colour 14, top gap 1,
// the highlight starting on item 1; no item has an icon or a help topic.
constexpr std::uint8_t kHot = 12, kBack = 1, kStatus = 14;

input::MenuItem Item(const char* label, const char* hint, KeyCode key, std::uint16_t command) {
  return input::MenuItem{.Label = label, .Hint = hint, .Icon = 0, .HelpTopic = 0, .Key = key, .Command = command};
}

}  // namespace

// Count repeats the number of entries in Items, so the two must change together.
const input::MenuDef VEKMAINPro{
    .Mode = input::kMenuBar,
    .Ident = "VEKMAINPro",
    .X1 = 10,
    .Y1 = 1,
    .X2 = 0,
    .Y2 = 0,
    .TopGap = 1,
    .Count = 5,
    .Visible = 0,
    .Spacing = 16,
    .Current = 1,
    .Pending = 0,
    .FacesOff = 0,
    .HotColor = kHot,
    .Background = kBack,
    .StatusColor = kStatus,
    .Window = WindowHandle::None,
    .Zones = nullptr,
    .Items = {
        Item("F5-~Р~абота", "Вычисления...", input::kKeyF5, kCmdCalculate),
        Item("F3-ре~З~ультаты...", "Просмотр результатов", input::kKeyF3, kCmdResults),
        Item("F9-~В~ерсия", "Информация о версии...", input::kKeyF9, kCmdVersion),
        Item("F1-~П~омощь...", "Помощи пока нет...", input::kKeyF1, kCmdHelpMenu),
        Item("вы~Х~од", "Alt-X : Выход из программы !", input::kKeyAltX, kCmdExit),
    }};

// Empty until SetupApplication copies VEKMAINPro into it, so the menu loop must not run before the
// set-up.
input::MenuDef MainMenu{};

// The items carry the codes 1 to 5, which are not commands HandleCommand knows; ShowHelpMenu looks
// at the picked number itself.
input::MenuDef VEKHelp{
    .Mode = input::kMenuBox,
    .Ident = "VEKHelp",
    .X1 = 330,
    .Y1 = 20,
    .X2 = 480,
    .Y2 = 115,
    .TopGap = 1,
    .Count = 5,
    .Visible = 0,
    .Spacing = 0,
    .Current = 1,
    .Pending = 0,
    .FacesOff = 0,
    .HotColor = kHot,
    .Background = kBack,
    .StatusColor = kStatus,
    .Window = WindowHandle::None,
    .Zones = nullptr,
    .Items = {
        Item("~П~омощь", "Информация о работе с помощью...", input::kKeyAltH, 1),
        Item("~Р~абота", "Информация о работе с программой...", input::kKeyAltG, 2),
        Item("ре~Ж~имы", "Информация о режимах работы...", input::kKeyAltO, 3),
        Item("ре~З~ультаты...", "Информация о возможности просмотра результатов...", input::kKeyAltV, 4),
        Item("вы~Х~од", "Информация о выходе из программы...", input::kKeyAltX, 5),
    }};

namespace {

// The error module's beep on the PC speaker.
void SpeakerBeep(std::uint16_t hz, std::uint16_t ms) {
  // Delay holds the caller for the length of the tone, and the tone goes on until NoSound ends it.
  platform::Sound(hz);
  platform::Delay(ms);
  platform::NoSound();
}

// The memory manager's busy pointer through the mouse module.
std::uint16_t SetMouseCursor(std::uint16_t shape) {
  // MouseCursor hands the shape it replaces back through its second argument; returning it lets
  // the caller restore the pointer later.
  std::uint16_t previous = 0;
  input::MouseCursor(shape, previous);
  return previous;
}

// Video BIOS cursor shapes (start line << 8 | end line).
constexpr std::uint16_t kCursorMono = 0x0B0C;
constexpr std::uint16_t kCursor8x8 = 0x0507;
constexpr std::uint16_t kCursorColour = 0x0607;

}  // namespace

namespace {

// The modules in the order they start, lowest layer first, each with what starts it and what
// puts its state back to the start values (none where the module keeps nothing between runs
// but its exit procedure, which the exit chain's stop drops).
struct Module {
  // StartModules compares this name exactly and stops at the first match, so no two rows may share
  // one.
  const char* name;
  // Called without a null test, unlike stop, so each row needs one.
  void (*start)();
  void (*stop)();
};

// The order of the rows is a rule: starting runs down the table and stopping runs up it. A new
// module belongs below the ones it uses and above the ones that use it.
const Module kModules[] = {
    // The machine: console, BIOS keyboard, mouse driver, clock and the screen.
    {"machine", platform::StartMachine, platform::StopMachine},
    {"files", util::InitFilesPaths, util::StopFilesPaths},
    {"exits", errors::InitExitChain, errors::StopExitChain},
    {"mouse", input::InitMouse, input::StopMouse},
    {"graphics", gfx::InitGraphSupport, gfx::StopGraphSupport},
    {"errors",
     [] {
       errors::ErrorInit();
       errors::BeepDriver = SpeakerBeep;
     },
     [] { errors::BeepDriver = nullptr; }},
    {"xms", memory::XmsInit, memory::StopXms},
    {"vmm",
     [] {
       memory::InitVMM();
       // The mouse module starts in an earlier row, so the procedure has its module ready as soon
       // as it is installed.
       memory::MouseCursorProc = SetMouseCursor;
     },
     [] {
       // Taken out before StopVMM, so that stopping the memory manager does not reach the mouse
       // module through it.
       memory::MouseCursorProc = nullptr;
       memory::StopVMM();
     }},
    {"states", windows::InitStateStack, windows::DoneStateStack},
    {"windows", windows::InitWinsMan, windows::StopWinsMan},
    {"textbufs", [] { util::InitTextBufs(errors::AddExitProc); }, util::StopTextBufs},
    {"breakhook", errors::InitBreakHook, errors::StopBreakHook},
    {"recording", input::InitRecording, input::StopRecording},
    {"keyboard", input::InitKeyboard, input::StopKeyboard},
    {"helpfile", help::InitHelpFile, help::DoneHelpFile},
    {"editor", dialogs::InitGrEdStr, dialogs::StopGrEdStr},
    {"viewer", viewer::InitListViewer, nullptr},
    {"netservices", services::InitNetServices, services::StopNetServices},
    {"helpwindow", help::InitGrHelp, help::DoneGrHelp},
    {"drivers", gfx::RegisterLinkedGraphics, gfx::ForgetLinkedGraphics},
    {"emergency", errors::InitEmergencyExit, errors::StopEmergencyExit},
    // The printer device: "PRN" is opened by name when a job is written; while its command
    // runs, the window stays alive.
    {"printer", [] { platform::PrinterWaitProc = platform::KeepScreenAlive; },
     [] { platform::PrinterWaitProc = nullptr; }},
    {"filedialog", dialogs::InitFileDialog, nullptr},
    {"comface", services::InitComFace, services::StopComFace},
};

// How many of kModules have been started.
std::size_t StartedModules = 0;

}  // namespace

bool StartModules(int argc, char** argv, std::string_view last) {
  std::size_t count = std::size(kModules);
  // The name is looked up before anything starts, which is why an unknown one can be refused
  // without any clean-up.
  if (!last.empty()) {
    count = 0;
    while (count < std::size(kModules) && last != kModules[count].name)
      ++count;
    if (count == std::size(kModules)) return false;
    // Turns the position found into a count that includes the named module: "files" is found at 1,
    // so two modules start.
    ++count;
  }
  // The run-time library: command line and the interrupt vectors fed by the host's signals.
  platform::SetCommandLine(argc, argv);
  platform::InstallSignalVectors();
  // The loop counts in StartedModules itself, so a module counts as started only once its start
  // procedure has returned. Calling this again without StopModules would start running modules a
  // second time.
  for (StartedModules = 0; StartedModules < count; ++StartedModules)
    kModules[StartedModules].start();
  return true;
}

void StartModules(int argc, char** argv) {
  // An empty name selects the whole table and cannot fail, so the result is dropped.
  StartModules(argc, argv, {});
}

void StopModules() {
  while (StartedModules > 0) {
    // The count goes down before the stop procedure is called, so a module is not stopped twice,
    // and a second call of StopModules finds nothing to do.
    const Module& m = kModules[--StartedModules];
    if (m.stop != nullptr) m.stop();
  }
}

// The views point at the string literals of the table and stay valid for the whole run.
std::vector<std::string_view> ModuleNames() {
  std::vector<std::string_view> names;
  for (const Module& m : kModules)
    names.push_back(m.name);
  return names;
}

// Needs the modules started. The two drawing flags hold these values only during the set-up and
// are turned round before the windows are created.
void SetupApplication() {
  gfx::SaveBack = false;
  gfx::ReDrawAll = true;

  // Must be read before SetGraph leaves text mode, because LeaveProgram goes back to this mode.
  TheProgram.saved_text_mode = platform::LastMode();
  // Only the flag is cleared: works entered before the set-up stay, and RunProgram can compute
  // them afterwards.
  CurrentNetwork().ResultsValid = false;
  input::KeyClickMs = 5;
  gfx::ClearColor = 15;
  services::DoPattern = false;
  services::ApplySwitches();
  gfx::SetGraph();
  services::LoadFontSettings();
  services::OpenDesktop(true);
  services::ApplySwitches();
  dialogs::BoxHelpTopic = 0;
  platform::TextAttr() = 14;
  dialogs::YesText = "~Д~а";
  dialogs::NoText = "~Н~ет";
  // One of the three spellings is enough. ProduceTable clears the flag once the table has been
  // shown or written.
  CurrentNetwork().DemoMode =
      services::ParamPresent("DEMO") || services::ParamPresent("/DEMO") || services::ParamPresent("/D");
  if (input::MouseInit()) input::ShowMouse();
  MainMenu = VEKMAINPro;
  platform::DirectVideo() = false;

  // The screen's size is known only in graphics mode, so this has to follow SetGraph.
  const auto max_x = static_cast<std::int16_t>(platform::GetMaxX());
  const auto max_y = static_cast<std::int16_t>(platform::GetMaxY());
  // With a lowest line of 349 the result window reaches from 40 to 319; at 200 or less it keeps
  // its starting 20 to 180.
  if (max_y > 200) {
    TheProgram.result_window_rect.y2 = static_cast<std::int16_t>(max_y - 30);
    TheProgram.result_window_rect.y1 = 40;
  }
  gfx::SaveBack = true;
  gfx::ReDrawAll = false;

  ResultWindow = windows::CreateWindow(30, TheProgram.result_window_rect.y1, TheProgram.result_window_rect.x2, TheProgram.result_window_rect.y2,
                                       "Метод критического пути !", "", windows::WF_FULL);
  windows::OpenWindow(ResultWindow);
  AttachResultPaint(ResultWindow);

  // Placed relative to the result window, so its rectangle must be settled first. On a 640 by 350
  // screen the chart window runs from 15, 30 to 630, 314. The product max_y * 9 is formed in int,
  // so it does not overflow 16 bits.
  ChartWindow = windows::CreateWindow(
      15, static_cast<std::int16_t>(TheProgram.result_window_rect.y1 - 10), static_cast<std::int16_t>(max_x - 9),
      static_cast<std::int16_t>(max_y * 9 / 10), "График критического пути !", "", windows::WF_BUTTONS);
  windows::OpenWindow(ChartWindow);
  windows::AddPaintProc(ChartWindow, PaintChartWindow);
  // From now on a SIGTERM, a SIGHUP or the end of the desktop session leaves as the answer
  // Yes to the exit question does; nobody is there to be asked.
  platform::EndRequested = LeaveProgram;
}

// The rectangle passed in is ignored: each call draws the chart afresh from the current network,
// after the decorations.
void PaintChartWindow(windows::ScreenState& state, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  windows::RedrawDecorations(state);
  PaintChart(CurrentNetwork(), ChartTop);
}

void ShowVersionBox() {
  dialogs::InfoBox("Версия...",
                   "\rПрограмма по "
                   "\rметоду критического пути"
                   "\rАвторы: проект plotix"
                   "\rСборка: Linux, C++20, SDL2"
                   "\rEGA graphic mode"
                   "\r"
                   "\rСвободная переработка"
                   "\rver. 1.11");
}

void ShowHelpMenu() {
  const std::uint16_t picked = input::PickMenu(VEKHelp, HandleCommand);
  // The range covers the submenu's five codes, including its last item, which offers help about
  // leaving and does not leave the program. Other values show nothing.
  if (picked >= 1 && picked <= 7) dialogs::ErrorBox("", "\rВ данной версии \rпока нет помощи...\r");
}

void AskExit() {
  if (dialogs::YesNoBox("Выход", "Вы уверены , что хотите\r выйти из программы ?", 1) == 1) LeaveProgram();
}

// Also installed as the platform's end request, so it must ask nothing and must not count on being
// called from the menu.
void LeaveProgram() {
  input::HideMouse();
  // The windows are closed while graphics mode is still on, before CloseGraph ends it.
  windows::CloseAllWindows();
  platform::Delay(500);
  // Setting a text mode is what takes the adapter out of graphics.
  platform::CloseGraph();
  platform::TextMode(TheProgram.saved_text_mode);
  // Mono is judged by the saved mode, the other shapes by the mode now set. A mode of 259, which
  // is 80-column colour (3) plus 256, takes the 8x8 shape, and plain 3 takes the colour one.
  if (TheProgram.saved_text_mode == platform::kMono)
    platform::SetCursorType(kCursorMono);
  else if (platform::LastMode() >= platform::kFont8x8)
    platform::SetCursorType(kCursor8x8);
  else
    platform::SetCursorType(kCursorColour);
  input::MouseInit();
  platform::TextAttr() = 15;
  platform::Halt(0);
}

void HandleCommand(std::uint16_t code) {
  switch (code) {
    case kCmdCalculate:
    case kCmdResults:
      // The function passes itself along, so that commands arising during the work can come back
      // through this same switch.
      HandleWorkCommand(code, HandleCommand);
      break;
    case kCmdVersion:
      ShowVersionBox();
      break;
    case kCmdHelpMenu:
      ShowHelpMenu();
      break;
    case kCmdExit:
      AskExit();
      break;
    default:
      break;
  }
}

void RunProgram(int argc, char** argv, bool network_entered) {
  StartModules(argc, argv);
  SetupApplication();
  // Has to wait for the set-up, which clears ResultsValid and creates the result window the table
  // is shown in.
  if (network_entered) CalculateEnteredNetwork();
  input::RunMenu(MainMenu, HandleCommand);
  // Keeps the promise of [[noreturn]] if the menu loop comes back.
  platform::Halt(0);
}

}  // namespace app
