// The critical-path computation: the sample network and a dense network with final event 17,
// the largest the interactive storage holds (a work for every pair i < j of events 0..17), against the
// same passes in plain double arithmetic.
#include <benchmark/benchmark.h>

#include "Ratios.h"
#include "app/Network.h"
#include "app/Schedule.h"

namespace {

// Two benchmarks time ComputeSchedule on one shared network, which each fills anew before its
// timed loop, with the sample or with the dense works. A third copies the dense durations into a
// matrix of doubles and runs the forward and backward passes over it by hand. At the end main
// relates the dense time to each of the other two.
constexpr int kFinalEvent = 17;

app::Network network;

void LoadDense() {
  network.ClearDurations();
  for (int i = 0; i < kFinalEvent; ++i)
    for (int j = i + 1; j <= kFinalEvent; ++j) {
      // Durations fall in 1..11 and workers in 1..5, so no work is empty. Work 0-1 gets 1 + 3 % 11
      // = 4 and 1 + 1 % 5 = 2 workers.
      app::Work& w = network.Enter(i, j);
      w.Duration = 1 + (i * 7 + j * 3) % 11;
      w.Workers = 1 + (i + j) % 5;
    }
}

void BM_ComputeScheduleSample(benchmark::State& state) {
  // The network outlives a benchmark, so works entered by an earlier one must go before the sample
  // is loaded.
  network.ClearDurations();
  network.LoadSampleNetwork();
  for (auto _ : state) {
    benchmark::DoNotOptimize(app::ComputeSchedule(network));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComputeScheduleSample);

void BM_ComputeScheduleDense17(benchmark::State& state) {
  LoadDense();
  for (auto _ : state) {
    benchmark::DoNotOptimize(app::ComputeSchedule(network));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComputeScheduleDense17);

// The same passes over doubles: what the method costs without the 6-byte real.
void BM_DensePassesInDouble(benchmark::State& state) {
  static double d[18][19], es[19][19], ef[18][19], lf[18][19], ls[18][19], tf[18][19];
  LoadDense();
  for (int i = 0; i < 18; ++i)
    for (int j = 1; j < 19; ++j) {
      // -1 marks a pair without a work in all the passes below; real durations here are at least
      // 1. Converting from Real stays outside the timed loop.
      const app::Work* w = network.Find(i, j);
      d[i][j] = w != nullptr ? w->Duration.ToDouble() : -1;
    }
  for (auto _ : state) {
    const int m = kFinalEvent;
    for (int i = 0; i < m; ++i)
      for (int j = 1; j <= m; ++j)
        ef[i][j] = lf[i][j] = es[i][j] = ls[i][j] = -1;
    for (int j = 1; j <= m; ++j)
      if (d[0][j] != -1) es[0][j] = 0;
    // Works lead from lower to higher events, so going up finds es[k][i] final. Event 2 gets 7:
    // work 0-2 takes 7, and 0-1-2 takes 4 + 3.
    for (int i = 1; i <= m; ++i) {
      double t = 0;
      for (int k = 0; k < m; ++k)
        if (d[k][i] != -1 && es[k][i] + d[k][i] > t) t = es[k][i] + d[k][i];
      for (int j = 1; j <= m; ++j)
        es[i][j] = t;
    }
    for (int i = 0; i < m; ++i)
      for (int j = 1; j <= m; ++j)
        if (d[i][j] != -1) ef[i][j] = d[i][j] + es[i][j];
    double te = ef[m - 1][m];
    for (int i = 0; i < m; ++i)
      if (d[i][m] != -1 && ef[i][m] > te) te = ef[i][m];
    for (int i = 0; i < m; ++i)
      if (d[i][m] != -1) lf[i][m] = te;
    // Going down, the lf of works leaving i is already set; the smallest lf - d becomes the latest
    // finish of those entering i. Event 16 has one work out, of length 10, so works into it get te
    // - 10.
    for (int i = m - 1; i >= 1; --i) {
      double l = te;
      for (int j = 1; j <= m; ++j)
        if (d[i][j] != -1 && lf[i][j] - d[i][j] < l) l = lf[i][j] - d[i][j];
      for (int k = 0; k < m; ++k)
        if (d[k][i] != -1) lf[k][i] = l;
    }
    for (int i = 0; i < m; ++i)
      for (int j = 1; j <= m; ++j)
        if (d[i][j] != -1) {
          ls[i][j] = lf[i][j] - d[i][j];
          tf[i][j] = lf[i][j] - ef[i][j];
        }
    benchmark::DoNotOptimize(te);
    benchmark::DoNotOptimize(tf[0][1]);
    benchmark::DoNotOptimize(ls[0][1]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DensePassesInDouble);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"relative: dense network (final event 17) / sample network",
                                "BM_ComputeScheduleDense17", "BM_ComputeScheduleSample"},
                               {"ComputeSchedule dense (Real) / same passes in double",
                                "BM_ComputeScheduleDense17", "BM_DensePassesInDouble"}});
}
