// The computation against the dense matrix method it replaces, kept here as the reference:
// 18 x 19 matrices of reals, events in the order of their numbers. On thousands of random
// networks that fit the matrices (halves, quarters, equal durations, zero durations, dead
// ends, works against the numbering, loops, works ending at 0 or after the final event,
// networks computed one after another on the same storage) both must give every value and
// every table line byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/Network.h"
#include "app/ResultTable.h"
#include "app/Schedule.h"
#include "text/NumText.h"

namespace {

using app::Network;
using app::NoWork;
using app::Work;

// The reference: the matrices and the steps as they were.
struct MatrixSchedule {
  static constexpr int kRows = 18, kColumns = 19;
  Real Durations[kRows][kColumns] = {};
  Real Workers[kRows][kColumns] = {};
  Real EarlyStart[kRows + 1][kColumns] = {};
  Real EarlyFinish[kRows][kColumns] = {};
  Real LateStart[kRows][kColumns] = {};
  Real LateFinish[kRows][kColumns] = {};
  Real TotalFloat[kRows][kColumns] = {};
  int EventCount = 0;
  Real ProjectDuration;

  bool HasWork(int i, int j) const { return !(Durations[i][j] == NoWork); }

  void ClearDurations() {
    for (int i = 0; i < kRows; ++i)
      for (int j = 1; j < kColumns; ++j)
        Durations[i][j] = NoWork;
  }

  bool Compute() {
    for (int i = 0; i < kRows; ++i)
      for (int j = 1; j < kColumns; ++j)
        if (HasWork(i, j)) EventCount = i + 1;
    const int n = EventCount;
    if (n == 0) return false;
    for (int i = 0; i < n; ++i)
      for (int j = 1; j <= n; ++j)
        EarlyFinish[i][j] = NoWork;
    for (int i = 0; i < n; ++i)
      for (int j = 1; j <= n; ++j)
        LateFinish[i][j] = NoWork;
    for (int i = 0; i < n; ++i)
      for (int j = 1; j <= n; ++j)
        EarlyStart[i][j] = NoWork;
    for (int i = 0; i < n; ++i)
      for (int j = 1; j <= n; ++j)
        LateStart[i][j] = NoWork;
    for (int j = 1; j <= n; ++j)
      if (HasWork(0, j)) EarlyStart[0][j] = 0.0;
    for (int i = 1; i <= n; ++i) {
      Real t = 0.0;
      for (int k = 0; k < n; ++k) {
        if (!HasWork(k, i)) continue;
        Real x = EarlyStart[k][i] + Durations[k][i];
        if (x > t) t = x;
      }
      for (int j = 1; j <= n; ++j)
        EarlyStart[i][j] = t;
    }
    for (int i = 0; i < n; ++i)
      for (int j = 1; j <= n; ++j)
        if (HasWork(i, j)) EarlyFinish[i][j] = Durations[i][j] + EarlyStart[i][j];
    ProjectDuration = EarlyFinish[n - 1][n];
    for (int i = 0; i < n; ++i)
      if (HasWork(i, n) && EarlyFinish[i][n] > ProjectDuration) ProjectDuration = EarlyFinish[i][n];
    for (int i = 0; i < n; ++i)
      if (HasWork(i, n)) LateFinish[i][n] = ProjectDuration;
    for (int i = n - 1; i >= 1; --i) {
      Real l = ProjectDuration;
      for (int m = 1; m <= n; ++m) {
        if (!HasWork(i, m)) continue;
        Real x = LateFinish[i][m] - Durations[i][m];
        if (x < l) l = x;
      }
      for (int k = 0; k < n; ++k)
        if (HasWork(k, i)) LateFinish[k][i] = l;
    }
    for (int i = 0; i < n; ++i)
      for (int j = 1; j <= n; ++j)
        if (HasWork(i, j)) LateStart[i][j] = LateFinish[i][j] - Durations[i][j];
    for (int i = 0; i < n; ++i)
      for (int j = 1; j <= n; ++j)
        if (HasWork(i, j)) TotalFloat[i][j] = LateFinish[i][j] - EarlyFinish[i][j];
    return true;
  }

