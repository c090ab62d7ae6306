// The schedule chart checked pixel by pixel against positions worked out here from the
// chart's formulas: x of a time t = trunc(t * XScale) + 14 with XScale = (ViewWidth - 22) / T,
// bar tops at trunc(Height - load * YScale) with YScale = (Height / 2) / MaxLoad, rows at
// trunc(row * RowStep) + 19 with RowStep = (Height / 2 - 19 + 4) / (NC + 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "ChartSupport.h"
#include "app/Chart.h"
#include "app/Network.h"
#include "app/Schedule.h"
#include "gfx/Colors.h"
#include "gfx/Fonts.h"
#include "platform/types/Real.h"

namespace {

using namespace charttest;
using app::ChartOutcome;

constexpr int kClear = 15;
constexpr int kOutline = 0, kFill = 7, kAverage = 4, kAxis = 3, kEvents = 2;

// The sample network as the computation leaves it: start, end, duration, workers, early start,
// early finish, total float.
struct Work {
  int i, j;
  double d, w, es, ef, tf;
};
const Work kSample[] = {
    {0, 1, 7, 10, 0, 7, 5},   {0, 2, 4, 40, 0, 4, 0},   {0, 4, 2, 20, 0, 2, 11},  {1, 5, 3, 30, 7, 10, 5},
    {2, 3, 6, 60, 4, 10, 0},  {3, 4, 3, 30, 10, 13, 0}, {3, 6, 3, 30, 10, 13, 5}, {3, 7, 2, 20, 10, 12, 7},
    {4, 5, 2, 20, 13, 15, 0}, {4, 6, 1, 10, 13, 14, 4}, {4, 8, 1, 10, 13, 14, 3}, {5, 8, 2, 20, 15, 17, 0},
    {6, 9, 4, 40, 14, 18, 4}, {7, 9, 3, 30, 12, 15, 7}, {8, 9, 5, 50, 17, 22, 0},
};
constexpr int kSampleUnits = 22;

// Where the chart's pieces lie in a viewport of the given size.
struct Geometry {
  int view_w, view_h;
  int units;
  Real width, height, x_scale, y_scale, row_step;
  Geometry(int w, int h, int t, double max_load, int floating)
      : view_w(w), view_h(h), units(t), width(Real(w - 22)), height(Real(h)) {
    x_scale = width / Real(t);
    y_scale = (height / Real(2.0)) / Real(max_load);
    row_step = (height / Real(2.0) - Real(19.0) + Real(4.0)) / Real(floating + 1);
  }
  int X(double t) const { return static_cast<int>(Trunc(Real(Trunc(Real(t))) * x_scale)) + 14; }
  int BarTop(double load) const { return static_cast<int>(Trunc(height - Real(load) * y_scale)); }
  int Row(int r) const { return static_cast<int>(Trunc(Real(r) * row_step)) + 19; }
  int Right() const { return view_w - 22 + 14; }
};

std::vector<double> SampleLoads() {
  std::vector<double> load(kSampleUnits + 1, 0.0);
  for (const Work& w : kSample)
    for (int t = static_cast<int>(w.es); t < static_cast<int>(w.ef); ++t)
      load[t] += w.w;
  return load;
}

bool AnyInBox(int colour, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (PixelAt(x, y) == colour) return true;
  return false;
}

int CountInBox(int colour, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      n += PixelAt(x, y) == colour;
  return n;
}

// The rows y in [y1, y2] holding a run of at least `run` pixels of the colour.
std::set<int> RowsWithRuns(int colour, int run, int y1, int y2, int w) {
  std::set<int> rows;
  for (int y = y1; y <= y2; ++y) {
    int n = 0;
    for (int x = 0; x <= w; ++x) {
      n = PixelAt(x, y) == colour ? n + 1 : 0;
      if (n >= run) {
        rows.insert(y);
        break;
      }
    }
  }
  return rows;
}

class ChartTest : public charttest::ChartScreenTest {
 protected:
  static constexpr int kW = kClientX2 - kClientX1;  // 604
  static constexpr int kH = kClientY2 - kClientY1;  // 260

