// The window manager's costs on 640x350, as ratios to memcpy of the same pixel bytes in the
// same run:
//  - opening and closing a full-screen window with SaveBack on: the 112 KB under it saved in
//    slices through the memory manager, the area cleared, and the picture put back;
//  - RefreshAllWindows of a stack of 8 windows whose paint procedures draw their decorations
//    and fill their client areas.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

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

void BM_OpenCloseFullScreen(benchmark::State& state) {
  gfx::SaveBack = true;
  for (auto _ : state) {
    const WindowHandle h = CreateWindow(0, 0, 639, 349, "", "", WF_PLAIN);
    OpenWindow(h);
    CloseWindow(h);
  }
}
BENCHMARK(BM_OpenCloseFullScreen);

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
  for (auto _ : state)
    RefreshAllWindows();
  for (auto it = handles.rbegin(); it != handles.rend(); ++it)
    CloseWindow(*it);
}
BENCHMARK(BM_RefreshAllWindows8);

void BM_Memcpy(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> a(n, 1), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy)->Arg(kOpenCloseBytes)->Arg(StackBytes());

void StartMachine() {
  platform::InitHeap();
  setenv("PLOTIX_ADAPTER", "VGA", 1);
  util::InitFilesPaths();
  errors::InitExitChain();
  platform::MouseDriverStart();
  gfx::InitGraphSupport();
  gfx::RegisterLinkedGraphics();
  gfx::SetGraph();
  memory::XmsInit();
  memory::MsgOnMemError = false;
  memory::HaltOnMemError = false;
  memory::InitVMM();
  InitStateStack();
  InitWinsMan();
  gfx::ReDrawAll = false;
  gfx::UsePages = false;
}

}  // namespace

int main(int argc, char** argv) {
  StartMachine();
  const std::string open_close = "BM_Memcpy/" + std::to_string(kOpenCloseBytes);
  const std::string stack = "BM_Memcpy/" + std::to_string(StackBytes());
  return bench::RunWithRatios(
      argc, argv,
      {{"open+close full-screen window (SaveBack) / memcpy", "BM_OpenCloseFullScreen", open_close},
       {"RefreshAllWindows, 8 painted windows / memcpy", "BM_RefreshAllWindows8", stack}});
}
