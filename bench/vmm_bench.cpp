// Moving a 63 000-byte block out of the heap and back: to extended memory against memcpy of
// the same bytes, to a swap file against a plain write and read of a file. Prints the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "errors/ExitChain.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "util/FilesPaths.h"

namespace {

// Four benchmarks move the same number of bytes out and back: two through the block manager under
// different memory policies, two by hand as baselines. main sets up the scratch directory, heap
// and memory modules before any of them runs. A collecting reporter keeps the times, from which
// main prints the ratios afterwards.
constexpr std::uint16_t kSize = 63000;
std::string scratch_dir;

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> a(kSize, 1), b(kSize);
  for (auto _ : state) {
    // Two copies per iteration, to match a block's way out and its way back.
    std::memcpy(b.data(), a.data(), kSize);
    benchmark::DoNotOptimize(b.data());
    std::memcpy(a.data(), b.data(), kSize);
    benchmark::ClobberMemory();
  }
}

void BM_FileWriteRead(benchmark::State& state) {
  std::vector<std::uint8_t> a(kSize, 1);
  std::string name = scratch_dir + "/plain.bin";
  for (auto _ : state) {
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (write(fd, a.data(), kSize) != kSize) state.SkipWithError("write");
    close(fd);
    // A new descriptor starts reading at offset 0, and a short count is treated as an error just
    // like a failed call.
    fd = open(name.c_str(), O_RDONLY);
    if (read(fd, a.data(), kSize) != kSize) state.SkipWithError("read");
    close(fd);
  }
  unlink(name.c_str());
}

void VmmRoundTrip(benchmark::State& state, memory::MemoryPolicy policy) {
  // The policy is global, so it is set before the block is created and holds for the whole run.
  memory::MemPolicy = policy;
  VMMHandle h = 0;
  memory::NewBlock(h, kSize, 0);
  void* p = nullptr;
  memory::BlockPtr(h, p);
  if (p == nullptr) {
    state.SkipWithError("no block");
    return;
  }
  std::uint8_t n = 0;
  for (auto _ : state) {
    // A changed byte, so that the swap file is written every time.
    static_cast<std::uint8_t*>(p)[0] = ++n;
    // BlockPtr brings the unloaded block back and refreshes p, through which the next iteration
    // writes. The counter n wraps from 255 to 0, which still differs from the byte before.
    memory::UnloadBlock(h);
    memory::BlockPtr(h, p);
    benchmark::DoNotOptimize(p);
  }
  memory::DisposeBlock(h);
}

void BM_VmmXms(benchmark::State& state) {
  VmmRoundTrip(state, memory::MemoryPolicy::ExtendedAllowed);
}
void BM_VmmSwapFile(benchmark::State& state) {
  VmmRoundTrip(state, memory::MemoryPolicy::HeapAndDisk);
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_VmmXms);
BENCHMARK(BM_FileWriteRead);
BENCHMARK(BM_VmmSwapFile);

// Keeps each run's time by benchmark name, a later run replacing an earlier one of the same name,
// and passes the runs on so that the usual console table still appears. The times share the
// default unit, so they can be divided directly.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp writes the final name into this array, so it must be writable.
  char tmpl[] = "/tmp/plotix-vmm-bench-XXXXXX";
  scratch_dir = mkdtemp(tmpl);
  setenv("TEMP", scratch_dir.c_str(), 1);
  platform::ResetHeap(400000);
  platform::ResetXmsDriver(16384);
  util::InitFilesPaths();
  errors::InitExitChain();
  memory::XmsInit();
  memory::InitVMM();

  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  auto ratio = [&](const char* a, const char* b) {
    // A benchmark left out by a filter reads as 0 here, and its ratio is not printed. Times of
    // 3000 and 1500 would print 2.00.
    double x = collector.ns[a], y = collector.ns[b];
    if (x > 0 && y > 0) std::printf("ratio %-52s %8.2f  (%s)\n", a, x / y, b);
  };
  std::printf("\nUnloadBlock + LoadBlock of %u bytes against the same bytes moved by hand:\n", kSize);
  ratio("BM_VmmXms", "BM_Memcpy");
  ratio("BM_VmmSwapFile", "BM_FileWriteRead");

  // The block manager shuts down before the directory named in TEMP is deleted.
  memory::DoneVMM();
  std::filesystem::remove_all(scratch_dir);
  benchmark::Shutdown();
}
