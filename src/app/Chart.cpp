#include "app/Chart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "input/KeyMouse.h"
#include "platform/graph/Graph.h"
#include "text/NumText.h"
#include "text/TextOps.h"

namespace app {

Real ChartAverage;
int ChartTop = 0;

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
    case ChartOutcome::TooNarrow:
      return "Окно слишком узкое для графика";
    case ChartOutcome::NotDrawn:
    case ChartOutcome::Drawn:
      break;
  }
  return ShortString();
}

ChartGeometry MeasureChart(const Network& network, int view_width, int view_height) {
  ChartGeometry g;
  if (!network.ResultsValid) return g;
  const double te = network.ProjectDuration.ToDouble();
  if (!(te >= 1.0) || view_width < kChartMargins) return g;
  g.drawable = true;
  g.scaled = te >= kChartMaxUnits + 1.0;
  int floating = 0;
  for (std::uint32_t k : network.TableOrder)
    if (!(network.Works()[k].TotalFloat == Real())) ++floating;
  g.floating = floating;
  const Real half_height = Real(view_height) / Real(2.0);
  const Real row_step = (half_height - Real(double(kChartTopRow)) + Real(4.0)) / Real(floating + 1);
  // Rows closer than a pixel cannot be told apart: the diagram grows instead, one label high
  // a row, and the window scrolls over it.
  g.tall = row_step < Real(1.0);
  g.height = view_height;
  if (g.tall) {
    const int diagram = kChartTopRow - 4 + kTallRowStep * (floating + 1);
    g.height = diagram + static_cast<int>(Trunc(half_height)) + 1;
  }
  return g;
}

namespace {

// A round step of time between labelled ticks: 1, 2 or 5 times a power of ten, at least
// kTickSpacing pixels apart.
double TickStep(double x_scale) {
  for (double power = 1;; power *= 10)
    for (double m : {1.0, 2.0, 5.0})
      if (m * power * x_scale >= kTickSpacing || m * power >= 1e15) return m * power;
}

// The workforce per pixel column of a scaled chart: the largest load of the time units that
// fall into the column. The load changes only where a work starts or ends, so the units are
// swept from change to change.
void ColumnLoads(const Network& network, int units, double x_scale, int columns, std::vector<Real>& load,
                 Real& total) {
  struct Change {
    long long at;
    Real workers;
    bool start;
  };
  std::vector<Change> changes;
  changes.reserve(network.TableOrder.size() * 2);
  for (std::uint32_t k : network.TableOrder) {
    const Work& w = network.Works()[k];
    if (!(w.Duration > Real())) continue;
    const long long from = std::max<long long>(TimeUnit(w.EarlyStart), 0);
    const long long to = std::min<long long>(TimeUnit(w.EarlyFinish) - 1, units);
    total += network.Labour(w);
    if (to < from) continue;
    changes.push_back({from, w.Workers, true});
    changes.push_back({to + 1, w.Workers, false});
  }
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
  load.assign(static_cast<std::size_t>(columns) + 1, Real());
  Real current;
  for (std::size_t k = 0; k < changes.size();) {
    const long long at = changes[k].at;
    for (; k < changes.size() && changes[k].at == at; ++k)
      current = changes[k].start ? current + changes[k].workers : current - changes[k].workers;
    const long long next = k < changes.size() ? changes[k].at : units + 1;
    if (next <= at || at > units) continue;
    const int first = std::clamp(static_cast<int>(std::trunc(static_cast<double>(at) * x_scale)), 0, columns);
    const int last = std::clamp(static_cast<int>(std::trunc(static_cast<double>(next - 1) * x_scale)), 0, columns);
    for (int c = first; c <= last; ++c)
      load[static_cast<std::size_t>(c)] = std::max(load[static_cast<std::size_t>(c)], current);
  }
}

}  // namespace

