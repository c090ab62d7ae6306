// A key in the list viewer showing the result table's window (30, 40)-(612, 320) on 640x350,
// in the viewer's font: Down, which moves the page by one line, against PgDn and PgUp in
// turn, each of which draws a whole new page. Both are timed from one key to the next as the
// viewer runs (reading the key, moving or drawing, the scroll bars, the idle procedures), in
// the same run, alternately.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Machine.h"
#include "Ratios.h"
#include "errors/ExitChain.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/heap/Heap.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/mouse/Mouse.h"
#include "platform/video/Video.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"
#include "viewer/ListViewer.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"

namespace {

constexpr std::uint16_t kDown = 0x5000, kPgDn = 0x5100, kPgUp = 0x4900, kEsc = 0x011B;
constexpr int kKeys = 40;

// The keys of one viewer run, handed over one at a time by the idle procedure, which also
// takes the time from one key to the next.
std::vector<std::uint16_t> keys;
std::size_t next_key = 0;
double last = 0, spent = 0;
int timed = 0;
std::uint64_t shown = 0;  // the checksum of the screen before the Esc that ends a run

void FeedKey() {
  // The viewer throws away keys typed ahead: one at a time.
  if (platform::KeysWaiting() > 0) return;
  const double now = bench::ThreadSeconds();
  // The first interval is the viewer's start and first page; the last one ends with Esc.
  if (next_key >= 2 && next_key <= keys.size()) spent += now - last, ++timed;
  last = now;
  if (next_key + 1 == keys.size()) {
    const platform::VideoMemory& v = platform::Video();
    shown = bench::Checksum(v.Visual(), static_cast<std::size_t>(v.width) * v.height);
  }
  if (next_key < keys.size()) platform::PushKeyWord(keys[next_key++]);
}

// Seconds per key of a run of the viewer with these keys, then Esc.
double PerKey(WindowHandle window, util::LinkList* list, std::vector<std::uint16_t> run) {
  keys = std::move(run);
  keys.push_back(kEsc);
  next_key = 0, spent = 0, timed = 0;
  list->user = 1;
  viewer::ViewList(window, list);
  return timed > 0 ? spent / timed : 0;
}

// Down keys against PgDn and PgUp in turn in the viewer of this window and list, after one
// check that the page the Downs leave on the screen is the same page drawn anew (by a PgDn and
// a PgUp after them).
void DownAgainstPages(benchmark::State& state, WindowHandle window, util::LinkList* list) {
  std::vector<std::uint16_t> downs(kKeys, kDown), pages;
  for (int i = 0; i < kKeys; ++i)
    pages.push_back(i % 2 ? kPgUp : kPgDn);
  std::vector<std::uint16_t> anew = downs;
  anew.push_back(kPgDn);
  anew.push_back(kPgUp);
  PerKey(window, list, anew);
  const std::uint64_t want = shown;
  PerKey(window, list, downs);
  if (!bench::Check(state, shown, want, "Down keys")) return;
  double down = 0, page = 0;
  for (auto _ : state) {
    const double d = PerKey(window, list, downs);
    page += PerKey(window, list, pages);
    down += d;
    state.SetIterationTime(d);
  }
  state.counters["ratio"] = page > 0 ? down / page : 0;
  state.counters["page_us"] = 1e6 * page / static_cast<double>(state.iterations());
  state.SetLabel("baseline: PgDn/PgUp, a whole page drawn");
}

void BM_ViewerDownKey(benchmark::State& state) {
  util::LinkList* list = nullptr;
  util::ListNew(list);
  for (int i = 1; i <= 400; ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "| %3d | %3d-%-3d | %8.2f | %8.2f | %8.2f | %8.2f | %5d |", i, i % 17,
                  i % 19, i * 1.5, i * 2.25, i * 3.0, i * 0.5, i % 40);
    util::ListAddStr(list, ShortString(line));
  }
  const WindowHandle window =
      windows::CreateWindow(30, 40, 612, 320, "Метод критического пути !", "", windows::WF_FULL);
  windows::OpenWindow(window);
  DownAgainstPages(state, window, list);
  windows::CloseWindow(window);
  util::ListFree(list);
}
BENCHMARK(BM_ViewerDownKey)->UseManualTime()->Unit(benchmark::kMicrosecond);

void StartMachine() {
  bench::StartWindowMachine();
  viewer::InitListViewer();
  gfx::SaveBack = true;
  gfx::ReDrawAll = false;
  gfx::UsePages = false;
  input::KeyClickOn = false;  // the click's sound waits in real time
  input::AddIdleProc(FeedKey);
}

}  // namespace

int main(int argc, char** argv) {
  StartMachine();
  return bench::RunWithRatios(argc, argv, {});
}
