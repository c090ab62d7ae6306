// The conventional-memory heap against the C library's malloc/free, for the mix of record
// sizes the system allocates (list nodes, texts, window records, saved-image slices).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Ratios.h"
#include "platform/heap/Heap.h"

namespace {

constexpr std::uint32_t kSizes[] = {24, 14, 256, 48, 112, 8, 600, 33, 1024, 20, 4000, 64};
constexpr int kBatch = 96;

void BM_GetMemFreeMem(benchmark::State& state) {
  platform::ResetHeap(platform::kDefaultHeapSize);
  void* blocks[kBatch];
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      blocks[i] = platform::GetMem(kSizes[i % 12]);
    // Release every other block first, so that the holes have to coalesce again.
    for (int i = 0; i < kBatch; i += 2)
      platform::FreeMem(blocks[i], kSizes[i % 12]);
    for (int i = 1; i < kBatch; i += 2)
      platform::FreeMem(blocks[i], kSizes[i % 12]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_GetMemFreeMem);

void BM_MallocFree(benchmark::State& state) {
  void* blocks[kBatch];
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      blocks[i] = std::malloc(kSizes[i % 12]);
      benchmark::DoNotOptimize(blocks[i]);
    }
    for (int i = 0; i < kBatch; i += 2)
      std::free(blocks[i]);
    for (int i = 1; i < kBatch; i += 2)
      std::free(blocks[i]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MallocFree);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv, {{"GetMem/FreeMem / malloc/free, mixed sizes", "BM_GetMemFreeMem", "BM_MallocFree"}});
}
