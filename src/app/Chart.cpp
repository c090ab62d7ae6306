#include "app/Chart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "input/keys/KeyMouse.h"
#include "platform/graph/Graph.h"
#include "text/NumText.h"
#include "text/TextOps.h"

namespace app {

Real ChartAverage;

namespace {

// The histogram's fill: a 50 % grey checkerboard, one byte per pattern row.
constexpr std::uint8_t kHistogramPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr int kHistogramColor = 7;
constexpr int kOutlineColor = 0;  // bars' outlines, the works' lines and circles
constexpr int kAverageColor = 4;  // the average line and its number; workers of a work
constexpr int kAxisColor = 3;     // time axis, ticks and their numbers
constexpr int kEventColor = 2;    // event numbers at both ends of a work
constexpr int kNoticeColor = 4;
// Small stroked font, scaled to 5/5 across and 5/7 down for the chart's labels.
constexpr std::uint16_t kLabelFont = 2;

// Whole-number part of a pixel coordinate, truncated toward zero. Coordinates far outside
// any screen (huge or negative worker counts) are held at the 16-bit range instead of
// overflowing the conversion.
int Pixel(Real v) {
  const double d = std::trunc(v.ToDouble());
  if (!(d >= -32768.0)) return -32768;  // also NaN
  if (d > 32767.0) return 32767;
  return static_cast<int>(d);
}

// Whole-number part of a time (early start or finish), held in the int range.
int TimeUnit(Real v) {
  const double d = std::trunc(v.ToDouble());
  if (!(d >= -1e9)) return -1000000000;
  if (d > 1e9) return 1000000000;
  return static_cast<int>(d);
}

std::int16_t S16(int v) {
  return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

ShortString Label(Real x) {
  return text::TrimStr(text::NumStr(x, 3));
}

void Label(int x, int y, Real value) {
  gfx::WriteText(S16(x), S16(y), Label(value));
}

// The works in the order the chart visits them: start event 0..n-1, within it end event 1..n.
template <typename Visit>
void ForEachWork(const Network& network, Visit visit) {
  for (std::uint32_t k : network.TableOrder)
    visit(network.Works()[k]);
}

ChartOutcome ShowNotice(ChartOutcome outcome) {
  input::MouseHidden hidden;
  platform::SetColor(kNoticeColor);
  gfx::WriteText(2, 2, ChartNotice(outcome));
  return outcome;
}

}  // namespace

ShortString ChartNotice(ChartOutcome outcome) {
  switch (outcome) {
    case ChartOutcome::TooShort:
      return "График не строится: продолжительность меньше 1";
    case ChartOutcome::TooLong:
      return "График не строится: продолжительность больше 639";
    case ChartOutcome::TooNarrow:
      return "Окно слишком узкое для графика";
    case ChartOutcome::NotDrawn:
    case ChartOutcome::Drawn:
      break;
  }
  return ShortString();
}

ChartOutcome DrawChart(Network& network) {
  if (!network.ResultsValid) return ChartOutcome::NotDrawn;
  const Real ProjectDuration = network.ProjectDuration;
  std::vector<Real>& WorkforceLoad = network.WorkforceLoad;
  // T := trunc(TE): XScale divides by it and WorkforceLoad holds units 0..639, so a project
  // outside 1..639 units has no picture; neither has a viewport without room for the margins.
  const double te = ProjectDuration.ToDouble();
  if (!(te >= 1.0)) return ShowNotice(ChartOutcome::TooShort);
  if (te >= kChartMaxUnits + 1.0) return ShowNotice(ChartOutcome::TooLong);
  const int view_width = gfx::ViewWidth();
  const int view_height = gfx::ViewHeight();
  if (view_width < kChartMargins) return ShowNotice(ChartOutcome::TooNarrow);

  input::MouseHidden hidden;
  const int units = static_cast<int>(Trunc(ProjectDuration));

  // Workforce load: every work of positive duration loads the units it runs in. A work that
  // starts before 0 or runs past the project's end (networks not numbered in order) loads
  // only the units of the chart.
  Real total = 0.0;
  if (WorkforceLoad.size() < static_cast<std::size_t>(units) + 1)
    WorkforceLoad.resize(std::max<std::size_t>(static_cast<std::size_t>(units) + 1, kWorkforceUnits));
  std::fill(WorkforceLoad.begin(), WorkforceLoad.begin() + units + 1, Real());
  ForEachWork(network, [&](const Work& w) {
    if (!(w.Duration > Real())) return;
    const int from = std::max(TimeUnit(w.EarlyStart), 0);
    const int to = std::min(TimeUnit(w.EarlyFinish) - 1, units);
    for (int t = from; t <= to; ++t)
      WorkforceLoad[static_cast<std::size_t>(t)] += w.Workers;
    total += network.Labour(w);
  });
  ChartAverage = total;
  ChartAverage = ChartAverage / ProjectDuration;
  const Real average = ChartAverage;

  Real max_load = WorkforceLoad[0];
  for (int t = 1; t <= units; ++t)
    max_load = std::max(max_load, WorkforceLoad[t]);

  const Real width = Real(view_width - kChartMargins);
  const Real height = Real(view_height);
  const Real half_height = height / Real(2.0);
  // No histogram unless someone is busy (negative worker counts make no bars either).
  const bool histogram = max_load > Real();
  const Real y_scale = histogram ? half_height / max_load : text::NoValue;
  const Real x_scale = width / Real(units);
  auto x_of = [&](Real t) { return Pixel(t * x_scale) + kChartLeft; };

  platform::SetColor(kOutlineColor);
  platform::SetFillPattern(kHistogramPattern, kHistogramColor);

  if (histogram) {
    const int last = static_cast<int>(Trunc(ProjectDuration - Real(1.0)));
    for (int t = 0; t <= last; ++t) {
      const int x1 = x_of(Real(t));
      const int x2 = x_of(Real(t + 1));
      const int y1 = Pixel(height - WorkforceLoad[t] * y_scale);
      const int y2 = view_height;
      gfx::FillBox(S16(x1), S16(y1), S16(x2), S16(y2));
      platform::Rectangle(x1, y1, x2, y2);
    }
    gfx::SelectFont(kLabelFont, 0, 0);
    gfx::SetCharScale(5, 5, 5, 7);
    platform::SetColor(kAverageColor);
    const int ya = Pixel(height - average * y_scale);
    platform::Line(kChartLeft, ya, Pixel(width) + kChartLeft, ya);
    Label(kChartLeft, ya - 8, Real(Int(average)));
  }

  // Time axis with a tick and the number of every unit.
  platform::SetColor(kAxisColor);
  platform::Line(kChartLeft, 3, Pixel(width) + kChartLeft, 3);
  for (int t = 0; t <= units; ++t) {
    const int x = x_of(Real(t));
    platform::Line(x, 1, x, 5);
    Label(Pixel(Real(t) * x_scale + Real(3.0)) + kChartLeft, 4, Real(t));
  }

  // Rows: the critical works share the top row, every other work has one of its own.
  int floating = 0;
  ForEachWork(network, [&](const Work& w) {
    if (!(w.TotalFloat == Real())) ++floating;
  });
  const Real row_step = (half_height - Real(double(kChartTopRow)) + Real(4.0)) / Real(floating + 1);

  int row_count = 0;
  ForEachWork(network, [&](const Work& w) {
    const Real k = Int(w.EarlyStart);
    const Real e = Int(w.EarlyFinish);
    const int row = w.TotalFloat == Real() ? 0 : ++row_count;
    const int y = Pixel(Real(row) * row_step) + kChartTopRow;
    const int xk = Pixel(k * x_scale);
    const int xe = Pixel(e * x_scale);
    platform::SetColor(kOutlineColor);
    platform::Line(xk + kChartLeft, y, xe + kChartLeft, y);
    platform::Circle(xk + kChartLeft, y, 2);
    platform::Circle(xe + kChartLeft, y, 2);
    platform::SetColor(kEventColor);
    // On the critical row a work's start is the end of the critical work before it, which
    // is labelled already.
    if (row != 0 || w.Start == 0) Label(xk + 6, y - 6, Real(w.Start));
    Label(xe + 18, y - 6, Real(w.End));
    platform::SetColor(kAverageColor);
    Label(Pixel((k + e) * x_scale / Real(2.0)) + kChartLeft, y - 6, w.Workers);
  });
  return ChartOutcome::Drawn;
}

ChartOutcome PaintChart(Network& network) {
  gfx::ClearView();
  return DrawChart(network);
}

}  // namespace app
