/*
 * Keeps a network's works in the order they were entered, finds a work by its event pair through a
 * hash index, and rounds times and labour to decimals. Index slots refer to works by position, and
 * works refer to their names by position in one shared string, so the three containers are cleared
 * and moved together. Lookups go through Slot, whose probing ends because Enter grows the index
 * before it gets more than half full.
 */
#include "app/Network.h"

#include <algorithm>
#include <cmath>

namespace app {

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

// Beyond this many decimals a 6-byte real (about 12 significant digits) holds no exact time.
constexpr int kMostDecimals = 12;
constexpr double kPowersOfTen[kMostDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,
                                                    1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

std::uint64_t Hash(std::int32_t start, std::int32_t end) {
  const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(start)) << 32) |
                            static_cast<std::uint32_t>(end);
  // The product spreads the pair over the whole word: Slot takes its position from bit 20 upwards
  // and its tag from the low 32 bits.
  return (key ^ (key >> 29)) * 0x9E3779B97F4A7C15ULL;
}

}  // namespace

int DecimalsOf(Real value) {
  const double v = value.ToDouble();
  if (v == std::floor(v)) return 0;  // also every whole number too large for the loop below
  const auto bytes = value.Bytes();
  for (int d = 1; d <= kMostDecimals; ++d) {
    // For 2.25 one decimal gives 23 / 10 = 2.3, whose bytes differ; two give 225 / 100, which
    // match, so the answer is 2.
    const double scaled = std::round(v * kPowersOfTen[d]);
    if (!(std::fabs(scaled) < 4e15)) return -1;
    if (Real(scaled / kPowersOfTen[d]).Bytes() == bytes) return d;
  }
  return -1;
}

Real RoundDecimals(Real value, int decimals) {
  if (decimals < 0 || decimals > kMostDecimals) return value;
  const double scaled = value.ToDouble() * kPowersOfTen[decimals];
  // Beyond this size scaling would cost accuracy, so the value goes back unrounded.
  if (!(std::fabs(scaled) < 4e15)) return value;
  return Real(std::round(scaled) / kPowersOfTen[decimals]);
}

void Network::Reset() {
  *this = Network();
}

void Network::ClearDurations() {
  works_.clear();
  index_.clear();
  names_.clear();
  TableOrder.clear();
  ResultsValid = false;
}

void Network::TakeWorks(Network&& other) {
  ClearDurations();
  works_ = std::move(other.works_);
  index_ = std::move(other.index_);
  names_ = std::move(other.names_);
  // Clearing the source as well leaves it an empty network without results, which can be filled
  // again.
  other.ClearDurations();
}

void Network::Reserve(std::size_t works) {
  works_.reserve(works);
}

// Gives the slot that holds the pair, or the free slot where it belongs. The index must not be
// empty, its size must be a power of two for the mask, and one slot must be free, or the loop
// would not end.
std::uint32_t Network::Slot(std::int32_t start, std::int32_t end) const {
  const std::size_t mask = index_.size() - 1;
  const std::uint64_t hash = Hash(start, end);
  const auto tag = static_cast<std::uint32_t>(hash);
  std::size_t at = static_cast<std::size_t>(hash >> 20) & mask;
  for (;;) {
    const IndexSlot& slot = index_[at];
    if (slot.work == 0) return static_cast<std::uint32_t>(at);
    if (slot.tag == tag) {
      // Different pairs can share a tag, so the work itself decides.
      const Work& w = works_[slot.work - 1];
      if (w.Start == start && w.End == end) return static_cast<std::uint32_t>(at);
    }
    at = (at + 1) & mask;
  }
}

void Network::Grow() {
  std::size_t size = std::max<std::size_t>(index_.size() * 2, 64);
  index_.assign(size, IndexSlot{});
  // A slot depends on the index size, so each work is placed anew; the works keep their positions.
  for (std::size_t k = 0; k < works_.size(); ++k) {
    const Work& w = works_[k];
    index_[Slot(w.Start, w.End)] = {static_cast<std::uint32_t>(k + 1), static_cast<std::uint32_t>(Hash(w.Start, w.End))};
  }
}

Work& Network::Enter(std::int32_t start, std::int32_t end) {
  // With 32 works and 64 slots, 33 * 2 exceeds 64 and the index doubles. This must come before
  // Slot, because growing moves the slots.
  if ((works_.size() + 1) * 2 > index_.size()) Grow();
  const std::uint32_t slot = Slot(start, end);
  if (index_[slot].work != 0) return works_[index_[slot].work - 1];
  Work w;
  w.Start = start;
  w.End = end;
  w.Duration = NoWork;
  works_.push_back(w);
  index_[slot] = {static_cast<std::uint32_t>(works_.size()), static_cast<std::uint32_t>(Hash(start, end))};
  return works_.back();
}

void Network::Prefetch(std::int32_t start, std::int32_t end) const {
  if (index_.empty()) return;
  __builtin_prefetch(&index_[static_cast<std::size_t>(Hash(start, end) >> 20) & (index_.size() - 1)]);
}

const Work* Network::Find(std::int32_t start, std::int32_t end) const {
  if (index_.empty()) return nullptr;
  const std::uint32_t k = index_[Slot(start, end)].work;
  return k == 0 ? nullptr : &works_[k - 1];
}

bool Network::HasWorks() const {
  return std::any_of(works_.begin(), works_.end(), [](const Work& w) { return HasWork(w); });
}

void Network::SetName(Work& work, std::string_view name) {
  if (name.size() > kMaxWorkNameBytes) {
    std::size_t cut = kMaxWorkNameBytes;
    // If byte 255 is the second half of a two-byte character, the cut moves back to 254 and the
    // whole character is dropped.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
      --cut;
    name = name.substr(0, cut);
  }
  work.NameAt = static_cast<std::uint32_t>(names_.size());
  work.NameLength = static_cast<std::uint8_t>(name.size());
  names_.append(name);
}

std::string_view Network::Name(const Work& work) const {
  return std::string_view(names_).substr(work.NameAt, work.NameLength);
}

void Network::LoadSampleNetwork() {
  for (const SampleWork& s : kSample) {
    Work& w = Enter(s.start, s.end);
    w.Duration = s.duration;
    w.Workers = s.workers;
  }
  ResultsValid = true;
}

Real Network::RoundTime(Real value) const {
  // Zero decimals leave the value as it is, just as -1 does.
  return TimeDecimals > 0 ? RoundDecimals(value, TimeDecimals) : value;
}

Real Network::FreeFloat(const Work& work) const {
  // EventTimes must already reach the end event. In the sample, work 0-4 starts at 0 and lasts 2,
  // and event 4 comes at 13, so 11 is free.
  return RoundTime(EventTime(work.End) - work.EarlyStart - work.Duration);
}

Real Network::Labour(const Work& work) const {
  const Real labour = work.Duration * work.Workers;
  return LabourDecimals > 0 ? RoundDecimals(labour, LabourDecimals) : labour;
}

}  // namespace app
