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
// Longest project the chart shows a time unit at a time; a longer one is scaled to the width,
// its ticks a round step apart and its histogram a pixel column at a time.
inline constexpr int kChartMaxUnits = kWorkforceUnits - 1;
// Least distance of the labelled ticks of a scaled time axis, in pixels.
inline constexpr int kTickSpacing = 40;
// Rows of a diagram taller than the window: one label high.
inline constexpr int kTallRowStep = 8;

// The size of the chart of a network in a viewport: drawable at all, scaled in time (more
// than kChartMaxUnits units), taller than the viewport (its rows would be less than a pixel
// apart), and its whole height in pixels (the viewport's when not tall).
struct ChartGeometry {
  bool drawable = false;
  bool scaled = false;
  bool tall = false;
  int floating = 0;
  int height = 0;
};
ChartGeometry MeasureChart(const Network& network, int view_width, int view_height);

// The total labour of the last drawing, then (after step 3) the average workforce.
extern Real ChartAverage;

// What a drawing came to.
enum class ChartOutcome : std::uint8_t {
  NotDrawn = 0,   // no computed network: nothing touched
  Drawn = 1,      // the chart
  TooShort = 2,   // project duration below one time unit: notice only
  TooNarrow = 4,  // viewport narrower than kChartMargins pixels: notice only
};

// The notice shown instead of the chart for the outcomes TooShort, TooLong and TooNarrow.
ShortString ChartNotice(ChartOutcome outcome);

// Draws the chart into the current viewport. Does nothing at all while ResultsValid is
// false. A project that cannot be drawn (duration below 1 time unit) or a viewport narrower
// than 22 pixels gets a one-line notice in colour 4 at the top left of the viewport instead.
// Fills the network's WorkforceLoad[0..trunc(ProjectDuration)] (per pixel column 0..width
// for a scaled chart) and ChartAverage. A tall chart is shown from its line `top` down.
ChartOutcome DrawChart(Network& network, int top = 0);

// The line of a tall chart at the top of the chart window: where the window has been
// scrolled to (0 for a chart that fits).
extern int ChartTop;

// After the chart has been drawn in the chart window: when it is taller than the window,
// Up and Down scroll it by a row, PgUp and PgDn by a window, Home and End to its ends, until
// Esc or Enter. Returns at once for a chart that fits.
void ScrollTallChart(Network& network);

// The body of the chart window's paint procedure after its decorations: clears the
// viewport (ClearView) and draws the chart.
ChartOutcome PaintChart(Network& network, int top = 0);

}  // namespace app
