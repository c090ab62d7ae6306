#pragma once
// The schedule chart: a time-scaled bar diagram of the works (critical works together on the
// top row, every other work on a row of its own) under a time axis, above the workforce
// histogram with a red line at the average workforce. Drawn from the computed network into
// the current viewport, which the caller has made the chart window's client area.
#include <cstdint>

#include "app/Network.h"
#include "platform/types/Real.h"
#include "platform/types/ShortString.h"

namespace app {

// Left margin of the time axis in pixels; the chart is ViewWidth - kChartMargins wide.
inline constexpr int kChartLeft = 14;
inline constexpr int kChartMargins = 22;
// y of the critical row in the viewport.
inline constexpr int kChartTopRow = 19;
// Longest project the chart can show: WorkforceLoad has one element per time unit.
inline constexpr int kChartMaxUnits = kWorkforceUnits - 1;

// The total labour of the last drawing, then (after step 3) the average workforce.
extern Real ChartAverage;

// What a drawing came to.
enum class ChartOutcome : std::uint8_t {
  NotDrawn = 0,   // no computed network: nothing touched
  Drawn = 1,      // the chart
  TooShort = 2,   // project duration below one time unit: notice only
  TooLong = 3,    // project duration above kChartMaxUnits time units: notice only
  TooNarrow = 4,  // viewport narrower than kChartMargins pixels: notice only
};

// The notice shown instead of the chart for the outcomes TooShort, TooLong and TooNarrow.
ShortString ChartNotice(ChartOutcome outcome);

// Draws the chart into the current viewport. Does nothing at all while ResultsValid is
// false. A project that cannot be drawn (duration below 1 or above 639 time units) or a
// viewport narrower than 22 pixels gets a one-line notice in colour 4 at the top left of the
// viewport instead. Fills the network's WorkforceLoad[0..trunc(ProjectDuration)] and
// ChartAverage.
ChartOutcome DrawChart(Network& network);

// The body of the chart window's paint procedure after its decorations: clears the
// viewport (ClearView) and draws the chart.
ChartOutcome PaintChart(Network& network);

}  // namespace app
