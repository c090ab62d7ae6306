// Presentation of a full 640x350 frame through the SDL window (SDL's offscreen video driver,
// the window surface the backend draws on by default): palette lookup of every pixel into the
// frame, the mouse cursor, the scaled copy into the window surface and the flip. Run
// alternately with a memcpy of as many bytes as a present writes (the 32-bit frame and the
// window surface), after one check that the window shows the page in its colours.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Ratios.h"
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

// Every pixel of the window surface in the palette colour of the page pixel it shows, the
// nearest one below and to the left (the picture fills the offscreen window, whose size is the
// 4:3 picture times a whole number), except where the mouse cursor lies over the page.
bool ShowsThePage(SDL_Surface* s) {
  const VideoMemory& v = Frame();
  if (s == nullptr || s->format->BytesPerPixel != 4 || s->w % 640 != 0 || s->h * 4 != s->w * 3) return false;
  const MouseDriverState& m = MouseDriver();
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  bool same = true;
  for (int wy = 0; wy < s->h && same; ++wy)
    for (int wx = 0; wx < s->w && same; ++wx) {
      const int x = static_cast<int>(static_cast<long>(wx) * kWidth / s->w);
      const int y = static_cast<int>(static_cast<long>(wy) * kHeight / s->h);
      if (std::abs(x - m.x) <= 16 && std::abs(y - m.y) <= 16) continue;
      const std::uint32_t got =
          reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + wy * s->pitch)[wx];
      std::uint8_t r = 0, g = 0, b = 0;
      SDL_GetRGB(got, s->format, &r, &g, &b);
      const std::uint32_t want = v.palette[v.pages[0][y * kWidth + x]] & 0xFFFFFF;
      same = ((static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b) == want;
    }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return same;
}


void BM_PresentFrameSdl(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  static std::unique_ptr<DisplayBackend> backend = CreateSdlBackend();
  static bool open = backend->Open(Frame());
  SDL_Window* window = open ? SDL_GetWindowFromID(1) : nullptr;
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    state.SkipWithError("SDL offscreen driver unavailable");
    return;
  }
  MouseDriverStart();
  MouseRegs r;
  Int33(r);  // reset
  r.ax = 1;
  Int33(r);  // show: the cursor is composited too
  backend->Present();
  if (!bench::Check(state, ShowsThePage(surface) ? 1 : 0, 1, "present")) return;
  const std::size_t written = std::size_t{kWidth} * kHeight * 4 + static_cast<std::size_t>(surface->h) * surface->pitch;
  bench::Memcpy baseline(written);
  bench::Paired(state, "memcpy of the bytes a present writes", [] { backend->Present(); }, std::ref(baseline));
  state.counters["bytes_written"] = static_cast<double>(written);
}
BENCHMARK(BM_PresentFrameSdl)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {});
}
