// A small program standing in for the interactive program's set-up around the work commands,
// run headless by the end-to-end tests: both main windows as the program has them, the main
// menu bar with the work items (F5 calculation, F3 results, Alt-X leaving at once), and on
// leaving a report of the network as work entry left it:
//
//   demo D valid V output NAME
//   work I J DURATION WORKERS      one line per stored pair, durations and workers exactly
//
// At start it reports the client areas of the two windows ("result view X1 Y1 X2 Y2", "chart
// view ..."). "DEMO", "/DEMO" or "/D" on the command line sets the demonstration mode;
// "/COMPUTED" computes the sample network before the menu starts, as if a calculation had
// been made and its table never viewed.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <utility>

#include "app/Program.h"
#include "app/Commands.h"
#include "app/Network.h"
#include "app/Schedule.h"
#include "dialogs/FileDialog.h"
#include "dialogs/GrEdStr.h"
#include "dialogs/MsgBox.h"
#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "choice/Menus.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/console/Console.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/runtime/Runtime.h"
#include "params/Params.h"
#include "text/NumText.h"
#include "util/FilesPaths.h"
#include "util/TextBufs.h"
#include "viewer/ListViewer.h"
#include "windows/WinsMan.h"
#include "windows/private/WindowRec.h"  // the probe reports the windows' records

namespace {

constexpr std::uint16_t kExitCommand = 30;

void Print(const std::string& line) {
  platform::ConsoleWriteLn(ShortString::FromUtf8(line));
}

void Report() {
  const app::Network& net = app::CurrentNetwork();
  Print("demo " + std::to_string(net.DemoMode) + " valid " + std::to_string(net.ResultsValid) + " output " +
        app::OutputName.ToUtf8());
  // By start event, then end event; a work ending at event 0 shows unless its duration is 0.
  std::vector<const app::Work*> works;
  for (const app::Work& w : net.Works())
    if (w.End == 0 ? !(w.Duration == Real(0)) : app::Network::HasWork(w)) works.push_back(&w);
  std::sort(works.begin(), works.end(), [](const app::Work* a, const app::Work* b) {
    return a->Start != b->Start ? a->Start < b->Start : a->End < b->End;
  });
  for (const app::Work* w : works)
    Print("work " + std::to_string(w->Start) + " " + std::to_string(w->End) + " " +
          text::FixStr(w->Duration, 0, 2).ToUtf8() + " " + text::FixStr(w->Workers, 0, 2).ToUtf8());
}

void HandleCommand(std::uint16_t code) {
  if (app::HandleWorkCommand(code, HandleCommand)) return;
  if (code == kExitCommand) {
    Report();
    windows::CloseAllWindows();
    platform::Halt(0);
  }
}

input::MenuItem Item(const char* label, const char* hint, KeyCode key, std::uint16_t command) {
  input::MenuItem item{};
  item.Label = label;
  item.Hint = hint;
  item.Key = key;
  item.Command = command;
  return item;
}

input::MenuDef MainMenu() {
  input::MenuDef m{};
  m.Mode = input::kMenuBar;
  m.X1 = 10;
  m.Y1 = 1;
  m.X2 = 0;
  m.TopGap = 1;
  m.Count = 3;
  m.Spacing = 16;
  m.Current = 1;
  m.HotColor = 12;
  m.Background = 1;
  m.StatusColor = 14;
  m.Items[0] = Item("F5-~Р~абота", "Вычисления...", -63, app::kCmdCalculate);
  m.Items[1] = Item("F3-ре~З~ультаты...", "Просмотр результатов", -61, app::kCmdResults);
  m.Items[2] = Item("вы~Х~од", "Alt-X : Выход из программы !", -45, kExitCommand);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own start-up, as far as this program needs it.
  app::StartModules(argc, argv, "filedialog");


  gfx::SaveBack = false;
  gfx::ReDrawAll = true;
  app::CurrentNetwork().ResultsValid = false;
  input::KeyClickOn = false;
  gfx::ClearColor = 15;
  gfx::SetGraph();
  dialogs::YesText = "~Д~а";
  dialogs::NoText = "~Н~ет";
  app::CurrentNetwork().DemoMode =
      services::ParamPresent("DEMO") || services::ParamPresent("/DEMO") || services::ParamPresent("/D");
  if (input::MouseInit()) input::ShowMouse();

  std::int16_t top = 20, bottom = 180;
  const auto max_x = static_cast<std::int16_t>(platform::GetMaxX());
  const auto max_y = static_cast<std::int16_t>(platform::GetMaxY());
  if (max_y > 200) {
    bottom = static_cast<std::int16_t>(max_y - 30);
    top = 40;
  }
  gfx::SaveBack = true;
  gfx::ReDrawAll = false;
  app::ResultWindow =
      windows::CreateWindow(30, top, 612, bottom, "Метод критического пути !", "", windows::WF_FULL);
  windows::OpenWindow(app::ResultWindow);
  app::AttachResultPaint(app::ResultWindow);
  app::ChartWindow = windows::CreateWindow(
      15, static_cast<std::int16_t>(top - 10), static_cast<std::int16_t>(max_x - 9),
      static_cast<std::int16_t>(max_y * 9 / 10), "График критического пути !", "", windows::WF_BUTTONS);
  windows::OpenWindow(app::ChartWindow);
  windows::AddPaintProc(app::ChartWindow, app::PaintChartWindow);

  for (const auto& [name, handle] :
       {std::pair{"result", app::ResultWindow}, std::pair{"chart", app::ChartWindow}})
    if (const windows::WindowRec* rec = windows::FindWindow(handle)) {
      const Rect& v = rec->Screen.InnerView;
      Print(std::string(name) + " view " + std::to_string(v.x1) + " " + std::to_string(v.y1) + " " +
            std::to_string(v.x2) + " " + std::to_string(v.y2));
    }
  if (services::ParamPresent("/COMPUTED")) {
    app::CurrentNetwork().LoadSampleNetwork();
    app::ComputeSchedule(app::CurrentNetwork());
  }

  input::MenuDef menu = MainMenu();
  input::RunMenu(menu, HandleCommand);
  platform::Halt(0);
}
