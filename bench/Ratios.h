#pragma once
// Runs the registered benchmarks and then prints, for each pair given, how many times the
// measured case takes its baseline of the same run: absolute timings vary from machine to
// machine, the ratios are what to compare.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
  std::string label;
  std::string measured;  // benchmark names as reported
  std::string baseline;
  double scale = 1.0;  // baseline runs are multiplied by this first (different unit sizes)
};

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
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
  return 0;
}

}  // namespace bench
