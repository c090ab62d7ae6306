// The chart of the sample network in the chart window's client area of a 640x350 screen,
// against its reviewed picture.
#include <gtest/gtest.h>

#include "ChartSupport.h"
#include "app/Chart.h"
#include "app/Network.h"
#include "app/Schedule.h"

namespace {

using namespace charttest;

class ChartGolden : public charttest::ChartScreenTest {};

TEST_F(ChartGolden, SampleNetwork) {
  StartChartScreen();
  app::Network net;
  net.LoadSampleNetwork();
  ASSERT_TRUE(app::ComputeSchedule(net));
  ASSERT_EQ(app::PaintChart(net), app::ChartOutcome::Drawn);
  // One pixel of the window's blue surroundings on every side shows nothing leaks out.
  EXPECT_TRUE(MatchesGolden("chart_sample", Region(kClientX1 - 1, kClientY1 - 1, kClientX2 - kClientX1 + 3,
                                                   kClientY2 - kClientY1 + 3)));
}

TEST_F(ChartGolden, NoticeForAProjectTooShort) {
  StartChartScreen();
  app::Network net;
  app::Work& work = net.Enter(0, 1);
  work.Duration = 0.5;
  work.Workers = 3.0;
  ASSERT_TRUE(app::ComputeSchedule(net));
  ASSERT_EQ(app::PaintChart(net), app::ChartOutcome::TooShort);
  EXPECT_TRUE(MatchesGolden("chart_notice_short", Region(kClientX1, kClientY1, 400, 20)));
}

}  // namespace
