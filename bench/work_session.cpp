// A complete demonstration session of the program, headless, as a whole process: start, F5
// (the sample table in the viewer), the chart, the table saved through the save dialog, and
// the exit question. Measured with the default heap and with PLOTIX_HEAP at the smallest size
// the session still completes with (found first by bisection: the session's peak heap use),
// each against the program's batch mode computing and printing the same table. Beside it, the
// same start with nothing done (the exit question answered at once), against the same batch
// run: what the interface's start and end alone cost, which the session costs too. All are
// started the same way, straight from this process (no shell, no env program), in the same
// directory with the same environment, so that the figure is the program's own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Ratios.h"
#include "Spawn.h"


namespace {

namespace fs = std::filesystem;

fs::path Dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("plotix-bench-session-" + std::to_string(getpid()));
    fs::create_directories(d / "tmp");
    return d;
  }();
  return dir;
}

std::string Plotix() {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return (fs::path(std::string(self, n > 0 ? static_cast<std::size_t>(n) : 0)).parent_path().parent_path() /
          "plotix")
      .string();
}

std::string Key(const std::string& name) {
  std::string s = "key " + name + "\n";
  for (int i = 0; i < 8; ++i)
    s += "wait 5\n";
  return s;
}

void WriteScript() {
  fs::create_directories(Dir() / "tmp");
  std::string s = Key("F5") + Key("Esc");
  s += Key("F3") + Key("Home") + Key("Down") + Key("Enter");                              // the chart
  s += Key("F3") + Key("Home") + Key("Down") + Key("Down") + Key("Down") + Key("Enter");  // save
  s += Key("Ctrl-Y") + "text " + (Dir() / "table.txt").string() + "\n" + Key("Enter");
  s += Key("Alt-X") + Key("Enter");
  std::ofstream(Dir() / "input.txt") << s;
  std::ofstream(Dir() / "leave.txt") << Key("Alt-X") + Key("Enter");
}

// Runs the program in the session's directory with these arguments and the environment of
// this process without DISPLAY and the program's own settings, and with `extra`; true when it
// exited with 0.
bool Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra) {
  bench::SpawnOptions o;
  o.dir = Dir().string();
  o.drop = {"DISPLAY", "PLOTIX_", "TEMP"};
  o.add = extra;
  return bench::Spawn(args, o);
}

std::vector<std::string> SessionEnv(long heap, const char* script = "input.txt") {
  std::vector<std::string> env = {"PLOTIX_VIDEO=headless", "TEMP=" + (Dir() / "tmp").string(),
                                  std::string("PLOTIX_INPUT=") + script};
  if (heap > 0) env.push_back("PLOTIX_HEAP=" + std::to_string(heap));
  return env;
}

// One session; true when it ended normally and wrote the table.
bool Session(long heap) {
  fs::remove(Dir() / "table.txt");
  return Spawn({Plotix(), "/demo"}, SessionEnv(heap)) && fs::exists(Dir() / "table.txt") &&
         fs::file_size(Dir() / "table.txt") > 0;
}

// The smallest heap, to 1 KB, with which the session completes.
long SmallestHeap() {
  static long smallest = [] {
    WriteScript();
    long low = 1024, high = 400000;
    if (!Session(high)) return 0L;
    while (high - low > 1024) {
      const long mid = (low + high) / 2;
      (Session(mid) ? high : low) = mid;
    }
    return high;
  }();
  return smallest;
}

// The baseline: the batch mode computing and printing the same table, as a process started
// the same way, in the same environment.
bool BatchRun() {
  return Spawn({Plotix(), "--batch", "--demo"}, SessionEnv(0));
}

void BM_BatchDemo(benchmark::State& state) {
  for (auto _ : state)
    if (!BatchRun()) state.SkipWithError("batch run failed");
}
BENCHMARK(BM_BatchDemo)->Unit(benchmark::kMillisecond);

// The processor time of the session's processes, run alternately with batch runs.
void BM_DemoSession(benchmark::State& state) {
  const long heap = state.range(0) == 0 ? 0 : SmallestHeap();
  WriteScript();
  bool ok = true;
  bench::Paired(
      state, "the batch run", [&] { ok = Session(heap) && ok; }, [&] { ok = BatchRun() && ok; }, 1, 1,
      bench::ChildrenSeconds);
  if (!ok) state.SkipWithError("the session or the batch run did not complete");
  state.counters["heap_bytes"] = static_cast<double>(heap);
  state.counters["smallest_heap"] = static_cast<double>(SmallestHeap());
}
BENCHMARK(BM_DemoSession)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The program started as for the session and left at once: the desktop, the menu bar, the
// settings and the memory manager set up, the exit question asked and answered, the settings
// checked at the end. Against the same batch run.
void BM_StartAndLeave(benchmark::State& state) {
  WriteScript();
  bool ok = true;
  bench::Paired(
      state, "the batch run", [&] { ok = Spawn({Plotix(), "/demo"}, SessionEnv(0, "leave.txt")) && ok; },
      [&] { ok = BatchRun() && ok; }, 1, 1, bench::ChildrenSeconds);
  // A run whose script ran out before the exit question was answered ends with status 3.
  if (!ok) state.SkipWithError("the start and exit or the batch run did not complete");
}
BENCHMARK(BM_StartAndLeave)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int rc = bench::RunWithRatios(argc, argv, {});
  std::printf("smallest working PLOTIX_HEAP for the session: %ld bytes\n", SmallestHeap());
  fs::remove_all(Dir());
  return rc;
}
