#pragma once
// The critical-path computation over the network matrices.
namespace app {

// Computes early and late start and finish and total float of every work, EventCount and
// ProjectDuration, by the event numbering (a dense matrix method: events in the order of
// their numbers, exact real comparisons). False when there is no event at all.
bool ComputeSchedule();

}  // namespace app
