// Start-up of the program to its first menu, and the chart of the sample network in the real
// chart window, with the heap in use afterwards.
//
// Start-up runs in a child process per iteration (the modules start once per process), headless
// and without an input script: from the start of the module sequence to the first wait for
// input, where the main menu bar is up and the exhausted script ends the child. The child
// reports that time and the heap in use at that moment through a pipe. The baseline is the
// same measurement of a child that only starts the machine and enters graphics mode.
//
// The chart is drawn in this process after the whole program has been set up, into the chart
// window's client area, against clearing that viewport.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "Ratios.h"
#include "app/Chart.h"
#include "app/Commands.h"
#include "app/Network.h"
#include "app/Program.h"
#include "app/Schedule.h"
#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "gfx/Draw.h"
#include "gfx/SetGraph.h"
#include "choice/Menus.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "platform/runtime/Runtime.h"
#include "windows/WinsMan.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ChildReport {
  double seconds = 0;
  double heap_in_use = 0;
};

bool parent_started = false;
int report_fd = -1;
Clock::time_point child_start;

// The first wait for input ends the run; the exit chain runs this first.
void ReportFirstWait() {
  const ChildReport r{std::chrono::duration<double>(Clock::now() - child_start).count(),
                      static_cast<double>(platform::HeapSize() - platform::MemAvail())};
  if (write(report_fd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(9);
}

void SetHeadless() {
  setenv("PLOTIX_VIDEO", "headless", 1);
  setenv("PLOTIX_ADAPTER", "VGA", 1);
  unsetenv("PLOTIX_INPUT");
}

// The program's own main up to its menu loop.
void ProgramChild(int argc, char** argv) {
  app::StartModules(argc, argv);
  app::SetupApplication();
  errors::AddExitProc(ReportFirstWait);
  input::RunMenu(app::MainMenu, app::HandleCommand);
  platform::Halt(0);
}

// The machine and graphics mode only.
void GraphicsChild(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  platform::StartMachine();
  gfx::InitGraphSupport();
  gfx::RegisterLinkedGraphics();
  gfx::SetGraph();
  ReportFirstWait();
  _exit(0);
}

bool RunChild(void (*body)(int, char**), ChildReport& report) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    report_fd = fds[1];
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    SetHeadless();
    child_start = Clock::now();
    platform::InitHeap();
    static char name[] = "plotix";
    static char* argv[] = {name, nullptr};
    body(1, argv);
    _exit(8);
  }
  close(fds[1]);
  const bool got = read(fds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return got;
}

void StartupCase(benchmark::State& state, void (*body)(int, char**)) {
  if (parent_started) {
    state.SkipWithError("the program's modules already run in this process");
    return;
  }
  ChildReport r;
  for (auto _ : state) {
    if (!RunChild(body, r)) {
      state.SkipWithError("the child did not report");
      return;
    }
    state.SetIterationTime(r.seconds);
  }
  state.counters["heap_in_use"] = r.heap_in_use;
}

void BM_StartupGraphicsOnly(benchmark::State& state) {
  StartupCase(state, GraphicsChild);
}
BENCHMARK(BM_StartupGraphicsOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartupToFirstMenu(benchmark::State& state) {
  StartupCase(state, ProgramChild);
}
BENCHMARK(BM_StartupToFirstMenu)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- The chart in the real window --------------------------------------------------------------

void StartProgramHere() {
  if (parent_started) return;
  parent_started = true;
  SetHeadless();
  platform::InitHeap();
  static char name[] = "plotix";
  static char* argv[] = {name, nullptr};
  app::StartModules(1, argv);
  app::SetupApplication();
  app::CurrentNetwork().ClearDurations();
  app::CurrentNetwork().LoadSampleNetwork();
  app::ComputeSchedule(app::CurrentNetwork());
  windows::ActivateWindow(app::ChartWindow);
}

void ReportHeap(benchmark::State& state) {
  state.counters["heap_in_use"] = static_cast<double>(platform::HeapSize() - platform::MemAvail());
}

void BM_ClearChartWindow(benchmark::State& state) {
  StartProgramHere();
  for (auto _ : state) {
    gfx::ClearView();
    benchmark::ClobberMemory();
  }
  ReportHeap(state);
}
BENCHMARK(BM_ClearChartWindow);

void BM_DrawChartInWindow(benchmark::State& state) {
  StartProgramHere();
  for (auto _ : state) {
    benchmark::DoNotOptimize(app::DrawChart(app::CurrentNetwork()));
    benchmark::ClobberMemory();
  }
  ReportHeap(state);
}
BENCHMARK(BM_DrawChartInWindow);

}  // namespace

int main(int argc, char** argv) {
  const int rc =
      bench::RunWithRatios(argc, argv,
                           {{"relative: start-up to the first menu / graphics start-up alone",
                             "BM_StartupToFirstMenu/manual_time", "BM_StartupGraphicsOnly/manual_time"},
                            {"DrawChart (sample, chart window) / ClearView of it", "BM_DrawChartInWindow",
                             "BM_ClearChartWindow"}});
  if (parent_started) {
    // The program's exit chain removes its swap directory; its report is not wanted here.
    errors::ErrorMsgOn = false;
    platform::Halt(rc);
  }
  return rc;
}
