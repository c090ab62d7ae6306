#include "app/Schedule.h"

#include <algorithm>

namespace app {

bool ComputeSchedule(Network& network) {
  std::vector<Work>& works = network.Works();
  // The final event: one more than the highest start event of a work that ends at an event
  // above 0. With no such work the count of the previous computation stays.
  std::int32_t highest = -1;
  int decimals = 0, worker_decimals = 0;
  for (const Work& w : works) {
    if (!Network::HasWork(w)) continue;
    if (w.End >= 1) highest = std::max(highest, w.Start);
    const int d = DecimalsOf(w.Duration), k = DecimalsOf(w.Workers);
    decimals = decimals < 0 || d < 0 ? -1 : std::max(decimals, d);
    worker_decimals = worker_decimals < 0 || k < 0 ? -1 : std::max(worker_decimals, k);
  }
  if (highest >= 0) network.EventCount = highest + 1;
  const std::int32_t n = network.EventCount;
  if (n == 0) return false;
  network.TimeDecimals = decimals;
  network.LabourDecimals = decimals < 0 || worker_decimals < 0 ? -1 : decimals + worker_decimals;
  const auto round = [&](Real t) { return network.RoundTime(t); };
  const auto events = static_cast<std::size_t>(n);

  // The works the computation looks at (end events 1..n), by end event, and from that, stably,
  // by start event: the table's order.
  std::vector<std::uint32_t> in_at(events + 2, 0);
  std::size_t counted = 0;
  for (const Work& w : works)
    if (Network::HasWork(w) && w.End >= 1 && w.End <= n) ++in_at[static_cast<std::size_t>(w.End) + 1], ++counted;
  for (std::size_t e = 1; e < in_at.size(); ++e)
    in_at[e] += in_at[e - 1];
  std::vector<std::uint32_t> by_end(counted);
  {
    std::vector<std::uint32_t> fill(in_at.begin(), in_at.end() - 1);
    for (std::size_t k = 0; k < works.size(); ++k) {
      const Work& w = works[k];
      if (Network::HasWork(w) && w.End >= 1 && w.End <= n) by_end[fill[static_cast<std::size_t>(w.End)]++] = static_cast<std::uint32_t>(k);
    }
  }
  std::vector<std::uint32_t> out_at(events + 1, 0);
  for (std::uint32_t k : by_end)
    ++out_at[static_cast<std::size_t>(works[k].Start) + 1];
  for (std::size_t e = 1; e < out_at.size(); ++e)
    out_at[e] += out_at[e - 1];
  std::vector<std::uint32_t>& table = network.TableOrder;
  table.assign(counted, 0);
  {
    std::vector<std::uint32_t> fill(out_at.begin(), out_at.end() - 1);
    for (std::uint32_t k : by_end)
      table[fill[static_cast<std::size_t>(works[k].Start)]++] = k;
  }

  // Forward pass: the early time of event i is the largest early finish of the works that
  // enter it, 0 at least. A work from an event not yet computed (against the numbering) reads
  // -1 as the early time of its start.
  std::vector<Real>& early = network.EventTimes;
  early.assign(events + 1, Real());
  for (std::int32_t i = 1; i <= n; ++i) {
    Real t = 0.0;
    for (std::uint32_t at = in_at[static_cast<std::size_t>(i)]; at < in_at[static_cast<std::size_t>(i) + 1]; ++at) {
      const Work& w = works[by_end[at]];
      const Real start = w.Start == 0 ? Real() : w.Start < i ? early[static_cast<std::size_t>(w.Start)] : NoWork;
      const Real x = round(start + w.Duration);
      if (x > t) t = x;
    }
    early[static_cast<std::size_t>(i)] = t;
  }
  for (std::uint32_t k : table) {
    Work& w = works[k];
    w.EarlyStart = w.Start == 0 ? Real() : early[static_cast<std::size_t>(w.Start)];
    w.EarlyFinish = round(w.Duration + w.EarlyStart);
  }

  // The project duration: the largest early finish of the works ending at the final event,
  // starting from the work n-1 to n, or from -1 when there is none.
  Real te = NoWork;
  for (std::uint32_t at = in_at[events]; at < in_at[events + 1]; ++at)
    if (works[by_end[at]].Start == n - 1) te = works[by_end[at]].EarlyFinish;
  for (std::uint32_t at = in_at[events]; at < in_at[events + 1]; ++at)
    if (works[by_end[at]].EarlyFinish > te) te = works[by_end[at]].EarlyFinish;
  network.ProjectDuration = te;

  // Backward pass over events n-1..1 (event 0 is not processed): the late time of event i is
  // the smallest late start of the works leaving it, TE at most. A work to an event not yet
  // computed reads -1 as the late time of its end.
  std::vector<Real> late(events + 1, Real());
  late[events] = te;
  for (std::int32_t i = n - 1; i >= 1; --i) {
    Real l = te;
    for (std::uint32_t at = out_at[static_cast<std::size_t>(i)]; at < out_at[static_cast<std::size_t>(i) + 1]; ++at) {
      const Work& w = works[table[at]];
      const Real finish = w.End > i ? late[static_cast<std::size_t>(w.End)] : NoWork;
      const Real x = round(finish - w.Duration);
      if (x < l) l = x;
    }
    late[static_cast<std::size_t>(i)] = l;
  }
  for (std::uint32_t k : table) {
    Work& w = works[k];
    w.LateFinish = late[static_cast<std::size_t>(w.End)];
    w.LateStart = round(w.LateFinish - w.Duration);
    w.TotalFloat = round(w.LateFinish - w.EarlyFinish);
  }

  network.ResultsValid = true;
  return true;
}

}  // namespace app
