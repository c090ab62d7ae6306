#pragma once
// Runs the registered benchmarks and then prints, for each pair given, how many times the
// measured case takes its baseline of the same run: absolute timings vary from machine to
// machine, the ratios are what to compare.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

// A baseline of the cases that move bytes: memcpy of n of them.
struct Memcpy {
  explicit Memcpy(std::size_t n) : a(n, 1), b(n) {}
  void operator()() {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  std::vector<std::uint8_t> a, b;
};

struct Ratio {
  std::string label;
  std::string measured;  // benchmark names as reported
  std::string baseline;
  double scale = 1.0;  // baseline runs are multiplied by this first (different unit sizes)
};

// The processor time of the calling thread: on a machine shared with other work, time spent
// waiting for the processor is no cost of the code measured.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The processor time of the child processes that have ended and been waited for, with their
// own children: for cases that run the program as a process.
inline double ChildrenSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return s(u.ru_utime) + s(u.ru_stime);
}

// A checksum of bytes (FNV-1a, 64 bits).
inline std::uint64_t Checksum(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < n; ++i)
    h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

// Once, before a case is measured: its result (a checksum of what it drew) against the same
// result made the plain way. A case whose result differs ends with an error and shows no
// figure, so that a case that does less can never score better. Answers whether they agree.
inline bool Check(benchmark::State& state, std::uint64_t got, std::uint64_t want, const char* what) {
  if (got == want) return true;
  static std::string message;  // the library keeps the pointer
  message = std::string(what) + ": the result differs from the one made the plain way";
  state.SkipWithError(message.c_str());
  return false;
}

// Runs the measured body and its baseline alternately, body_reps and base_reps times each per
// iteration (repeating short ones keeps the clock's own cost out of the figures), so that both
// see the same machine: the reported time is the body's processor time per run (manual time),
// the counter "ratio" that over the baseline's per run, and the label names the baseline.
// Register such benchmarks with ->UseManualTime(). clock: ThreadSeconds or ChildrenSeconds.
// Answers the body's time per run summed over the iterations.
template <typename Body, typename Baseline>
double Paired(benchmark::State& state, const char* baseline_name, Body body, Baseline baseline, int body_reps = 1,
            int base_reps = 1, double (*clock)() = ThreadSeconds) {
  double measured = 0, base = 0;
  for (auto _ : state) {
    const double t0 = clock();
    for (int i = 0; i < body_reps; ++i) {
      body();
      benchmark::ClobberMemory();
    }
    const double t1 = clock();
    for (int i = 0; i < base_reps; ++i) {
      baseline();
      benchmark::ClobberMemory();
    }
    const double t2 = clock();
    measured += (t1 - t0) / body_reps;
    base += (t2 - t1) / base_reps;
    state.SetIterationTime((t1 - t0) / body_reps);
  }
  if (state.iterations() == 0) return 0;
  if (base > 0) state.counters["ratio"] = measured / base;
  state.counters["base_us"] = 1e6 * base / static_cast<double>(state.iterations());
  state.SetLabel(std::string("baseline: ") + baseline_name);
  return measured;
}

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      times[r.benchmark_name()] = r.GetAdjustedRealTime();
      auto ratio = r.counters.find("ratio");
      if (ratio != r.counters.end() && !r.report_label.empty())
        paired.push_back({r.benchmark_name(), r.report_label, ratio->second.value});
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  struct PairedRatio {
    std::string name, label;
    double ratio;
  };
  std::vector<PairedRatio> paired;  // benchmarks run with Paired
};

inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  for (const Ratio& r : ratios) {
    auto m = reporter.times.find(r.measured);
    auto b = reporter.times.find(r.baseline);
    if (m == reporter.times.end() || b == reporter.times.end() || b->second <= 0) continue;
    std::printf("ratio %-52s %8.2f  (%s / %s)\n", r.label.c_str(), m->second / (b->second * r.scale),
                r.measured.c_str(), r.baseline.c_str());
  }
  for (const auto& p : reporter.paired)
    std::printf("ratio %-52s %8.2f  (%s)\n", p.name.c_str(), p.ratio, p.label.c_str());
  return 0;
}

}  // namespace bench
