// The real program with a computed network: after the set-up the sample network is computed
// and every window repainted, so the chart window's paint procedure draws the chart. It reports
// the rectangle of every window then, bottom first ("window X1 Y1 X2 Y2"), and the chart window's
// client area whenever it changes ("client X1 Y1 X2 Y2", screen pixels), and runs the main menu
// as the program does, so that a scripted session can look at the window, resize it and leave
// through the exit question.
#include <cstdio>

#include "app/Commands.h"
#include "app/Network.h"
#include "app/Program.h"
#include "app/Schedule.h"
#include "input/KeyMouse.h"
#include "choice/Menus.h"
#include "platform/heap/Heap.h"
#include "platform/runtime/Runtime.h"
#include "text/ConWrite.h"
#include "windows/WinsMan.h"
#include "windows/private/WindowRec.h"  // the probe reports the windows' records

namespace {

void Say(const char* format, int a, int b, int c, int d, int e = 0) {
  char line[80];
  std::snprintf(line, sizeof line, format, a, b, c, d, e);
  text::ConWriteLn(ShortString::FromBytes(line));
}

Rect last_client{};

void ReportClient() {
  const windows::WindowRec* rec = windows::FindWindow(app::ChartWindow);
  if (rec == nullptr || rec->Screen.InnerView == last_client) return;
  last_client = rec->Screen.InnerView;
  Say("client %d %d %d %d", last_client.x1, last_client.y1, last_client.x2, last_client.y2);
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitHeap();
  app::StartModules(argc, argv);
  app::SetupApplication();
  app::Network& net = app::CurrentNetwork();
  net.ClearDurations();
  net.LoadSampleNetwork();
  if (!app::ComputeSchedule(net)) {
    text::ConWriteLn("the sample network was not computed");
    platform::Halt(1);
  }
  windows::RefreshAllWindows();
  for (std::int32_t pos = 1; pos <= windows::WindowCount(); ++pos)
    if (const windows::WindowRec* rec = windows::WindowAt(pos))
      Say("window %d %d %d %d", rec->X1, rec->Y1, rec->X2, rec->Y2);
  ReportClient();
  input::AddIdleProc(ReportClient);
  input::RunMenu(app::MainMenu, app::HandleCommand);
  platform::Halt(0);
}
