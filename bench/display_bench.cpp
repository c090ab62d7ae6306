// Presentation of a full 640x350 frame through the SDL window (SDL's offscreen video driver,
// the window surface the backend draws on by default): palette lookup of every pixel, the
// mouse cursor, the scaled copy and the flip. Printed as a ratio to memcpy of the
// framebuffer's bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/display/Backend.h"
#include "platform/mouse/Mouse.h"
#include "platform/video/Video.h"

namespace {

using namespace platform;

constexpr int kWidth = 640, kHeight = 350;

VideoMemory& Frame() {
  VideoMemory& v = Video();
  if (v.pages.empty() || v.width != kWidth) {
    v.width = kWidth;
    v.height = kHeight;
    v.colors = 16;
    v.pages.assign(2, std::vector<std::uint8_t>(kWidth * kHeight));
    for (int i = 0; i < kWidth * kHeight; ++i)
      v.pages[0][i] = static_cast<std::uint8_t>((i * 7 + i / kWidth) & 15);
    for (int i = 0; i < 16; ++i)
      v.palette[i] = kEgaPalette[i];
    v.text_mode = false;
  }
  return v;
}

void BM_MemcpyFramebuffer(benchmark::State& state) {
  const std::vector<std::uint8_t>& src = Frame().pages[0];
  std::vector<std::uint8_t> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_MemcpyFramebuffer);

void BM_PresentFrameSdl(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  static std::unique_ptr<DisplayBackend> backend = CreateSdlBackend();
  static bool open = backend->Open(Frame());
  if (!open) {
    state.SkipWithError("SDL offscreen driver unavailable");
    return;
  }
  MouseDriverStart();
  MouseRegs r;
  Int33(r);  // reset
  r.ax = 1;
  Int33(r);  // show: the cursor is composited too
  for (auto _ : state)
    backend->Present();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWidth * kHeight));
}
BENCHMARK(BM_PresentFrameSdl);

// Collects the times to print the ratios after the normal report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double base = reporter.times["BM_MemcpyFramebuffer"];
  const double present = reporter.times["BM_PresentFrameSdl"];
  if (base > 0 && present > 0)
    std::printf("present frame (SDL offscreen) / memcpy of the framebuffer: %.1f\n", present / base);
  benchmark::Shutdown();
}
