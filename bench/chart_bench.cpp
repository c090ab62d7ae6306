// The schedule chart of the sample network drawn into the chart window's client area of a
// 640x350 screen (604x260 pixels), against clearing the same viewport, with the heap in use
// after the drawings (the chart keeps nothing on the heap). Each case runs alternately with the
// clearing in the same run; before it is measured, the chart it draws is checked once against
// the reviewed picture of the chart tests.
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
#include "platform/png/Png.h"
#include "platform/video/Video.h"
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

// The chart's viewport on the active page against the reviewed picture of the chart tests
// (which has one pixel of the window's surroundings on every side).
bool SameAsReviewed() {
  platform::IndexedImage golden;
  if (!platform::ReadIndexedPng(PLOTIX_SOURCE_DIR "/tests/golden/app/chart_sample.png", golden)) return false;
  const int w = 625 - 21 + 1, h = 310 - 50 + 1;
  if (golden.width != w + 2 || golden.height != h + 2) return false;
  const platform::VideoMemory& v = platform::Video();
  const std::uint8_t* page = v.pages[0].data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (page[(50 + y) * v.width + 21 + x] != golden.pixels[(y + 1) * golden.width + x + 1]) return false;
  return true;
}

template <typename Draw>
void AgainstClearView(benchmark::State& state, Draw draw, const char* what) {
  StartScreen();
  gfx::ClearView();
  draw();
  if (!bench::Check(state, SameAsReviewed() ? 1 : 0, 1, what)) return;
  const std::uint32_t free_before = platform::MemAvail();
  bench::Paired(state, "ClearView of its viewport", draw, [] { gfx::ClearView(); }, 1, 16);
  ReportHeap(state, free_before);
}

void BM_DrawChartSample(benchmark::State& state) {
  AgainstClearView(state, [] { benchmark::DoNotOptimize(app::DrawChart(app::CurrentNetwork())); }, "DrawChart");
}
BENCHMARK(BM_DrawChartSample)->UseManualTime();

// What the chart window's paint procedure does after its decorations.
void BM_PaintChartSample(benchmark::State& state) {
  AgainstClearView(state, [] { benchmark::DoNotOptimize(app::PaintChart(app::CurrentNetwork())); }, "PaintChart");
}
BENCHMARK(BM_PaintChartSample)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {});
}
