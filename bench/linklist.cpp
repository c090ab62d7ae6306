// A walk of a 100 000-item LinkList by position (ListGet 1, 2, 3, ...) against a walk of a
// std::vector of the same pointers. The remembered cursor makes each step cost one link, so
// the ratio stays a small constant whatever the length.
#include <benchmark/benchmark.h>

#include <vector>

#include "Ratios.h"
#include "platform/heap/Heap.h"
#include "util/LinkList.h"

namespace {

constexpr std::int32_t kItems = 100000;
// Room for the nodes of the longest list below.
constexpr std::uint32_t kBenchHeap = 32u * 1024 * 1024;

std::int32_t items[kItems];

util::LinkList* MakeList(std::int32_t n) {
  util::LinkList* list = nullptr;
  util::ListNew(list);
  for (std::int32_t i = 0; i < n; ++i)
    util::ListAdd(list, &items[i], 0);
  return list;
}

void BM_LinkListWalk(benchmark::State& state) {
  platform::ResetHeap(kBenchHeap);
  auto n = static_cast<std::int32_t>(state.range(0));
  util::LinkList* list = MakeList(n);
  for (auto _ : state) {
    std::intptr_t sum = 0;
    for (std::int32_t pos = 1; pos <= n; ++pos)
      sum += reinterpret_cast<std::intptr_t>(util::ListGet(list, pos));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
  util::ListDone(list);
}
BENCHMARK(BM_LinkListWalk)->Arg(1000)->Arg(kItems);

void BM_VectorWalk(benchmark::State& state) {
  auto n = static_cast<std::int32_t>(state.range(0));
  std::vector<void*> vec;
  for (std::int32_t i = 0; i < n; ++i)
    vec.push_back(&items[i]);
  for (auto _ : state) {
    std::intptr_t sum = 0;
    for (std::int32_t pos = 1; pos <= n; ++pos)
      sum += reinterpret_cast<std::intptr_t>(vec[pos - 1]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorWalk)->Arg(1000)->Arg(kItems);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"LinkList walk / vector walk, 100000 items", "BM_LinkListWalk/100000", "BM_VectorWalk/100000"},
       {"LinkList walk / vector walk, 1000 items", "BM_LinkListWalk/1000", "BM_VectorWalk/1000"},
       {"relative: LinkList walk per item, 100000 / 1000 items", "BM_LinkListWalk/100000", "BM_LinkListWalk/1000",
        100}});
}
