#pragma once
// The project network as one value: its works (start and end event, duration, workers and an
// optional name) in the order they were first entered, the early times of its events and the
// results of the critical-path computation. Work entry, network files and batch mode fill it;
// the computation, the table, the chart and the documents take it. A work is addressed by the
// pair (start event, end event); there is at most one work per pair.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types/Real.h"

namespace app {

// The interactive program's limits: start events 0..17 are the rows of its storage, end
// events 0..18 the columns. The final event (one more than the highest start event) needs a
// row too, so work entry lets a work start at 16 at most and end at 18.
inline constexpr int kEventRows = 18;
inline constexpr int kEventColumns = 19;
inline constexpr std::int32_t kMaxStartEvent = kEventRows - 2;
inline constexpr std::int32_t kLastEvent = kEventColumns - 1;

// Network files, batch mode and the model itself: end events up to this number, start events
// up to one less (the final event must have its number too).
inline constexpr std::int32_t kMaxFileEvent = 999'999;
inline constexpr std::int32_t kMaxFileStartEvent = kMaxFileEvent - 1;
// A work's name: the rest of its line after the four numbers, at most this many characters.
inline constexpr std::size_t kMaxWorkName = 64;
// ... and at most this many bytes (a name's length is kept in a byte).
inline constexpr std::size_t kMaxWorkNameBytes = 255;

// Time units the chart shows one pixel column apart at most: longer projects are scaled.
inline constexpr int kWorkforceUnits = 640;

// The duration of a pair that has no work. A duration of exactly -1 cannot be a work.
inline constexpr Real NoWork = Real::FromBytes({0x81, 0, 0, 0, 0, 0x80});  // -1.0

// One work: what was entered, and what the computation made of it. The results of a work the
// computation leaves out stay as they were.
struct Work {
  std::int32_t Start = 0;
  std::int32_t End = 0;
  Real Duration;
  Real Workers;
  Real EarlyStart;
  Real EarlyFinish;
  Real LateStart;
  Real LateFinish;
  Real TotalFloat;
  // The line of the network file it was read from (the last one, for a pair given twice);
  // 0 for a work typed or loaded in the program.
  std::int32_t Line = 0;
  // Where its name lies in the network's names (length 0: no name).
  std::uint32_t NameAt = 0;
  std::uint8_t NameLength = 0;
};

class Network {
 public:
  // Back to the program-start state: no works, EventCount 0, every flag false.
  void Reset();
  // Empties the network as every work entry does first: no works and no results. EventCount
  // keeps its value, as the computation expects.
  void ClearDurations();
  // The work of the pair: the one entered before (it keeps its place), or a new one at the
  // end with duration NoWork and no workers.
  Work& Enter(std::int32_t start, std::int32_t end);
  // The fifteen works of the sample network over events 0..9; sets ResultsValid.
  void LoadSampleNetwork();
  // Gives the work a name (at most kMaxWorkNameBytes bytes are kept, never half a UTF-8
  // character; empty: none).
  void SetName(Work& work, std::string_view name);
  std::string_view Name(const Work& work) const;

  // Every pair entered, in entry order; a pair entered with the duration -1 is no work.
  const std::vector<Work>& Works() const { return works_; }
  std::vector<Work>& Works() { return works_; }
  std::size_t Count() const { return works_.size(); }
  // The work of the pair, or null.
  const Work* Find(std::int32_t start, std::int32_t end) const;
  // Asks the processor to fetch where Enter looks for the pair first (a reader of many works
  // asks for a few before it enters them).
  void Prefetch(std::int32_t start, std::int32_t end) const;
  static bool HasWork(const Work& work) { return !(work.Duration == NoWork); }
  // True when at least one pair entered is a work.
  bool HasWorks() const;
  // The works of another network (read from a file) become this one's, as entry leaves
  // them: no results; EventCount and DemoMode stay.
  void TakeWorks(Network&& other);
  // Room for this many works, so that a large file is read without copies.
  void Reserve(std::size_t works);

  // The early time of event e (0..EventCount) after a computation.
  Real EventTime(std::int32_t e) const { return EventTimes[static_cast<std::size_t>(e)]; }
  // Free float, computed on demand: the early time of the end event minus the early finish.
  Real FreeFloat(const Work& work) const;
  // Labour (duration times workers), rounded as the computation rounds it.
  Real Labour(const Work& work) const;
  // A computed time rounded to the network's decimals (see ComputeSchedule).
  Real RoundTime(Real value) const;

  // Results of the computation.
  // Number of the final event: one more than the highest start event that has a work ending
  // at an event above 0. Kept between computations.
  std::int32_t EventCount = 0;
  // Length of the critical path.
  Real ProjectDuration;
  // There is a computed network for the table and the chart.
  bool ResultsValid = false;
  // Work entry loads the sample network instead of asking.
  bool DemoMode = false;
  // Early times of events 0..EventCount.
  std::vector<Real> EventTimes;
  // The works of the table (end event 1..EventCount), as indexes into Works(), by start
  // event and within it by end event.
  std::vector<std::uint32_t> TableOrder;
  // Decimals of the computed times and of labour (-1: not rounded).
  int TimeDecimals = -1;
  int LabourDecimals = -1;
  // Workers per time unit (or per pixel column of a scaled chart), filled by the chart.
  std::vector<Real> WorkforceLoad;

 private:
  std::uint32_t Slot(std::int32_t start, std::int32_t end) const;
  void Grow();

  std::vector<Work> works_;
  // Open addressing over works_: index + 1 of a work (0 for a free slot), and the low bits of
  // its pair's hash, so that a slot of another pair is passed without reading its work.
  struct IndexSlot {
    std::uint32_t work = 0;
    std::uint32_t tag = 0;
  };
  std::vector<IndexSlot> index_;
  std::string names_;
};

// Decimals of the shortest decimal text of the value that reads back as it ("2.25": 2);
// -1 where there are more than a time can hold exactly.
int DecimalsOf(Real value);
// The value rounded to that many decimals (decimals below 0: unchanged).
Real RoundDecimals(Real value, int decimals);

}  // namespace app
