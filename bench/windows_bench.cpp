// The window manager's costs on 640x350, as ratios to memcpy of the same pixel bytes in the
// same run:
//  - opening and closing a full-screen window with SaveBack on: the 112 KB under it saved in
//    slices through the memory manager, the area cleared, and the picture put back;
//  - RefreshAllWindows of a stack of 8 windows whose paint procedures draw their decorations
//    and fill their client areas.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "Machine.h"
#include "Ratios.h"
#include "errors/ExitChain.h"
#include "gfx/Draw.h"
#include "gfx/SetGraph.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "platform/mouse/Mouse.h"
#include "platform/video/Video.h"
#include "util/FilesPaths.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"

namespace {

using namespace windows;

constexpr int kScreenPixels = 640 * 350;
// Saving reads every pixel of the screen and restoring writes it again.
constexpr int kOpenCloseBytes = 2 * kScreenPixels;

struct Box {
  int x1, y1, x2, y2;
};
// Eight overlapping windows, 16 pixels apart.
std::vector<Box> Stack() {
  std::vector<Box> boxes;
  for (int i = 0; i < 8; ++i)
    boxes.push_back({20 + 40 * i, 10 + 16 * i, 300 + 40 * i, 200 + 16 * i});
  return boxes;
}
int StackBytes() {
  int n = 0;
  for (const Box& b : Stack())
    n += (b.x2 - b.x1 + 1) * (b.y2 - b.y1 + 1);
  return n;
}

void Paint(ScreenState& s, std::int16_t, std::int16_t, std::int16_t w, std::int16_t h) {
  RedrawDecorations(s);
  platform::SetFillStyle(platform::SolidFill,
                         static_cast<int>(static_cast<std::uint32_t>(s.Handle) % 15 + 1));
  gfx::FillBox(0, 0, w, h);
}

std::uint8_t* Screen() {
  return platform::Video().Page(0);
}
std::uint64_t ScreenSum() {
  return bench::Checksum(Screen(), kScreenPixels);
}
// Random colours over the whole screen.
void Scramble() {
  std::uint32_t x = 12345;
  for (int i = 0; i < kScreenPixels; ++i) {
    x = x * 1103515245u + 12345u;
    Screen()[i] = static_cast<std::uint8_t>((x >> 16) & 15);
  }
}


void BM_OpenCloseFullScreen(benchmark::State& state) {
  gfx::SaveBack = true;
  bench::Memcpy baseline(kOpenCloseBytes);
  // Once: the open window covers the screen, and closing it gives back every pixel under it.
  Scramble();
  const std::uint64_t under = ScreenSum();
  const WindowHandle once = CreateWindow(0, 0, 639, 349, "", "", WF_PLAIN);
  OpenWindow(once);
  const std::uint8_t first = Screen()[0];
  const bool covered = std::all_of(Screen(), Screen() + kScreenPixels, [&](std::uint8_t p) { return p == first; });
  CloseWindow(once);
  if (!bench::Check(state, covered ? ScreenSum() : 0, under, "full-screen window opened and closed")) return;
  bench::Paired(
      state, "memcpy of the bytes saved and restored",
      [] {
        const WindowHandle h = CreateWindow(0, 0, 639, 349, "", "", WF_PLAIN);
        OpenWindow(h);
        CloseWindow(h);
      },
      std::ref(baseline), 4, 4);
}
BENCHMARK(BM_OpenCloseFullScreen)->UseManualTime();

void BM_RefreshAllWindows8(benchmark::State& state) {
  gfx::SaveBack = true;
  std::vector<WindowHandle> handles;
  for (const Box& b : Stack()) {
    const WindowHandle h =
        CreateWindow(static_cast<std::int16_t>(b.x1), static_cast<std::int16_t>(b.y1),
                     static_cast<std::int16_t>(b.x2), static_cast<std::int16_t>(b.y2), "Окно", "", WF_FULL);
    AddPaintProc(h, Paint);
    OpenWindow(h);
    handles.push_back(h);
  }
  bench::Memcpy baseline(static_cast<std::size_t>(StackBytes()));
  // Once: the stack as a refresh paints it, against the stack repainted over windows whose
  // pixels were wiped (the paint procedures draw what opening a window leaves blank).
  RefreshAllWindows();
  const std::uint64_t opened = ScreenSum();
  for (const Box& b : Stack())
    for (int y = b.y1; y <= b.y2; ++y)
      std::memset(Screen() + y * 640 + b.x1, 0, static_cast<std::size_t>(b.x2 - b.x1 + 1));
  RefreshAllWindows();
  if (!bench::Check(state, ScreenSum(), opened, "refresh of 8 windows")) return;
  bench::Paired(state, "memcpy of the windows' pixel bytes", RefreshAllWindows, std::ref(baseline), 4, 4);
  for (auto it = handles.rbegin(); it != handles.rend(); ++it)
    CloseWindow(*it);
}
BENCHMARK(BM_RefreshAllWindows8)->UseManualTime();

void StartMachine() {
  bench::StartWindowMachine();
  gfx::ReDrawAll = false;
  gfx::UsePages = false;
}

}  // namespace

int main(int argc, char** argv) {
  StartMachine();
  return bench::RunWithRatios(argc, argv, {});
}
