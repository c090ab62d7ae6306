#include "app/Schedule.h"

#include "app/Network.h"

namespace app {

bool ComputeSchedule() {
  // The final event: one more than the highest start event that has a work. With no work
  // at all the count of the previous computation stays.
  for (int i = 0; i < kEventRows; ++i)
    for (int j = 1; j < kEventColumns; ++j)
      if (HasWork(i, j)) EventCount = static_cast<std::uint8_t>(i + 1);
  const int n = EventCount;
  if (n == 0) return false;

  for (int i = 0; i < n; ++i)
    for (int j = 1; j <= n; ++j)
      EarlyFinish[i][j] = NoWork;
  for (int i = 0; i < n; ++i)
    for (int j = 1; j <= n; ++j)
      LateFinish[i][j] = NoWork;
  for (int i = 0; i < n; ++i)
    for (int j = 1; j <= n; ++j)
      EarlyStart[i][j] = NoWork;
  for (int i = 0; i < n; ++i)
    for (int j = 1; j <= n; ++j)
      LateStart[i][j] = NoWork;

  for (int j = 1; j <= n; ++j)
    if (HasWork(0, j)) EarlyStart[0][j] = 0.0;

  // Forward pass: row i of EarlyStart becomes the early time of event i.
  for (int i = 1; i <= n; ++i) {
    Real t = 0.0;
    for (int k = 0; k < n; ++k) {
      if (!HasWork(k, i)) continue;
      Real x = EarlyStart[k][i] + Durations[k][i];
      if (x > t) t = x;
    }
    for (int j = 1; j <= n; ++j)
      EarlyStart[i][j] = t;
  }

  for (int i = 0; i < n; ++i)
    for (int j = 1; j <= n; ++j)
      if (HasWork(i, j)) EarlyFinish[i][j] = Durations[i][j] + EarlyStart[i][j];

  ProjectDuration = EarlyFinish[n - 1][n];
  for (int i = 0; i < n; ++i)
    if (HasWork(i, n) && EarlyFinish[i][n] > ProjectDuration) ProjectDuration = EarlyFinish[i][n];

  for (int i = 0; i < n; ++i)
    if (HasWork(i, n)) LateFinish[i][n] = ProjectDuration;

  // Backward pass; event 0 is not processed.
  for (int i = n - 1; i >= 1; --i) {
    Real l = ProjectDuration;
    for (int m = 1; m <= n; ++m) {
      if (!HasWork(i, m)) continue;
      Real x = LateFinish[i][m] - Durations[i][m];
      if (x < l) l = x;
    }
    for (int k = 0; k < n; ++k)
      if (HasWork(k, i)) LateFinish[k][i] = l;
  }

  for (int i = 0; i < n; ++i)
    for (int j = 1; j <= n; ++j)
      if (HasWork(i, j)) LateStart[i][j] = LateFinish[i][j] - Durations[i][j];
  for (int i = 0; i < n; ++i)
    for (int j = 1; j <= n; ++j)
      if (HasWork(i, j)) TotalFloat[i][j] = LateFinish[i][j] - EarlyFinish[i][j];

  ResultsValid = true;
  return true;
}

}  // namespace app
