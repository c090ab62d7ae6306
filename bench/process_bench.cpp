// The program run whole, as batch users run it in loops: `--batch --demo` and the densest
// network the editor's storage holds (a work for every pair of events 0..17, 153 works), each
// as a process run alternately with an empty process linked with the same C++ library and
// libpng (bench/empty). Processor time of the children (user and system). Each case checks
// once that the run printed the whole table. (Peak memory is measured by bench/report.sh with
// /usr/bin/time: a child of this process would count this process's pages until its exec.)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Ratios.h"
#include "Spawn.h"


namespace {

namespace fs = std::filesystem;

fs::path Dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("plotix-bench-process-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}


// Runs the program with these arguments, standard output to out (or nowhere); true when it
// exited with 0.
bool Run(const std::vector<std::string>& args, const fs::path& out = "/dev/null") {
  bench::SpawnOptions o;
  o.out = out.string();
  return bench::Spawn(args, o);
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The densest network as a batch input file.
fs::path DenseNetwork() {
  const fs::path file = Dir() / "dense153.txt";
  std::ofstream out(file);
  out << "# every pair of events 0..17\n";
  for (int i = 0; i < 17; ++i)
    for (int j = i + 1; j <= 17; ++j)
      out << i << ' ' << j << ' ' << 1 + (i * 7 + j * 3) % 11 << ' ' << 10 * (1 + (i + j) % 5) << '\n';
  return file;
}

void ProcessCase(benchmark::State& state, const std::vector<std::string>& args, bool (*printed)(const std::string&)) {
  const fs::path out = Dir() / "table.txt";
  if (!bench::Check(state, Run(args, out) && printed(Slurp(out)) ? 1 : 0, 1, "the batch run's table")) return;
  bool ok = true;
  bench::Paired(
      state, "an empty process linked with libstdc++ and libpng", [&] { ok = Run(args) && ok; },
      [&] { ok = Run({EMPTY_PROGRAM}) && ok; }, 1, 1, bench::ChildrenSeconds);
  if (!ok) state.SkipWithError("a run failed");
}

void BM_BatchDemo(benchmark::State& state) {
  ProcessCase(state, {PLOTIX_PROGRAM, "--batch", "--demo"},
              [](const std::string& table) { return table == Slurp(PLOTIX_SOURCE_DIR "/tests/e2e/sample_table.txt"); });
}
BENCHMARK(BM_BatchDemo)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BatchDense153(benchmark::State& state) {
  ProcessCase(state, {PLOTIX_PROGRAM, "--batch", DenseNetwork().string()}, [](const std::string& table) {
    // The title, five lines of frame and headings, a line per work, the bottom of the frame.
    return std::count(table.begin(), table.end(), '\n') == 153 + 6;
  });
}
BENCHMARK(BM_BatchDense153)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int rc = bench::RunWithRatios(argc, argv, {});
  fs::remove_all(Dir());
  return rc;
}