  void SetUp() override {
    StartChartScreen();
    net.Reset();
    FillLoad();
  }
  // Marks every unit of the load table, so that the units a drawing leaves alone show.
  static void FillLoad() { net.WorkforceLoad.assign(app::kWorkforceUnits, Real(-7.0)); }
  static void LoadSample() {
    net.ClearDurations();
    net.LoadSampleNetwork();
    ASSERT_TRUE(app::ComputeSchedule(net));
  }
  // Works typed as work entry stores them, then computed.
  static void Enter(std::initializer_list<std::array<double, 4>> works) {
    net.ClearDurations();
    for (const auto& w : works) {
      app::Work& work = net.Enter(static_cast<int>(w[0]), static_cast<int>(w[1]));
      work.Duration = w[2];
      work.Workers = w[3];
    }
    ASSERT_TRUE(app::ComputeSchedule(net));
  }
  static inline app::Network net;
};

TEST_F(ChartTest, SampleLoadTotalAverageAndMaximum) {
  LoadSample();
  ASSERT_EQ(app::PaintChart(net), ChartOutcome::Drawn);
  const std::vector<double> load = SampleLoads();
  for (int t = 0; t <= kSampleUnits; ++t)
    EXPECT_EQ(net.WorkforceLoad[t].ToDouble(), load[t]) << "unit " << t;
  // Units past the project are left alone.
  EXPECT_EQ(net.WorkforceLoad[kSampleUnits + 1].ToDouble(), -7.0);
  double total = 0;
  for (const Work& w : kSample)
    total += w.d * w.w;
  EXPECT_EQ(total, 1540.0);
  EXPECT_EQ(app::ChartAverage.ToDouble(), 70.0);
  std::vector<int> busiest;
  for (int t = 0; t <= kSampleUnits; ++t)
    if (load[t] == 90.0) busiest.push_back(t);
  EXPECT_EQ(*std::max_element(load.begin(), load.end()), 90.0);
  EXPECT_EQ(busiest, (std::vector<int>{7, 8, 9, 12, 14, 17}));
}

TEST_F(ChartTest, SampleHistogramBars) {
  LoadSample();
  ASSERT_EQ(app::PaintChart(net), ChartOutcome::Drawn);
  const Geometry g(kW, kH, kSampleUnits, 90, 9);
  const std::vector<double> load = SampleLoads();
  const int ya = g.BarTop(70);
  for (int t = 0; t < kSampleUnits; ++t) {
    SCOPED_TRACE(testing::Message() << "unit " << t);
    const int x1 = g.X(t), x2 = g.X(t + 1), xm = (x1 + x2) / 2;
    const int top = g.BarTop(load[t]);
    // Outline in colour 0 (the average line crosses it in colour 4).
    EXPECT_EQ(PixelAt(xm, top), top == ya ? kAverage : kOutline);
    EXPECT_EQ(PixelAt(xm, kH), kOutline);
    EXPECT_EQ(PixelAt(x1, kH - 1), kOutline);
    EXPECT_EQ(PixelAt(x2, kH - 1), kOutline);
    // Inside: the grey checkerboard, and nothing else but the average line.
    int grey = 0;
    for (int y = top + 1; y < kH; ++y) {
      const int c = PixelAt(xm, y);
      if (y == ya) {
        EXPECT_EQ(c, kAverage);
      } else {
        EXPECT_TRUE(c == kFill || c == 0) << "y " << y << " colour " << c;
        grey += c == kFill;
      }
    }
    EXPECT_GT(grey, 0);
    // Above the bar the cleared window, away from the average's number.
    if (xm > 60) {
      EXPECT_EQ(PixelAt(xm, top - 1), top - 1 == ya ? kAverage : kClear);
    }
  }
  // The tallest bar reaches half the height.
  EXPECT_EQ(g.BarTop(90), kH / 2);
  EXPECT_EQ(PixelAt((g.X(7) + g.X(8)) / 2, kH / 2), kOutline);
  // Nothing of the histogram right of the last bar.
  for (int y = kH / 2; y <= kH; ++y)
    EXPECT_NE(PixelAt(g.X(kSampleUnits) + 1, y), kOutline) << y;
}

TEST_F(ChartTest, SampleAverageLineInRedAtItsHeight) {
  LoadSample();
  ASSERT_EQ(app::PaintChart(net), ChartOutcome::Drawn);
  const Geometry g(kW, kH, kSampleUnits, 90, 9);
  const int ya = g.BarTop(70);
  EXPECT_EQ(ya, 158);  // 260 - 70 * (130 / 90)
  for (int x = 14; x <= g.Right(); ++x)
    ASSERT_EQ(PixelAt(x, ya), kAverage) << x;
  EXPECT_NE(PixelAt(13, ya), kAverage);
  EXPECT_NE(PixelAt(g.Right() + 1, ya), kAverage);
  // Its number, 70, in red just above the line's left end.
  EXPECT_GT(CountInBox(kAverage, 14, ya - 8, 40, ya - 1), 4);
  EXPECT_EQ(RowsWithRuns(kAverage, 100, 0, kH, kW), std::set<int>{ya});
  // The labels' font stays selected after the chart: the small font at 5/5 and 5/7.
  EXPECT_EQ(gfx::CurrentFont, 2);
  EXPECT_EQ(gfx::CharScale.MultX, 5);
  EXPECT_EQ(gfx::CharScale.DivX, 5);
  EXPECT_EQ(gfx::CharScale.MultY, 5);
  EXPECT_EQ(gfx::CharScale.DivY, 7);
}

TEST_F(ChartTest, SampleTimeAxisTicksAndNumbers) {
  LoadSample();
  ASSERT_EQ(app::PaintChart(net), ChartOutcome::Drawn);
  const Geometry g(kW, kH, kSampleUnits, 90, 9);
  for (int x = 14; x <= g.Right(); ++x)
    ASSERT_EQ(PixelAt(x, 3), kAxis) << x;
  EXPECT_NE(PixelAt(13, 3), kAxis);
  EXPECT_NE(PixelAt(g.Right() + 1, 3), kAxis);
  for (int t = 0; t <= kSampleUnits; ++t) {
    SCOPED_TRACE(testing::Message() << "tick " << t);
    const int x = g.X(t);
    for (int y = 1; y <= 5; ++y)
      EXPECT_EQ(PixelAt(x, y), kAxis);
    EXPECT_EQ(PixelAt(x - 1, 1), kClear);
    EXPECT_EQ(PixelAt(x + 1, 1), kClear);
    EXPECT_EQ(PixelAt(x, 0), kClear);
    // The unit's number below the axis, right of the tick.
    const int lx = static_cast<int>(Trunc(Real(t) * g.x_scale + Real(3.0))) + 14;
    EXPECT_TRUE(AnyInBox(kAxis, lx, 4, lx + 10, 12));
  }
}

TEST_F(ChartTest, SampleRowsCriticalChainOnTopThenOneRowPerWork) {
  LoadSample();
  ASSERT_EQ(app::PaintChart(net), ChartOutcome::Drawn);
  const Geometry g(kW, kH, kSampleUnits, 90, 9);
  EXPECT_EQ(g.Row(0), 19);
  // Exactly ten rows of lines in the upper half: the critical row and nine more.
  std::set<int> rows;
  for (int r = 0; r <= 9; ++r)
    rows.insert(g.Row(r));
  EXPECT_EQ(rows.size(), 10u);
  EXPECT_EQ(RowsWithRuns(kOutline, 12, 6, kH / 2 - 1, kW), rows);

  int row = 0;
  std::vector<int> critical;
  for (const Work& w : kSample) {
    SCOPED_TRACE(testing::Message() << "work " << w.i << "-" << w.j);
    const int r = w.tf == 0 ? 0 : ++row;
    const int y = g.Row(r);
    const int xk = g.X(w.es), xe = g.X(w.ef);
    if (r == 0) critical.push_back(w.i);
    // The line between the circles, and the circles above and below it.
    for (int x = xk; x <= xe; ++x)
      ASSERT_EQ(PixelAt(x, y), kOutline) << x;
    EXPECT_TRUE(AnyInBox(kOutline, xk - 1, y - 3, xk + 1, y - 1));
    EXPECT_TRUE(AnyInBox(kOutline, xe - 1, y + 1, xe + 1, y + 3));
    // Event numbers in green: the end always, the start unless a critical work before it
    // ends there.
    const int x_start = xk - 14 + 6, x_end = xe - 14 + 18;
    EXPECT_TRUE(AnyInBox(kEvents, x_end, y - 7, x_end + 5, y));
    EXPECT_EQ(AnyInBox(kEvents, x_start, y - 7, x_start + 5, y), r != 0 || w.i == 0);
    // Workers in red over the middle.
    const int xm =
        static_cast<int>(Trunc(Real(Trunc(Real(w.es)) + Trunc(Real(w.ef))) * g.x_scale / Real(2.0))) + 14;
    EXPECT_TRUE(AnyInBox(kAverage, xm, y - 7, xm + 10, y));
  }
  EXPECT_EQ(critical, (std::vector<int>{0, 2, 3, 4, 5, 8}));
  EXPECT_EQ(row, 9);
}

TEST_F(ChartTest, WithoutAComputedNetworkTheViewportStaysCleared) {
  LoadSample();
  net.ResultsValid = false;
  EXPECT_EQ(app::PaintChart(net), ChartOutcome::NotDrawn);
  EXPECT_EQ(CountInBox(kClear, 0, 0, kW, kH), (kW + 1) * (kH + 1));
  EXPECT_EQ(net.WorkforceLoad[0].ToDouble(), -7.0);
}

TEST_F(ChartTest, NoWorkersNoHistogramNoAverageAndTheCurrentFont) {
  LoadSample();
  for (const Work& w : kSample)
    net.Enter(w.i, w.j).Workers = 0.0;
  gfx::SelectFont(0, 0, 0);
  const gfx::CharScaleType scale = gfx::CharScale;
  ASSERT_EQ(app::PaintChart(net), ChartOutcome::Drawn);
  EXPECT_EQ(CountInBox(kFill, 0, 0, kW, kH), 0);
  EXPECT_TRUE(RowsWithRuns(kAverage, 20, 0, kH, kW).empty());
  // The lower half stays the cleared window.
  const Geometry g(kW, kH, kSampleUnits, 1, 9);
  EXPECT_EQ(CountInBox(kClear, 0, g.Row(9) + 8, kW, kH), (kW + 1) * (kH - g.Row(9) - 7));
  // The diagram is there, labelled in the font that was current.
  EXPECT_TRUE(AnyInBox(kEvents, 0, 0, kW, kH / 2));
  EXPECT_EQ(gfx::CurrentFont, 0);
  EXPECT_EQ(gfx::CharScale.MultX, scale.MultX);
  EXPECT_EQ(gfx::CharScale.DivY, scale.DivY);
  for (int t = 0; t <= kSampleUnits; ++t)
    EXPECT_EQ(net.WorkforceLoad[t].ToDouble(), 0.0);
}

TEST_F(ChartTest, FractionalTimesDrawAndLoadByWholeUnits) {
  // 0-2 runs 0..4 on the critical row; 0-1 ends at 1.5, so 1-2 runs 1.5..2.5 with a float.
  Enter({{0, 1, 1.5, 2}, {0, 2, 4, 3}, {1, 2, 1, 5}});
  ASSERT_EQ(net.Find(1, 2)->EarlyStart.ToDouble(), 1.5);
  ASSERT_EQ(net.Find(1, 2)->EarlyFinish.ToDouble(), 2.5);
  ASSERT_EQ(app::PaintChart(net), ChartOutcome::Drawn);
  // 0-1 loads unit 0 only, 1-2 unit 1 only (trunc 1.5 .. trunc 2.5 - 1), 0-2 units 0..3.
  const double expected[] = {5, 8, 3, 3, 0};
  for (int t = 0; t <= 4; ++t)
    EXPECT_EQ(net.WorkforceLoad[t].ToDouble(), expected[t]) << t;
  const Geometry g(kW, kH, 4, 8, 2);
  // 0-1 (float 2.5) on row 1, 1-2 (float 1.5) on row 2, drawn from x(1) to x(2).
  const int y = g.Row(2);
  for (int x = g.X(1); x <= g.X(2); ++x)
    ASSERT_EQ(PixelAt(x, y), kOutline) << x;
  EXPECT_NE(PixelAt(g.X(1) - 4, y), kOutline);
  EXPECT_NE(PixelAt(g.X(2) + 4, y), kOutline);
  EXPECT_NE(PixelAt(static_cast<int>(Trunc(Real(2.5) * g.x_scale)) + 14, y), kOutline);
  // 0-1 from x(0) to x(1), not to x(1.5).
  const int y1 = g.Row(1);
  for (int x = g.X(0); x <= g.X(1); ++x)
    ASSERT_EQ(PixelAt(x, y1), kOutline) << x;
  EXPECT_NE(PixelAt(g.X(1) + 4, y1), kOutline);
  // Bars: unit 1 holds 8 workers, the most, so it reaches half the height.
  EXPECT_EQ(PixelAt((g.X(1) + g.X(2)) / 2, g.BarTop(8)), kOutline);
  EXPECT_EQ(PixelAt((g.X(1) + g.X(2)) / 2, g.BarTop(8) - 1), kClear);
  EXPECT_EQ(PixelAt((g.X(2) + g.X(3)) / 2, g.BarTop(3)), kOutline);
}

TEST_F(ChartTest, AWiderAndTallerViewportGivesAProportionallyLargerChart) {
  LoadSample();
  struct Size {
    int x1, y1, x2, y2;
  };
  const Size sizes[] = {
      {kClientX1, kClientY1, kClientX2, kClientY2}, {5, 20, 634, 345}, {100, 100, 400, 300}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.x2 - s.x1 << "x" << s.y2 - s.y1);
    StartChartScreen();
    SetClient(s.x1, s.y1, s.x2, s.y2);
    ASSERT_EQ(app::PaintChart(net), ChartOutcome::Drawn);
    const int w = s.x2 - s.x1, h = s.y2 - s.y1;
    const Geometry g(w, h, kSampleUnits, 90, 9);
    for (int t = 0; t <= kSampleUnits; ++t)
      EXPECT_EQ(PixelAt(g.X(t), 1), kAxis) << t;
    // The last tick lands at the right end of the axis (within the rounding of XScale).
    EXPECT_GE(g.X(kSampleUnits), g.Right() - 1);
    EXPECT_EQ(PixelAt(g.Right(), 3), kAxis);
    EXPECT_NE(PixelAt(g.Right() + 1, 3), kAxis);
    EXPECT_EQ(RowsWithRuns(kAverage, 100, 0, h, w), std::set<int>{g.BarTop(70)});
    EXPECT_EQ(PixelAt((g.X(7) + g.X(8)) / 2, g.BarTop(90)), kOutline);
    EXPECT_EQ(PixelAt((g.X(7) + g.X(8)) / 2, g.BarTop(90) - 1), kClear);
    EXPECT_EQ(g.BarTop(90), static_cast<int>(Trunc(Real(h) - Real(h) / Real(2.0))));
    std::set<int> rows;
    for (int r = 0; r <= 9; ++r)
      rows.insert(g.Row(r));
    EXPECT_EQ(RowsWithRuns(kOutline, 8, 6, h / 2 - 1, w), rows);
    // Nothing outside the viewport.
    StartChartScreen();
  }
}

