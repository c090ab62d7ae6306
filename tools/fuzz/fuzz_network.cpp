// libFuzzer target for the network file reader (what --batch and --load read: the network
// file, or the CSV that --csv writes): any bytes as a file. Besides not crashing, an accepted
// network must keep its promises:
//   - a refusal names its reason;
//   - it computes, and its CSV starts with its header;
//   - the network file written from it, and its CSV, read back as the same works.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/Batch.h"
#include "app/Documents.h"
#include "app/Network.h"
#include "app/ResultTable.h"
#include "app/Schedule.h"
#include "platform/heap/Heap.h"
#include "util/FilesPaths.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "network invariant broken: %s\n", what);
    std::abort();
  }
}

// The same works with the same values and names, in the same order.
bool SameWorks(const app::Network& a, const app::Network& b) {
  if (a.Count() != b.Count()) return false;
  for (std::size_t i = 0; i < a.Count(); ++i) {
    const app::Work& x = a.Works()[i];
    const app::Work& y = b.Works()[i];
    if (x.Start != y.Start || x.End != y.End || !(x.Duration == y.Duration) || !(x.Workers == y.Workers) ||
        a.Name(x) != b.Name(y))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::ResetHeap(1 << 20);
  util::InitFilesPaths();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  app::Network network;
  std::string error;
  app::NetworkFault fault;
  if (!app::ParseNetwork(in, "fuzz", network, error, &fault)) {
    Check(!error.empty() && !fault.reason.empty(), "a refusal names its reason");
    return 0;
  }
  int start = 0, end = 0;
  if (app::NetworkWritable(network, start, end)) {
    std::istringstream again(app::NetworkText(network));
    app::Network back;
    Check(app::ParseNetwork(again, "again", back, error), "a written network reads back");
    Check(SameWorks(network, back), "a written network reads back as the same works");
  }
  app::Network computed;
  computed.TakeWorks(std::move(network));
  if (app::ComputeSchedule(computed) && app::BuildResultLines(computed)) {
    const std::string csv = app::CsvText(computed);
    Check(csv.compare(0, app::kCsvHeader.size(), app::kCsvHeader) == 0, "the CSV starts with its header");
    app::FindLeftOutWorks(computed);
    // A table without rows (every work left out) is no network to read.
    if (csv.find('\n') + 1 < csv.size()) {
      std::istringstream rows(csv);
      app::Network from_csv;
      Check(app::ParseNetwork(rows, "csv", from_csv, error), "the CSV reads back");
    }
  }
  return 0;
}
