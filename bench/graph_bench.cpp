// Speed of the rasterizer against plain memory operations on the same framebuffer bytes,
// measured in the same run: memset for fills, memcpy for images. Every case runs alternately
// with its own baseline and is printed as a ratio to it (the "ratio" counter; 1.0 means as fast
// as the baseline); the texts also give the time of one text of 40 characters ("us_per_text").
#include <benchmark/benchmark.h>

#include <cstdlib>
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

std::uint64_t PageSum() {
  return bench::Checksum(Video().Page(0), kBytes);
}

// The page made the plain way: every pixel by itself.
template <typename F>
std::uint64_t PlainPage(F pixel_of) {
  std::uint8_t* p = Video().Page(0);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      p[y * 640 + x] = static_cast<std::uint8_t>(pixel_of(x, y));
  return PageSum();
}

// Random colours over the whole page, so that a case that leaves pixels alone shows it.
void Scramble() {
  std::mt19937 rng(5);
  std::uint8_t* p = Video().Page(0);
  for (std::size_t i = 0; i < kBytes; ++i)
    p[i] = static_cast<std::uint8_t>(rng() & 15);
}

// A pixel of a 16-colour planar image 640 pixels wide: after the two header words, each row
// has its four planes of 80 bytes, plane 0 the lowest bit of the colour.
int PlanarPixel(const std::vector<std::uint8_t>& img, int x, int y) {
  constexpr int kPlane = 640 / 8;
  const std::uint8_t* row = img.data() + 4 + static_cast<std::ptrdiff_t>(y) * 4 * kPlane;
  int c = 0;
  for (int plane = 0; plane < 4; ++plane)
    if ((row[plane * kPlane + x / 8] >> (7 - x % 8)) & 1) c |= 1 << plane;
  return c;
}

// Runs the case's drawing once on a scrambled page: its checksum.
template <typename F>
std::uint64_t Drawn(F draw) {
  Scramble();
  draw();
  return PageSum();
}

void BM_Memset(benchmark::State& state) {
  AgainstMemset(state, MemsetPage);
}
void BM_SolidBar(benchmark::State& state) {
  Start();
  SetFillStyle(SolidFill, 9);
  const std::uint64_t got = Drawn([] { Bar(0, 0, 639, 349); });
  if (!bench::Check(state, got, PlainPage([](int, int) { return 9; }), "solid bar")) return;
  AgainstMemset(state, [] { Bar(0, 0, 639, 349); });
}
void BM_PatternBar(benchmark::State& state) {
  Start();
  SetFillStyle(XHatchFill, 12);
  const std::uint64_t got = Drawn([] { Bar(0, 0, 639, 349); });
  static constexpr std::uint8_t kCrossHatch[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  const std::uint64_t want = PlainPage([](int x, int y) { return (kCrossHatch[y % 8] >> (7 - x % 8)) & 1 ? 12 : 0; });
  if (!bench::Check(state, got, want, "pattern bar")) return;
  AgainstMemset(state, [] { Bar(0, 0, 639, 349); });
}
void BM_RandomLines(benchmark::State& state) {
  Start();
  std::mt19937 rng(1);
  std::vector<int> c(40000);
  for (std::size_t i = 0; i < c.size(); i += 2)
    c[i] = rng() % 640, c[i + 1] = rng() % 350;
  auto lines = [&] {
    for (std::size_t i = 0; i < c.size(); i += 4)
      Line(c[i], c[i + 1], c[i + 2], c[i + 3]);
  };
  SetColor(14);
  const std::uint64_t got = Drawn(lines);
  // The plain way: Bresenham's steps pixel by pixel, from the end with the smaller coordinate
  // along the main direction.
  Scramble();
  for (std::size_t i = 0; i < c.size(); i += 4) {
    int x1 = c[i], y1 = c[i + 1], x2 = c[i + 2], y2 = c[i + 3];
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    if ((dx >= dy && x1 > x2) || (dx < dy && y1 > y2)) std::swap(x1, x2), std::swap(y1, y2);
    const bool x_major = dx >= dy;
    const int n = x_major ? dx : dy, minor = x_major ? dy : dx;
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    int x = x1, y = y1, err = 2 * minor - n;
    for (int k = 0; k <= n; ++k) {
      PutPixel(x, y, 14);
      if (err > 0) (x_major ? y += sy : x += sx), err -= 2 * n;
      err += 2 * minor;
      (x_major ? x += sx : y += sy);
    }
  }
  if (!bench::Check(state, got, PageSum(), "random lines")) return;
  AgainstMemset(state, lines, 1);
}
// The full screen is two images (one may hold at most 64 KB), as saved windows are.
void BM_GetImage(benchmark::State& state) {
  Start();
  static std::vector<std::uint8_t> a(ImageSize(0, 0, 639, 174)), b(ImageSize(0, 175, 639, 349));
  auto get = [] {
    GetImage(0, 0, 639, 174, a.data());
    GetImage(0, 175, 639, 349, b.data());
  };
  // The images, put back pixel by pixel from their planes, give the page they were taken from.
  Scramble();
  const std::uint64_t want = PageSum();
  get();
  PlainPage([](int x, int y) {
    const std::vector<std::uint8_t>& img = y < 175 ? a : b;
    return PlanarPixel(img, x, y < 175 ? y : y - 175);
  });
  if (!bench::Check(state, PageSum(), want, "image taken")) return;
  AgainstMemcpy(state, get);
}
void BM_PutImage(benchmark::State& state) {
  Start();
  static std::vector<std::uint8_t> a(ImageSize(0, 0, 639, 174)), b(ImageSize(0, 175, 639, 349));
  Scramble();
  const std::uint64_t want = PageSum();
  GetImage(0, 0, 639, 174, a.data());
  GetImage(0, 175, 639, 349, b.data());
  auto put = [] {
    PutImage(0, 0, a.data(), CopyPut);
    PutImage(0, 175, b.data(), CopyPut);
  };
  std::memset(Video().Page(0), 0, kBytes);
  put();
  if (!bench::Check(state, PageSum(), want, "image put")) return;
  AgainstMemcpy(state, put);
}
constexpr int kTexts = 1000;
void TextBench(benchmark::State& state, int font) {
  Start();
  const ShortString text = "Ранний срок начала работы 0-2: 12.5 дн.";  // 40 characters
  SetUserCharSize(1, 1, 1, 1);
  SetTextStyle(font, HorizDir, font == DefaultFont ? 1 : UserCharSize);
  SetColor(15);
  // The plain way: one character at a time, each where the one before it ended.
  const std::uint64_t got = Drawn([&] { OutTextXY(0, 40, text); });
  Scramble();
  int x = 0;
  for (int i = 1; i <= text.Length(); ++i) {
    ShortString one;
    one.Append(text[i - 1]);
    OutTextXY(x, 40, one);
    x += TextWidth(one);
  }
  if (!bench::Check(state, got, PageSum(), font == DefaultFont ? "bitmap text" : "stroked text")) return;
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