  std::string Row(int i, int j) const {
    using text::FixStr;
    using text::NumStr;
    const ShortString outer = "║", inner = "│";
    const Real free_float = EarlyStart[j][j] - EarlyStart[i][j] - Durations[i][j];
    return (outer + NumStr(i, 3) + inner + NumStr(j, 3) + inner + FixStr(Durations[i][j], 10, 0) + inner +
            FixStr(Workers[i][j], 9, 0) + inner + FixStr(EarlyStart[i][j], 11, 0) + inner +
            FixStr(EarlyFinish[i][j], 11, 0) + inner + FixStr(LateStart[i][j], 11, 0) + inner +
            FixStr(LateFinish[i][j], 11, 0) + inner + FixStr(TotalFloat[i][j], 9, 0) + inner +
            FixStr(free_float, 9, 0) + outer)
        .ToUtf8();
  }
};

struct Case {
  int start, end;
  double duration, workers;
};

// A random network in one of several shapes, within the matrices.
std::vector<Case> RandomNetwork(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int shape = pick(0, 5);
  const int events = pick(1, 18);
  const int count = shape == 5 ? 0 : pick(1, 60);
  std::vector<Case> works;
  const double equal = pick(0, 8) / 2.0;
  for (int k = 0; k < count; ++k) {
    int i = pick(0, std::min(events, 17));
    int j = pick(0, 18);
    if (shape <= 2 && pick(0, 9) > 0) {  // mostly in order, a few against it
      i = pick(0, std::min(events, 17) - (events > 1 ? 1 : 0));
      j = pick(i + 1, std::min(18, i + 1 + pick(0, 6)));
    }
    double d;
    switch (pick(0, 5)) {
      case 0: d = 0; break;
      case 1: d = equal; break;
      case 2: d = pick(0, 40) / 4.0; break;
      case 3: d = pick(0, 30) / 2.0; break;
      case 4: d = pick(0, 1000); break;
      default: d = pick(0, 50) == 0 ? -pick(1, 8) / 2.0 : pick(0, 9);  // a negative one ends entry
    }
    if (pick(0, 80) == 0) d = -1.0;  // typed as -1: no work
    works.push_back({i, j, d, static_cast<double>(pick(0, 60))});
  }
  return works;
}

TEST(ScheduleReference, EveryValueAndEveryLineAsTheMatrixMethodGives) {
  std::mt19937 rng(20250103);
  MatrixSchedule old;
  Network net;
  int computed = 0, rows = 0;
  for (int round = 0; round < 4000; ++round) {
    // Every 50 networks the program starts afresh; in between the event count carries over.
    if (round % 50 == 0) {
      old = MatrixSchedule();
      net.Reset();
    }
    const std::vector<Case> works = RandomNetwork(rng);
    old.ClearDurations();
    net.ClearDurations();
    for (const Case& c : works) {
      old.Durations[c.start][c.end] = c.duration;
      old.Workers[c.start][c.end] = c.workers;
      Work& w = net.Enter(c.start, c.end);
      w.Duration = c.duration;
      w.Workers = c.workers;
    }
    SCOPED_TRACE(testing::Message() << "network " << round);
    const bool old_ok = old.Compute();
    ASSERT_EQ(app::ComputeSchedule(net), old_ok);
    ASSERT_EQ(net.EventCount, old.EventCount);
    if (!old_ok) continue;
    ++computed;
    const int n = old.EventCount;
    ASSERT_EQ(net.ProjectDuration.Bytes(), old.ProjectDuration.Bytes());
    for (int j = 1; j <= n; ++j)
      ASSERT_EQ(net.EventTime(j).Bytes(), old.EarlyStart[j][j].Bytes()) << "event " << j;

    std::vector<std::string> old_lines, new_lines;
    for (int i = 0; i < n; ++i)
      for (int j = 1; j <= n; ++j) {
        if (!old.HasWork(i, j)) continue;
        const Work* w = net.Find(i, j);
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(testing::Message() << "work " << i << "-" << j);
        EXPECT_EQ(w->EarlyStart.Bytes(), old.EarlyStart[i][j].Bytes());
        EXPECT_EQ(w->EarlyFinish.Bytes(), old.EarlyFinish[i][j].Bytes());
        EXPECT_EQ(w->LateStart.Bytes(), old.LateStart[i][j].Bytes());
        EXPECT_EQ(w->LateFinish.Bytes(), old.LateFinish[i][j].Bytes());
        EXPECT_EQ(w->TotalFloat.Bytes(), old.TotalFloat[i][j].Bytes());
        EXPECT_EQ(net.FreeFloat(*w).Bytes(),
                  (old.EarlyStart[j][j] - old.EarlyStart[i][j] - old.Durations[i][j]).Bytes());
        old_lines.push_back(old.Row(i, j));
        ++rows;
      }
    for (std::uint32_t k : net.TableOrder)
      new_lines.push_back(app::TableRow(net, net.Works()[k]).ToUtf8());
    ASSERT_EQ(new_lines, old_lines);
  }
  // The shapes did their work: most networks computed, with many rows.
  EXPECT_GT(computed, 3000);
  EXPECT_GT(rows, 40000);
}

}  // namespace
