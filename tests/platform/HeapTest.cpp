/*
 * Tests the simulated heap: rounding, first fit, joining of free neighbours, the HeapError
 * callback and the typed helpers. SetUp gives the test a fresh arena of 64 KB with no callback, so
 * free space can be checked to the byte. Releases pass the requested size again, and the heap
 * rounds it as it did for the request.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/ErrorCode.h"
#include "platform/heap/Heap.h"

namespace {

using namespace platform;

class HeapTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetHeap(64 * 1024);
    HeapError = nullptr;
  }
  void TearDown() override { HeapError = nullptr; }
};

TEST_F(HeapTest, FreshArenaIsOneBlock) {
  EXPECT_EQ(MemAvail(), 64u * 1024);
  EXPECT_EQ(MaxAvail(), 64u * 1024);
  EXPECT_EQ(GetMem(0), nullptr);
}

TEST_F(HeapTest, SizesRoundToEightAndFirstFitReusesHoles) {
  void* a = GetMem(10);  // takes 16
  void* b = GetMem(100);
  void* c = GetMem(30);
  // Requests of 10, 100 and 30 bytes take 16, 104 and 32.
  EXPECT_EQ(MemAvail(), 64u * 1024 - 16 - 104 - 32);
  FreeMem(b, 100);
  // A smaller request goes into the hole left by b, the first free block that fits.
  void* d = GetMem(50);
  EXPECT_EQ(d, b);
  // Fragmentation: the largest block is now smaller than the total.
  EXPECT_LT(MaxAvail(), MemAvail());
  FreeMem(a, 10);
  FreeMem(c, 30);
  FreeMem(d, 50);
  // Everything coalesces back into one block, whatever the order of release.
  EXPECT_EQ(MaxAvail(), 64u * 1024);
  EXPECT_EQ(MemAvail(), 64u * 1024);
}

TEST_F(HeapTest, CoalescesWithBothNeighbours) {
  std::vector<void*> blocks;
  for (int i = 0; i < 8; ++i) blocks.push_back(GetMem(1000));
  // 1000 is a multiple of 8, so eight blocks take exactly 8000 bytes and 57536 remain behind them.
  // That keeps the tail the largest block while the holes open up.
  std::uint32_t tail = MaxAvail();
  FreeMem(blocks[2], 1000);
  FreeMem(blocks[4], 1000);
  EXPECT_EQ(MaxAvail(), tail);
  FreeMem(blocks[3], 1000);  // joins 2 and 4
  EXPECT_EQ(MaxAvail(), tail > 3000u ? tail : 3000u);
  void* big = GetMem(3000);
  // Shows the join: 3000 bytes fit at block 2 only if holes 2, 3 and 4 have become one.
  EXPECT_EQ(big, blocks[2]);
  FreeMem(big, 3000);
  for (int i : {0, 1, 5, 6, 7}) FreeMem(blocks[i], 1000);
  EXPECT_EQ(MaxAvail(), 64u * 1024);
}

TEST_F(HeapTest, PtrInHeap) {
  void* p = GetMem(16);
  EXPECT_TRUE(PtrInHeap(p, 16));
  int local = 0;
  EXPECT_FALSE(PtrInHeap(&local, 4));
  EXPECT_FALSE(PtrInHeap(p, 1u << 20));
  FreeMem(p, 16);
}

// At namespace scope so that the callbacks below, which capture nothing, can reach them.
int calls = 0;
void* reserve = nullptr;

TEST_F(HeapTest, HeapErrorAnswers) {
  // Leaves 4 KB free, too little for the 8 KB requests below.
  void* hog = GetMem(60 * 1024);
  // Return nil.
  calls = 0;
  HeapError = [](std::uint32_t) { return ++calls, kHeapNil; };
  EXPECT_EQ(GetMem(8 * 1024), nullptr);
  EXPECT_EQ(calls, 1);
  // Retry after freeing something: the request then succeeds.
  reserve = hog;
  // Must run only once: a second call would release the same block again. After kHeapRetry the
  // heap repeats the request, which now finds the 60 KB.
  HeapError = [](std::uint32_t) {
    ++calls;
    FreeMem(reserve, 60 * 1024);
    return kHeapRetry;
  };
  calls = 0;
  void* p = GetMem(8 * 1024);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(calls, 1);
  FreeMem(p, 8 * 1024);
}

TEST_F(HeapTest, TypedRecords) {
  struct Rec {
    int a;
    char b[20];
  };
  Rec* r = NewRec<Rec>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->a, 0);
  // Taken while the record is still allocated, so releasing its 4 + 20 bytes adds 24.
  std::uint32_t before = MemAvail();
  DisposeRec(r);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(MemAvail(), before + 24);
  { HeapPtr<Rec> owned(NewRec<Rec>()); EXPECT_EQ(MemAvail(), before); }
  EXPECT_EQ(MemAvail(), before + 24);
}

using HeapDeathTest = HeapTest;

// The failing statement runs in a child process, so the parent's heap is untouched and p is still
// allocated for the later release.
TEST_F(HeapDeathTest, FailureAndBadReleasesAreRunTimeErrors) {
  EXPECT_EXIT(GetMem(100 * 1024), testing::ExitedWithCode(CodeNumber(ErrorCode::HeapOverflow)), "");
  void* p = GetMem(64);
  int local = 0;
  EXPECT_EXIT(FreeMem(&local, 4), testing::ExitedWithCode(CodeNumber(ErrorCode::InvalidPointer)), "");
  FreeMem(p, 64);
  EXPECT_EXIT(FreeMem(p, 64), testing::ExitedWithCode(CodeNumber(ErrorCode::InvalidPointer)), "");  // twice
}

}  // namespace
