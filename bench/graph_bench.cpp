// Speed of the rasterizer against plain memory operations on the same framebuffer bytes,
// measured in the same run: memset for fills, memcpy for images. Every case runs alternately
// with its own baseline and is printed as a ratio to it (the "ratio" counter; 1.0 means as fast
// as the baseline); the texts also give the time of one text of 40 characters ("us_per_text").
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Ratios.h"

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

std::vector<std::uint8_t>& Scratch() {
  static std::vector<std::uint8_t> s(kBytes);
  return s;
}

// The baselines, run alternately with each case (see Paired): the same bytes of the page
// written by memset, or copied by memcpy.
void MemsetPage() {
  std::memset(Video().Page(0), 7, kBytes);
}
void MemcpyPage() {
  std::memcpy(Scratch().data(), Video().Page(0), kBytes);
}

// Cases about as short as their baseline run 16 times a measurement, like the baseline.
template <typename F>
double AgainstMemset(benchmark::State& state, F body, int body_reps = 16) {
  Start();
  return bench::Paired(state, "memset of the page", body, MemsetPage, body_reps, 16);
}
template <typename F>
void AgainstMemcpy(benchmark::State& state, F body) {
  Start();
  bench::Paired(state, "memcpy of the page", body, MemcpyPage, 16, 16);
}

void BM_Memset(benchmark::State& state) {
  AgainstMemset(state, MemsetPage);
}
void BM_SolidBar(benchmark::State& state) {
  Start();
  SetFillStyle(SolidFill, 9);
  AgainstMemset(state, [] { Bar(0, 0, 639, 349); });
}
void BM_PatternBar(benchmark::State& state) {
  Start();
  SetFillStyle(XHatchFill, 12);
  AgainstMemset(state, [] { Bar(0, 0, 639, 349); });
}
void BM_RandomLines(benchmark::State& state) {
  Start();
  std::mt19937 rng(1);
  std::vector<int> c(40000);
  for (std::size_t i = 0; i < c.size(); i += 2)
    c[i] = rng() % 640, c[i + 1] = rng() % 350;
  AgainstMemset(state, [&] {
    for (std::size_t i = 0; i < c.size(); i += 4)
      Line(c[i], c[i + 1], c[i + 2], c[i + 3]);
  }, 1);
}
// The full screen is two images (one may hold at most 64 KB), as saved windows are.
void BM_GetImage(benchmark::State& state) {
  Start();
  static std::vector<std::uint8_t> a(ImageSize(0, 0, 639, 174)), b(ImageSize(0, 175, 639, 349));
  AgainstMemcpy(state, [] {
    GetImage(0, 0, 639, 174, a.data());
    GetImage(0, 175, 639, 349, b.data());
  });
}
void BM_PutImage(benchmark::State& state) {
  Start();
  static std::vector<std::uint8_t> a(ImageSize(0, 0, 639, 174)), b(ImageSize(0, 175, 639, 349));
  GetImage(0, 0, 639, 174, a.data());
  GetImage(0, 175, 639, 349, b.data());
  AgainstMemcpy(state, [] {
    PutImage(0, 0, a.data(), CopyPut);
    PutImage(0, 175, b.data(), CopyPut);
  });
}
constexpr int kTexts = 1000;
void TextBench(benchmark::State& state, int font) {
  Start();
  const ShortString text = "Ранний срок начала работы 0-2: 12.5 дн.";  // 40 characters
  SetUserCharSize(1, 1, 1, 1);
  SetTextStyle(font, HorizDir, font == DefaultFont ? 1 : UserCharSize);
  const double seconds = AgainstMemset(state, [&] {
    for (int i = 0; i < kTexts; ++i)
      OutTextXY(0, (i * 7) % 320, text);
  }, 1);
  // Microseconds for one text of 40 characters.
  state.counters["us_per_text"] = 1e6 * seconds / (static_cast<double>(state.iterations()) * kTexts);
  SetTextStyle(DefaultFont, HorizDir, 1);
}
void BM_TextBitmap(benchmark::State& state) {
  TextBench(state, DefaultFont);
}
void BM_TextTriplex(benchmark::State& state) {
  TextBench(state, TriplexFont);
}

BENCHMARK(BM_Memset)->UseManualTime();
BENCHMARK(BM_SolidBar)->UseManualTime();
BENCHMARK(BM_PatternBar)->UseManualTime();
BENCHMARK(BM_RandomLines)->UseManualTime();  // 10 000 lines
BENCHMARK(BM_GetImage)->UseManualTime();
BENCHMARK(BM_PutImage)->UseManualTime();
BENCHMARK(BM_TextBitmap)->UseManualTime();  // 1 000 texts of 40 characters
BENCHMARK(BM_TextTriplex)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {});
}
