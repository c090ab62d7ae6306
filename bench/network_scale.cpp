// Networks of 10 000 and 1 000 000 works (random, events in topological order, every event
// entered and left) through what --batch --csv and --batch do: the file read, the network
// computed, every row formatted. Each against the floor for that work in the same run: the
// same file parsed into four numbers a line and the same count of numbers formatted with
// std::to_chars. Also the cost per work at both sizes, and the peak memory a work takes.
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

#include "Ratios.h"
#include "app/Batch.h"
#include "app/Documents.h"
#include "app/Network.h"
#include "app/ResultTable.h"
#include "app/Schedule.h"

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
    ++works;
    pos = eol == std::string::npos ? text.size() : eol + 1;
  }
  benchmark::DoNotOptimize(out.data());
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
      ++rows;
    });
  } else {
    app::ForEachTableLine(network, [&](const ShortString& line) {
      out += line.ToUtf8();
      out += '\n';
      ++rows;
    });
  }
  benchmark::DoNotOptimize(out.data());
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

void BM_PeakMemoryPerWork(benchmark::State& state) {
  const std::size_t works = Floor(NetworkFile(1'000'000), 1);
  double per_work = 0;
  for (auto _ : state) {
    const long idle = ChildPeakKb(false), busy = ChildPeakKb(true);
    per_work = 1024.0 * static_cast<double>(busy - idle) / static_cast<double>(works);
  }
  state.counters["bytes_per_work"] = per_work;
}
BENCHMARK(BM_PeakMemoryPerWork)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int rc = bench::RunWithRatios(
      argc, argv,
      {{"csv: time per work at 1 000 000 / at 10 000", "BM_BatchCsv/1000000/manual_time", "BM_BatchCsv/10000/manual_time",
        100.0},
       {"table: time per work at 1 000 000 / at 10 000", "BM_BatchTable/1000000/manual_time",
        "BM_BatchTable/10000/manual_time", 100.0}});
  for (std::size_t works : {std::size_t{10'000}, std::size_t{1'000'000}})
    std::remove(NetworkFile(works).c_str());
  return rc;
}
