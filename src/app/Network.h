#pragma once
// The project network in memory: one work per (start event, end event) pair, its duration
// and workers, and the results of the critical-path computation, all as matrices of reals
// in static storage (zero at program start).
#include <cstdint>

#include "platform/types/Real.h"

namespace app {

// Start events 0..17 are rows, end events 0..18 columns (column 0 is stored, never read).
inline constexpr int kEventRows = 18;
inline constexpr int kEventColumns = 19;
// EarlyStart has one row more: the final event's early time goes into row EventCount, which
// is 18 when a work starts at event 17.
inline constexpr int kEarlyStartRows = kEventRows + 1;

// The duration of a pair that has no work. A duration of exactly -1 cannot be a work.
inline constexpr Real NoWork = Real::FromBytes({0x81, 0, 0, 0, 0, 0x80});  // -1.0

using EventMatrix = Real[kEventRows][kEventColumns];

extern EventMatrix Durations;
extern EventMatrix Workers;
extern Real EarlyStart[kEarlyStartRows][kEventColumns];
extern EventMatrix EarlyFinish;
extern EventMatrix LateStart;
extern EventMatrix LateFinish;
extern EventMatrix TotalFloat;

// Number of the final event: one more than the highest start event that has a work.
extern std::uint8_t EventCount;
// Length of the critical path.
extern Real ProjectDuration;
// Workers per time unit 0..639, filled by the chart.
inline constexpr int kWorkforceUnits = 640;
extern Real WorkforceLoad[kWorkforceUnits];
// There is a computed network for the table and the chart.
extern bool ResultsValid;
// Work entry loads the sample network instead of asking.
extern bool DemoMode;

// True when the pair (i, j) holds a work.
inline bool HasWork(int i, int j) {
  return !(Durations[i][j] == NoWork);
}

// The works of the last entry in the order they were first entered (a pair entered again
// keeps its place): what a saved network lists. Emptied with the durations.
inline constexpr int kMaxWorks = kEventRows * kEventColumns;
struct EnteredPair {
  std::uint8_t start, end;
};
extern EnteredPair EntryOrder[kMaxWorks];
extern int EntryCount;
// Records that the pair (i, j) has been entered (once; later entries keep its place).
void NoteEntered(int i, int j);

// Empties the network as every work entry does first: durations of rows 0..17, columns 1..18
// become NoWork, and there are no results.
void ClearDurations();
// The fifteen works of the sample network over events 0..9; sets ResultsValid.
void LoadSampleNetwork();
// Back to the program-start state: every matrix and scalar zero, flags false.
void ResetNetworkStorage();

}  // namespace app