ChartOutcome DrawChart(Network& network, int top) {
  if (!network.ResultsValid) return ChartOutcome::NotDrawn;
  const Real ProjectDuration = network.ProjectDuration;
  std::vector<Real>& WorkforceLoad = network.WorkforceLoad;
  // T := trunc(TE): XScale divides by it, so a project shorter than a unit has no picture;
  // neither has a viewport without room for the margins.
  const double te = ProjectDuration.ToDouble();
  if (!(te >= 1.0)) return ShowNotice(ChartOutcome::TooShort);
  const int view_width = gfx::ViewWidth();
  const int view_height = gfx::ViewHeight();
  if (view_width < kChartMargins) return ShowNotice(ChartOutcome::TooNarrow);
  const ChartGeometry geometry = MeasureChart(network, view_width, view_height);
  if (!geometry.tall) top = 0;
  // y of the whole chart in the viewport, which shows it from `top` down.
  const auto Y = [&](int y) { return y - top; };

  input::MouseHidden hidden;
  // Beyond 639 units a unit is less than a pixel: the load is kept per pixel column.
  const bool scaled = geometry.scaled;
  const int units = static_cast<int>(std::min(Trunc(ProjectDuration), std::int64_t{1'000'000'000}));
  const Real width = Real(view_width - kChartMargins);
  const Real x_scale = width / Real(units);
  const int columns = view_width - kChartMargins;

  // Workforce load: every work of positive duration loads the units it runs in. A work that
  // starts before 0 or runs past the project's end (networks not numbered in order) loads
  // only the units of the chart.
  Real total = 0.0;
  if (scaled) {
    ColumnLoads(network, units, x_scale.ToDouble(), columns, WorkforceLoad, total);
  } else {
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
  }
  ChartAverage = total;
  ChartAverage = ChartAverage / ProjectDuration;
  const Real average = ChartAverage;

  const int load_count = scaled ? columns : units;
  Real max_load = WorkforceLoad[0];
  for (int t = 1; t <= load_count; ++t)
    max_load = std::max(max_load, WorkforceLoad[static_cast<std::size_t>(t)]);

  const Real height = Real(geometry.height);
  const Real half_height = Real(view_height) / Real(2.0);
  // No histogram unless someone is busy (negative worker counts make no bars either).
  const bool histogram = max_load > Real();
  const Real y_scale = histogram ? half_height / max_load : text::NoValue;
  auto x_of = [&](Real t) { return Pixel(t * x_scale) + kChartLeft; };

  platform::SetColor(kOutlineColor);
  platform::SetFillPattern(kHistogramPattern, kHistogramColor);

  if (histogram) {
    const int y2 = Y(geometry.height);
    if (scaled) {
      // A bar for every run of columns with the same load.
      for (int c = 0; c < columns;) {
        int end = c + 1;
        while (end < columns && WorkforceLoad[static_cast<std::size_t>(end)] == WorkforceLoad[static_cast<std::size_t>(c)])
          ++end;
        if (WorkforceLoad[static_cast<std::size_t>(c)] > Real()) {
          const int y1 = Y(Pixel(height - WorkforceLoad[static_cast<std::size_t>(c)] * y_scale));
          gfx::FillBox(S16(c + kChartLeft), S16(y1), S16(end + kChartLeft), S16(y2));
          platform::Rectangle(c + kChartLeft, y1, end + kChartLeft, y2);
        }
        c = end;
      }
    } else {
      const int last = static_cast<int>(Trunc(ProjectDuration - Real(1.0)));
      for (int t = 0; t <= last; ++t) {
        const int x1 = x_of(Real(t));
        const int x2 = x_of(Real(t + 1));
        const int y1 = Y(Pixel(height - WorkforceLoad[static_cast<std::size_t>(t)] * y_scale));
        gfx::FillBox(S16(x1), S16(y1), S16(x2), S16(y2));
        platform::Rectangle(x1, y1, x2, y2);
      }
    }
    gfx::SelectFont(kLabelFont, 0, 0);
    gfx::SetCharScale(5, 5, 5, 7);
    platform::SetColor(kAverageColor);
    const int ya = Y(Pixel(height - average * y_scale));
    platform::Line(kChartLeft, ya, Pixel(width) + kChartLeft, ya);
    Label(kChartLeft, ya - 8, Real(Int(average)));
  }

  // Time axis with a tick and the number of every unit, or of every round step when the
  // units are closer than a label.
  platform::SetColor(kAxisColor);
  platform::Line(kChartLeft, Y(3), Pixel(width) + kChartLeft, Y(3));
  if (scaled) {
    const double step = TickStep(x_scale.ToDouble());
    for (double t = 0; t <= units; t += step) {
      const int x = x_of(Real(t));
      platform::Line(x, Y(1), x, Y(5));
      Label(Pixel(Real(t) * x_scale + Real(3.0)) + kChartLeft, Y(4), Real(t));
    }
  } else {
    for (int t = 0; t <= units; ++t) {
      const int x = x_of(Real(t));
      platform::Line(x, Y(1), x, Y(5));
      Label(Pixel(Real(t) * x_scale + Real(3.0)) + kChartLeft, Y(4), Real(t));
    }
  }

  // Rows: the critical works share the top row, every other work has one of its own.
  const Real row_step = geometry.tall ? Real(double(kTallRowStep))
                                      : (half_height - Real(double(kChartTopRow)) + Real(4.0)) /
                                            Real(geometry.floating + 1);
  const int view_bottom = view_height;
  int row_count = 0;
  ForEachWork(network, [&](const Work& w) {
    const int row = w.TotalFloat == Real() ? 0 : ++row_count;
    const int y = Y(Pixel(Real(row) * row_step) + kChartTopRow);
    // Rows scrolled out of the window are not drawn at all.
    if (geometry.tall && (y < -8 || y > view_bottom + 8)) return;
    const Real k = Int(w.EarlyStart);
    const Real e = Int(w.EarlyFinish);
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

void ScrollTallChart(Network& network) {
  const ChartGeometry g = MeasureChart(network, gfx::ViewWidth(), gfx::ViewHeight());
  if (!g.tall) return;
  const int page = std::max(gfx::ViewHeight() - kTallRowStep, kTallRowStep);
  const int last = std::max(0, g.height - gfx::ViewHeight());
  for (;;) {
    int top = ChartTop;
    switch (input::GetKey()) {
      case input::kKeyUp:
        top -= kTallRowStep;
        break;
      case input::kKeyDown:
        top += kTallRowStep;
        break;
      case input::kKeyPgUp:
        top -= page;
        break;
      case input::kKeyPgDn:
        top += page;
        break;
      case input::kKeyHome:
        top = 0;
        break;
      case input::kKeyEnd:
        top = last;
        break;
      case input::kKeyEsc:
      case input::kKeyEnter:
        return;
      default:
        continue;
    }
    top = std::clamp(top, 0, last);
    if (top == ChartTop) continue;
    ChartTop = top;
    PaintChart(network, top);
  }
}

ChartOutcome PaintChart(Network& network, int top) {
  gfx::ClearView();
  return DrawChart(network, top);
}

}  // namespace app
