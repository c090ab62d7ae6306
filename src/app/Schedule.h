#pragma once
// The critical-path computation over the network.
#include "app/Network.h"

namespace app {

// Computes early and late start and finish and total float of every work, EventCount,
// ProjectDuration and the early times of the events, by the event numbering: events in the
// order of their numbers, exact real comparisons, and the results a dense event matrix gives
// for works against the numbering (a time not yet known reads as -1). Each work is visited a
// fixed number of times, so the cost grows with the works and the events, no faster.
//
// Every time computed is a sum or difference of durations, so it is rounded to the largest
// number of decimals among the durations before it is compared or kept: 1.1 + 2.2 is 3.3, not
// 3.3000000000002. Whole durations are never rounded.
//
// False when there is no event at all.
bool ComputeSchedule(Network& network);

}  // namespace app
