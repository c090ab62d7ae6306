/*
 * Keeps the network and its computed times in shared global matrices indexed by start and end
 * event. Work entry empties Durations, then fills pairs and notes their order; ComputeSchedule and
 * the result table read the same arrays. A pair is a work unless its duration equals NoWork.
 */
#include "app/Network.h"

#include <algorithm>

namespace app {

EventMatrix Durations;
EventMatrix Workers;
Real EarlyStart[kEarlyStartRows][kEventColumns];
EventMatrix EarlyFinish;
EventMatrix LateStart;
EventMatrix LateFinish;
EventMatrix TotalFloat;
std::uint8_t EventCount = 0;
Real ProjectDuration;
Real WorkforceLoad[kWorkforceUnits];
bool ResultsValid = false;
bool DemoMode = false;
EnteredPair EntryOrder[kMaxWorks];
int EntryCount = 0;

namespace {

struct SampleWork {
  int start, end;
  double duration, workers;
};

// The demonstration network: final event 9, project duration 22, critical chain 0-2-3-4-5-8-9.
constexpr SampleWork kSample[] = {
    {0, 1, 7, 10}, {0, 2, 4, 40}, {0, 4, 2, 20}, {1, 5, 3, 30}, {2, 3, 6, 60},
    {3, 4, 3, 30}, {3, 6, 3, 30}, {3, 7, 2, 20}, {4, 5, 2, 20}, {4, 6, 1, 10},
    {4, 8, 1, 10}, {5, 8, 2, 20}, {6, 9, 4, 40}, {7, 9, 3, 30}, {8, 9, 5, 50},
};

template <class M>
void Zero(M& m) {
  // Treats the array as one flat run of Reals, 18 * 19 = 342 of them for an EventMatrix.
  std::fill_n(reinterpret_cast<Real*>(&m), sizeof m / sizeof(Real), Real());
}

}  // namespace

void NoteEntered(int i, int j) {
  // Entering 0-2, 0-4 and 0-2 again leaves EntryCount at 2.
  for (int k = 0; k < EntryCount; ++k)
    if (EntryOrder[k].start == i && EntryOrder[k].end == j) return;
  if (EntryCount < kMaxWorks)
    EntryOrder[EntryCount++] = EnteredPair{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)};
}

// Workers keeps its old numbers, because HasWork looks at Durations alone.
void ClearDurations() {
  EntryCount = 0;
  for (int i = 0; i < kEventRows; ++i)
    for (int j = 1; j < kEventColumns; ++j)
      Durations[i][j] = NoWork;
  ResultsValid = false;
}

void LoadSampleNetwork() {
  // Pairs not listed keep their contents, so ClearDurations has to run first.
  for (const SampleWork& w : kSample) {
    Durations[w.start][w.end] = w.duration;
    Workers[w.start][w.end] = w.workers;
    NoteEntered(w.start, w.end);
  }
  ResultsValid = true;
}

// A zero duration is not NoWork, so afterwards HasWork is true for every pair until ClearDurations
// runs.
void ResetNetworkStorage() {
  Zero(Durations);
  Zero(Workers);
  Zero(EarlyStart);
  Zero(EarlyFinish);
  Zero(LateStart);
  Zero(LateFinish);
  Zero(TotalFloat);
  Zero(WorkforceLoad);
  EventCount = 0;
  EntryCount = 0;
  ProjectDuration = Real();
  ResultsValid = false;
  DemoMode = false;
}

}  // namespace app
