// Speed of the rasterizer against plain memory operations on the same framebuffer bytes,
// measured in the same run: memset for fills, memcpy for images. Each figure is printed as a
// ratio to its baseline (the "ratio" counter; 1.0 means as fast as the baseline).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "platform/graph/Graph.h"
#include "platform/video/Video.h"

using namespace platform;

namespace {

void Start() {
  static bool started = false;
  if (started) return;
  RegisterBGIdriver(EGAVGADriverData());
  RegisterBGIfont(TriplexFontData());
  RegisterBGIfont(SmallFontData());
  int driver = VGA, mode = VGAMed;
  InitGraph(driver, mode, "");
  started = GraphResult() == grOk;
}

constexpr std::size_t kBytes = 640 * 350;

// Seconds per iteration of a baseline, measured once.
double Seconds(void (*body)()) {
  Start();
  using clock = std::chrono::steady_clock;
  double best = 1e9;
  for (int rep = 0; rep < 7; ++rep) {
    const int n = 1000;
    const auto t0 = clock::now();
    for (int i = 0; i < n; ++i)
      body();
    best = std::min(best, std::chrono::duration<double>(clock::now() - t0).count() / n);
  }
  return best;
}

std::vector<std::uint8_t>& Scratch() {
  static std::vector<std::uint8_t> s(kBytes);
  return s;
}

double MemsetSeconds() {
  static const double s = Seconds([] {
    std::memset(Video().Page(0), 7, kBytes);
    benchmark::ClobberMemory();
  });
  return s;
}
double MemcpySeconds() {
  static const double s = Seconds([] {
    std::memcpy(Scratch().data(), Video().Page(0), kBytes);
    benchmark::ClobberMemory();
  });
  return s;
}

// Runs body per iteration and reports its time over the baseline's.
template <typename F>
void Ratio(benchmark::State& state, double baseline, F body) {
  Start();
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  state.counters["ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * baseline,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Memset(benchmark::State& state) {
  Ratio(state, MemsetSeconds(), [] { std::memset(Video().Page(0), 7, kBytes); });
}
void BM_SolidBar(benchmark::State& state) {
  Start();
  SetFillStyle(SolidFill, 9);
  Ratio(state, MemsetSeconds(), [] { Bar(0, 0, 639, 349); });
}
void BM_PatternBar(benchmark::State& state) {
  Start();
  SetFillStyle(XHatchFill, 12);
  Ratio(state, MemsetSeconds(), [] { Bar(0, 0, 639, 349); });
}
void BM_RandomLines(benchmark::State& state) {
  Start();
  std::mt19937 rng(1);
  std::vector<int> c(40000);
  for (std::size_t i = 0; i < c.size(); i += 2)
    c[i] = rng() % 640, c[i + 1] = rng() % 350;
  Ratio(state, MemsetSeconds(), [&] {
    for (std::size_t i = 0; i < c.size(); i += 4)
      Line(c[i], c[i + 1], c[i + 2], c[i + 3]);
  });
}
// The full screen is two images (one may hold at most 64 KB), as saved windows are.
void BM_GetImage(benchmark::State& state) {
  Start();
  static std::vector<std::uint8_t> a(ImageSize(0, 0, 639, 174)), b(ImageSize(0, 175, 639, 349));
  Ratio(state, MemcpySeconds(), [] {
    GetImage(0, 0, 639, 174, a.data());
    GetImage(0, 175, 639, 349, b.data());
  });
}
void BM_PutImage(benchmark::State& state) {
  Start();
  static std::vector<std::uint8_t> a(ImageSize(0, 0, 639, 174)), b(ImageSize(0, 175, 639, 349));
  GetImage(0, 0, 639, 174, a.data());
  GetImage(0, 175, 639, 349, b.data());
  Ratio(state, MemcpySeconds(), [] {
    PutImage(0, 0, a.data(), CopyPut);
    PutImage(0, 175, b.data(), CopyPut);
  });
}
void TextBench(benchmark::State& state, int font) {
  Start();
  const ShortString text = "Ранний срок начала работы 0-2: 12.5 дн.";  // 40 characters
  SetUserCharSize(1, 1, 1, 1);
  SetTextStyle(font, HorizDir, font == DefaultFont ? 1 : UserCharSize);
  Ratio(state, MemsetSeconds(), [&] {
    for (int i = 0; i < 1000; ++i)
      OutTextXY(0, (i * 7) % 320, text);
  });
  SetTextStyle(DefaultFont, HorizDir, 1);
}
void BM_TextBitmap(benchmark::State& state) {
  TextBench(state, DefaultFont);
}
void BM_TextTriplex(benchmark::State& state) {
  TextBench(state, TriplexFont);
}

BENCHMARK(BM_Memset);
BENCHMARK(BM_SolidBar);
BENCHMARK(BM_PatternBar);
BENCHMARK(BM_RandomLines);  // 10 000 lines
BENCHMARK(BM_GetImage);
BENCHMARK(BM_PutImage);
BENCHMARK(BM_TextBitmap);  // 1 000 texts of 40 characters
BENCHMARK(BM_TextTriplex);

}  // namespace

BENCHMARK_MAIN();
