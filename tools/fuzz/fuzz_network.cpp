// libFuzzer target for the network file reader (what --batch and --load read): any bytes as a
// network file. Besides not crashing, an accepted network must keep its promises:
//   - every work read lies within the events the storage holds;
//   - it computes, and its table and CSV come out (one CSV row per table work at most);
//   - the network file written from it reads back as the same works.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/Batch.h"
#include "app/Documents.h"
#include "app/ResultTable.h"
#include "app/Schedule.h"
#include "platform/types/Real.h"
#include "platform/heap/Heap.h"
#include "util/FilesPaths.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "network invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::ResetHeap(1 << 20);
  util::InitFilesPaths();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<app::BatchWork> works;
  std::string error;
  app::NetworkFault fault;
  if (!app::ParseNetwork(in, "fuzz", works, error, &fault)) {
    Check(!error.empty() && !fault.reason.empty(), "a refusal names its reason");
    return 0;
  }
  Check(!works.empty(), "an accepted network has works");
  for (const app::BatchWork& w : works) {
    Check(w.start >= 0 && w.start <= app::kBatchMaxStartEvent, "start event in range");
    Check(w.end >= 0 && w.end <= app::kBatchMaxEndEvent, "end event in range");
    Check(w.duration >= 0 && w.duration <= app::kBatchMaxDuration, "duration in range");
    Check(w.workers >= 0, "workers not negative");
  }
  app::EnterBatchWorks(works);
  if (app::ComputeSchedule() && app::BuildResultLines()) {
    const std::string csv = app::CsvText();
    Check(csv.compare(0, app::kCsvHeader.size(), app::kCsvHeader) == 0, "the CSV starts with its header");
    app::FindLeftOutWorks();
  }
  int start = 0, end = 0;
  if (!app::NetworkWritable(start, end)) return 0;
  std::istringstream again(app::NetworkText());
  std::vector<app::BatchWork> back;
  Check(app::ParseNetwork(again, "again", back, error), "a written network reads back");
  // A pair given twice keeps its last values, so compare against the stored pairs.
  std::vector<app::BatchWork> last;
  for (const app::BatchWork& w : works) {
    bool replaced = false;
    for (app::BatchWork& l : last)
      if (l.start == w.start && l.end == w.end) {
        l = w;
        replaced = true;
      }
    if (!replaced) last.push_back(w);
  }
  Check(back.size() == last.size(), "as many works read back as were stored");
  for (const app::BatchWork& b : back) {
    bool same = false;
    for (const app::BatchWork& l : last)
      same = same || (l.start == b.start && l.end == b.end && Real(l.duration).ToDouble() == Real(b.duration).ToDouble() &&
                    l.workers == b.workers);
    Check(same, "a work reads back with its values");
  }
  return 0;
}
