// The schedule chart of the sample network drawn into the chart window's client area of a
// 640x350 screen (604x260 pixels), against clearing the same viewport, with the heap in use
// after the drawings (the chart keeps nothing on the heap).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Ratios.h"
#include "app/Chart.h"
#include "app/Commands.h"
#include "app/Network.h"
#include "app/Schedule.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "util/FilesPaths.h"

namespace {

void StartScreen() {
  static bool started = false;
  if (started) return;
  started = true;
  platform::InitHeap();
  setenv("PLOTIX_ADAPTER", "VGA", 1);
  const char* argv[] = {"plotix"};
  platform::SetCommandLine(1, argv);
  util::InitFilesPaths();
  util::ListFree(gfx::FontTable);
  gfx::InitGraphSupport();
  gfx::RegisterLinkedGraphics();
  gfx::SetGraph();
  gfx::ClearColor = 15;
  // The chart window's client area on 640x350.
  gfx::SetView(21, 50, 625, 310, true);
  app::CurrentNetwork().ClearDurations();
  app::CurrentNetwork().LoadSampleNetwork();
  app::ComputeSchedule(app::CurrentNetwork());
}

void ReportHeap(benchmark::State& state, std::uint32_t free_before) {
  state.counters["heap_in_use"] = static_cast<double>(platform::HeapSize() - platform::MemAvail());
  state.counters["heap_growth"] =
      static_cast<double>(free_before) - static_cast<double>(platform::MemAvail());
}

void BM_ClearChartView(benchmark::State& state) {
  StartScreen();
  const std::uint32_t free_before = platform::MemAvail();
  for (auto _ : state) {
    gfx::ClearView();
    benchmark::ClobberMemory();
  }
  ReportHeap(state, free_before);
}
BENCHMARK(BM_ClearChartView);

void BM_DrawChartSample(benchmark::State& state) {
  StartScreen();
  const std::uint32_t free_before = platform::MemAvail();
  for (auto _ : state) {
    benchmark::DoNotOptimize(app::DrawChart(app::CurrentNetwork()));
    benchmark::ClobberMemory();
  }
  ReportHeap(state, free_before);
}
BENCHMARK(BM_DrawChartSample);

// What the chart window's paint procedure does after its decorations.
void BM_PaintChartSample(benchmark::State& state) {
  StartScreen();
  const std::uint32_t free_before = platform::MemAvail();
  for (auto _ : state) {
    benchmark::DoNotOptimize(app::PaintChart(app::CurrentNetwork()));
    benchmark::ClobberMemory();
  }
  ReportHeap(state, free_before);
}
BENCHMARK(BM_PaintChartSample);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"DrawChart (sample) / ClearView of its viewport", "BM_DrawChartSample", "BM_ClearChartView"},
       {"PaintChart (sample) / ClearView of its viewport", "BM_PaintChartSample", "BM_ClearChartView"}});
}