struct EdgeCase {
  const char* name;
  double duration;  // of the single work 0-1; 0 leaves the network without a final work
  int view_width;   // of a 200 pixel high viewport
  ChartOutcome outcome;
};

class ChartEdgeTest : public ChartTest, public testing::WithParamInterface<EdgeCase> {};

TEST_P(ChartEdgeTest, NoticeOrChartNeverABrokenPicture) {
  const EdgeCase& c = GetParam();
  if (c.duration == 0) {
    // Works 0-1 and 1-3: the final event 2 has no work ending at it, so TE is -1.
    Enter({{0, 1, 7, 1}, {1, 3, 2, 1}});
    ASSERT_EQ(net.ProjectDuration.ToDouble(), -1.0);
  } else {
    Enter({{0, 1, c.duration, 3}});
  }
  SetClient(10, 40, 10 + c.view_width, 240);
  EXPECT_EQ(app::PaintChart(net), c.outcome);
  if (c.outcome == ChartOutcome::Drawn) {
    EXPECT_EQ(net.WorkforceLoad[0].ToDouble(), 3.0);
    EXPECT_GT(CountInBox(kAxis, 0, 0, c.view_width, 5), 0);
  } else {
    // The notice in red on the top line, the rest of the viewport cleared, no load computed.
    EXPECT_FALSE(app::ChartNotice(c.outcome).Empty());
    if (c.view_width >= 8) {
      EXPECT_GT(CountInBox(kAverage, 0, 0, c.view_width, 15), 0);
    }
    EXPECT_EQ(CountInBox(kClear, 0, 16, c.view_width, 200), (c.view_width + 1) * 185);
    EXPECT_EQ(net.WorkforceLoad[0].ToDouble(), -7.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Chart, ChartEdgeTest,
                         testing::Values(EdgeCase{"NoFinalWork", 0, 300, ChartOutcome::TooShort},
                                         EdgeCase{"HalfAUnit", 0.5, 300, ChartOutcome::TooShort},
                                         EdgeCase{"OneUnit", 1, 300, ChartOutcome::Drawn},
                                         EdgeCase{"LongestDrawn", 639.5, 300, ChartOutcome::Drawn},
                                         EdgeCase{"ScaledBeyond639", 640, 300, ChartOutcome::Drawn},
                                         EdgeCase{"Narrowest", 5, 22, ChartOutcome::Drawn},
                                         EdgeCase{"TooNarrow", 5, 21, ChartOutcome::TooNarrow},
                                         EdgeCase{"NoWidthAtAll", 5, 0, ChartOutcome::TooNarrow}),
                         [](const testing::TestParamInfo<EdgeCase>& p) { return std::string(p.param.name); });

TEST_F(ChartTest, NetworksOutOfOrderAndOddWorkerCountsStayInsideTheLoadTable) {
  // 2-1 runs against the numbering (early times from the reset value -1), 0-1 ends after the
  // project in the second network, and worker counts are huge or negative.
  Enter({{0, 1, 3, 1e30}, {0, 2, 1, -5}, {2, 1, 4, 2}, {1, 3, 2, 1}});
  EXPECT_EQ(app::PaintChart(net), ChartOutcome::Drawn);
  const int units = static_cast<int>(Trunc(net.ProjectDuration));
  EXPECT_EQ(net.WorkforceLoad[units + 1].ToDouble(), -7.0);

  FillLoad();
  Enter({{0, 1, 10, 4}, {0, 2, 1, 1}, {2, 3, 1, 1}});
  ASSERT_EQ(net.ProjectDuration.ToDouble(), 2.0);
  EXPECT_EQ(app::PaintChart(net), ChartOutcome::Drawn);
  EXPECT_EQ(net.WorkforceLoad[2].ToDouble(), 4.0);  // 0-1 loads up to the chart's last unit
  EXPECT_EQ(net.WorkforceLoad[3].ToDouble(), -7.0);

  Enter({{0, 1, 3, -4}, {1, 2, 2, -1}});
  EXPECT_EQ(app::PaintChart(net), ChartOutcome::Drawn);
  EXPECT_EQ(CountInBox(kFill, 0, 0, kW, kH), 0);
}

}  // namespace
