// Networks of 10 000 and 1 000 000 works (random, events in topological order, every event
// entered and left) through what --batch --csv and --batch do: the file read, the network
// computed, every row formatted. Each against the floor for that work in the same run: the
// same file parsed into four numbers a line and the same count of numbers formatted with
// std::to_chars. Also the cost per work at both sizes, and the peak memory a work takes.
//
// And the table of 10 000 works in the program's viewer: a Down and an Up key near line 9 990
// against the same keys at line 10, timed from one key to the next as the viewer runs; the
// table is shown from the network line by line, so both cost the same. For comparison the
// same table held as a list in a heap large enough for it, whose Up walks from its head.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>

#include "Machine.h"
#include "Ratios.h"
#include "app/Batch.h"
#include "app/Documents.h"
#include "app/Network.h"
#include "app/ResultTable.h"
#include "app/Schedule.h"
#include "errors/ExitChain.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/heap/Heap.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/mouse/Mouse.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"
#include "viewer/ListViewer.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"

namespace {

namespace fs = std::filesystem;

// The network file of about `works` works, made once per size.
const std::string& NetworkFile(std::size_t works) {
  static std::map<std::size_t, std::string> files;
  std::string& path = files[works];
  if (!path.empty()) return path;
  path = (fs::temp_directory_path() / ("plotix-bench-" + std::to_string(getpid()) + "-" + std::to_string(works) + ".txt"))
             .string();
  std::mt19937 rng(7);
  const int events = static_cast<int>(works / 5) + 1;
  std::string text;
  for (int i = 0; i + 1 < events; ++i) {
    std::set<int> ends{i + 1};
    const int room = std::min(50, events - 1 - i);
    while (static_cast<int>(ends.size()) < std::min(5, room))
      ends.insert(i + 1 + static_cast<int>(rng() % static_cast<unsigned>(room)));
    for (int j : ends)
      text += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(1 + rng() % 99) + " " +
              std::to_string(rng() % 20) + "\n";
  }
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The output goes out in pieces of this size, as the batch mode writes it: a large network's
// table is never held whole, by the program or by the floor.
constexpr std::size_t kOutputChunk = 1 << 16;

void Flush(std::string& out, bool last = false) {
  if (out.size() < kOutputChunk && !last) return;
  benchmark::DoNotOptimize(out.data());
  out.clear();
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The floor: the lines split into their four numbers, then `per_work` numbers a work written
// with std::to_chars, a comma after each, a line end after each work.
std::size_t Floor(const std::string& path, int per_work) {
  const std::string text = Slurp(path);
  std::string out;
  char buf[32];
  std::size_t works = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t eol = text.find('\n', pos);
    const char* p = text.data() + pos;
    const char* end = text.data() + (eol == std::string::npos ? text.size() : eol);
    long long v[3];
    double d = 0;
    for (int f = 0; f < 4; ++f) {
      while (p < end && *p == ' ')
        ++p;
      if (f == 2) {
        char* q = nullptr;
        d = std::strtod(p, &q);
        p = q;
      } else {
        p = std::from_chars(p, end, v[f == 3 ? 2 : f]).ptr;
      }
    }
    for (int k = 0; k < per_work; ++k) {
      const double value = k % 2 == 0 ? d * static_cast<double>(k + 1) : static_cast<double>(v[k % 3] + k);
      out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
      out += ',';
    }
    out += '\n';
    Flush(out);
    ++works;
    pos = eol == std::string::npos ? text.size() : eol + 1;
  }
  Flush(out, true);
  return works;
}

// What the batch mode does with the file; the count of rows written.
std::size_t Batch(const std::string& path, bool csv) {
  app::Network network;
  std::string error;
  if (!app::ReadNetworkFile(path, network, error) || !app::ComputeSchedule(network)) return 0;
  std::string out;
  std::size_t rows = 0;
  if (csv) {
    app::ForEachCsvLine(network, [&](std::string_view line) {
      out += line;
      out += '\n';
      Flush(out);
      ++rows;
    });
  } else {
    app::ForEachTableLine(network, [&](const ShortString& line) {
      out += line.ToUtf8();
      out += '\n';
      Flush(out);
      ++rows;
    });
  }
  Flush(out, true);
  return csv ? rows - 1 : rows - 6;
}

void Case(benchmark::State& state, bool csv) {
  const std::string& path = NetworkFile(static_cast<std::size_t>(state.range(0)));
  // Once: every work of the file is a row, as many as the floor reads.
  const std::size_t works = Floor(path, 1);
  if (Batch(path, csv) != works || works < static_cast<std::size_t>(state.range(0)) * 9 / 10) {
    state.SkipWithError("the batch run did not give a row per work");
    return;
  }
  bench::Paired(
      state, csv ? "parse + to_chars of 11 numbers a work" : "parse + to_chars of 10 numbers a work",
      [&] { Batch(path, csv); }, [&] { Floor(path, csv ? 11 : 10); });
  state.counters["works"] = static_cast<double>(works);
  state.counters["ns_per_work"] =
      benchmark::Counter(static_cast<double>(works), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_BatchCsv(benchmark::State& state) {
  Case(state, true);
}
BENCHMARK(BM_BatchCsv)->Arg(10'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BatchTable(benchmark::State& state) {
  Case(state, false);
}
BENCHMARK(BM_BatchTable)->Arg(10'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peak memory of a child that runs the CSV of a million works, less that of a child that
// only starts: what the works take, per work.
long ChildPeakKb(bool run) {
  const std::string& path = NetworkFile(1'000'000);
  const pid_t pid = fork();
  if (pid == 0) {
    if (run) Batch(path, true);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return usage.ru_maxrss;
}

double peak_per_work = -1;  // printed as a figure at the end

void BM_PeakMemoryPerWork(benchmark::State& state) {
  const std::size_t works = Floor(NetworkFile(1'000'000), 1);
  double& per_work = peak_per_work;
  for (auto _ : state) {
    const long idle = ChildPeakKb(false), busy = ChildPeakKb(true);
    per_work = 1024.0 * static_cast<double>(busy - idle) / static_cast<double>(works);
  }
  state.counters["bytes_per_work"] = per_work;
}
BENCHMARK(BM_PeakMemoryPerWork)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- The table in the viewer ----------------------------------------------------------------

constexpr std::uint16_t kDown = 0x5000, kUp = 0x4800, kEsc = 0x011B;
constexpr int kKeys = 40;

// The keys of one viewer run, handed over one at a time by the idle procedure, which also
// takes the time from one key to the next.
struct KeyRun {
  std::vector<std::uint16_t> keys;
  std::size_t next = 0;
  double last = 0, spent = 0;
  int timed = 0;
} run;

void FeedKey() {
  if (platform::KeysWaiting() > 0) return;  // the viewer throws away keys typed ahead
  const double now = bench::ThreadSeconds();
  // The first interval is the viewer's start and first page; the last one ends with Esc.
  if (run.next >= 2 && run.next <= run.keys.size()) run.spent += now - run.last, ++run.timed;
  run.last = now;
  if (run.next < run.keys.size()) platform::PushKeyWord(run.keys[run.next++]);
}

// Seconds per key of Down and Up in turn from line `at`; `view` runs the viewer from there.
template <typename View>
double PerKey(std::int32_t at, const View& view) {
  run = KeyRun{};
  for (int i = 0; i < kKeys; ++i)
    run.keys.push_back(i % 2 ? kUp : kDown);
  run.keys.push_back(kEsc);
  view(at);
  return run.timed > 0 ? run.spent / run.timed : 0;
}

const app::Network& TenThousand() {
  static app::Network network;
  if (!network.ResultsValid) {
    std::string error;
    if (!app::ReadNetworkFile(NetworkFile(10'000), network, error)) std::fprintf(stderr, "%s\n", error.c_str());
    app::ComputeSchedule(network);
  }
  return network;
}

WindowHandle TableWindow() {
  static WindowHandle window = WindowHandle::None;
  if (window == WindowHandle::None) {
    window = windows::CreateWindow(30, 40, 612, 320, "Метод критического пути !", "", windows::WF_FULL);
    windows::OpenWindow(window);
  }
  return window;
}

// Down and Up near the end (line 9 990 of the about 10 000) against line 10, `held`: the table
// as a list, else made line by line.
void ScrollCase(benchmark::State& state, bool held) {
  const app::Network& network = TenThousand();
  if (app::TableHeldAsLines(network) || app::TableLineCount(network) < 9'000) {
    state.SkipWithError("the network is no table of 10 000 works made line by line");
    return;
  }
  long made = 0;
  viewer::LineSource source;
  source.count = app::TableLineCount(network);
  source.line = [&](std::int32_t n) {
    ++made;
    return app::TableLine(network, n);
  };
  util::LinkList* list = nullptr;
  if (held) {
    util::ListNew(list);
    app::ForEachTableLine(network, [&](const ShortString& line) { util::ListAddStr(list, line); });
    if (util::ListCount(list) != source.count) {
      state.SkipWithError("the heap does not hold the table");
      return;
    }
  }
  const auto view = [&](std::int32_t at) {
    if (held) {
      list->user = at;
      viewer::ViewList(TableWindow(), list);
    } else {
      source.user = at;
      viewer::ViewLines(TableWindow(), source);
    }
  };
  const std::int32_t end = std::min<std::int32_t>(9'990, source.count - 40);
  // Once: the keys leave the viewer where they began, and make as many lines at either place.
  made = 0;
  PerKey(end, view);
  const long far = made;
  made = 0;
  PerKey(10, view);
  if ((held ? list->user : source.user) != 10 || (!held && far != made)) {
    state.SkipWithError("the keys did not move the table as they should");
    return;
  }
  // Per key, not per viewer run: the viewer's start and first page are not counted.
  double at_end = 0, at_start = 0;
  for (auto _ : state) {
    const double e = PerKey(end, view);
    at_start += PerKey(10, view);
    at_end += e;
    state.SetIterationTime(e);
  }
  state.counters["ratio"] = at_start > 0 ? at_end / at_start : 0;
  state.counters["base_us"] = 1e6 * at_start / static_cast<double>(state.iterations());
  state.SetLabel("baseline: the same keys at line 10");
  util::ListFree(list);
}

void BM_TableKeysAtTheEnd(benchmark::State& state) {
  ScrollCase(state, false);
}
BENCHMARK(BM_TableKeysAtTheEnd)->Iterations(40)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HeldListKeysAtTheEnd(benchmark::State& state) {
  ScrollCase(state, true);
}
BENCHMARK(BM_HeldListKeysAtTheEnd)->Iterations(40)->UseManualTime()->Unit(benchmark::kMicrosecond);

void StartMachine() {
  setenv("PLOTIX_HEAP", "4000000", 0);  // room for the held list of the comparison
  bench::StartWindowMachine();
  viewer::InitListViewer();
  input::KeyClickOn = false;  // the click's sound waits in real time
  input::AddIdleProc(FeedKey);
}

}  // namespace

int main(int argc, char** argv) {
  StartMachine();
  const int rc = bench::RunWithRatios(
      argc, argv,
      {{"csv: time per work at 1 000 000 / at 10 000", "BM_BatchCsv/1000000/manual_time", "BM_BatchCsv/10000/manual_time",
        100.0},
       {"table: time per work at 1 000 000 / at 10 000", "BM_BatchTable/1000000/manual_time",
        "BM_BatchTable/10000/manual_time", 100.0}});
  if (peak_per_work >= 0)
    std::printf("figure %-52s %8.1f  (bytes, goal at most 400)\n", "peak memory per work, CSV of 1 000 000 works",
                peak_per_work);
  for (std::size_t works : {std::size_t{10'000}, std::size_t{1'000'000}})
    std::remove(NetworkFile(works).c_str());
  return rc;
}
