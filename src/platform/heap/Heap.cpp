/*
 * Serves allocations from one contiguous arena, tracked by a free list whose links and sizes live
 * inside the free blocks themselves. Allocated blocks carry no header, so the caller must give the
 * size back on release, and that size decides which bytes return to the list. The list stays in
 * address order and touching free blocks are merged, which lets a release find its neighbours and
 * detect overlaps in a single walk. The arena is created on first use, its size taken from the
 * environment or a default.
 */
#include "platform/heap/Heap.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/lang/Lang.h"
#include "platform/runtime/ErrorCode.h"
#include "platform/runtime/Runtime.h"

#if defined(PLOTIX_ASAN)
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace platform {

HeapErrorFunc HeapError = nullptr;

namespace {

constexpr std::uint32_t kGrain = 8;
// Offset 0 is a real block, so the end of the list is marked by a value that is no multiple of the
// grain.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// A free block begins with its header; offsets instead of pointers keep it at 8 bytes.
struct FreeHeader {
  std::uint32_t next;
  std::uint32_t size;
};
// The smallest remainder a split can leave is one grain, and it must still hold a header.
static_assert(sizeof(FreeHeader) == kGrain);

struct Arena {
  std::uint8_t* base = nullptr;
  std::uint32_t size = 0;
  std::uint32_t first_free = kNone;  // free list in address order
  std::uint32_t free_bytes = 0;
};
Arena arena;

// Rounds up to a multiple of 8: 13 gives 20 & ~7 = 16. Values above 0xFFFFFFF8 wrap to 0, which
// GetMem detects.
std::uint32_t RoundUp(std::uint32_t n) {
  return (n + kGrain - 1) & ~(kGrain - 1);
}

FreeHeader ReadHeader(std::uint32_t off) {
  FreeHeader h;
  UNPOISON(arena.base + off, kGrain);
  std::memcpy(&h, arena.base + off, sizeof h);
  return h;
}

// Writes a free block's header and keeps its body poisoned.
void WriteFree(std::uint32_t off, std::uint32_t next, std::uint32_t size) {
  UNPOISON(arena.base + off, kGrain);
  FreeHeader h{next, size};
  std::memcpy(arena.base + off, &h, sizeof h);
  POISON(arena.base + off + kGrain, size - kGrain);
}

void SetNext(std::uint32_t prev, std::uint32_t next) {
  if (prev == kNone) {
    arena.first_free = next;
  } else {
    FreeHeader h = ReadHeader(prev);
    WriteFree(prev, next, h.size);
  }
}

// First fit in address order. A larger block is cut from its front and the tail takes its place in
// the list, so no re-sorting is needed: taking 16 from a 64-byte block at 0 returns offset 0 and
// leaves 48 free at 16.
void* TryAlloc(std::uint32_t want) {
  std::uint32_t prev = kNone;
  for (std::uint32_t off = arena.first_free; off != kNone;) {
    FreeHeader h = ReadHeader(off);
    if (h.size >= want) {
      if (h.size == want) {
        SetNext(prev, h.next);
      } else {
        std::uint32_t rest = off + want;
        WriteFree(rest, h.next, h.size - want);
        SetNext(prev, rest);
      }
      arena.free_bytes -= want;
      UNPOISON(arena.base + off, want);
      return arena.base + off;
    }
    prev = off;
    off = h.next;
  }
  return nullptr;
}

// The value of PLOTIX_HEAP; false when it is not a number of at least kMinHeapSize.
bool ParseHeapSetting(const char* env, unsigned long long& v) {
  char* end = nullptr;
  // strtoull would accept leading blanks and a sign, and turn "-1" into a huge value.
  if (*env < '0' || *env > '9') return false;
  errno = 0;
  v = std::strtoull(env, &end, 10);
  return errno == 0 && *end == '\0' && v >= kMinHeapSize;
}

std::uint32_t ConfiguredSize() {
  const char* env = std::getenv("PLOTIX_HEAP");
  if (env == nullptr || *env == '\0') return kDefaultHeapSize;
  unsigned long long v = 0;
  // Refused at start (HeapSettingError); a program that did not ask gets the default.
  if (!ParseHeapSetting(env, v)) return kDefaultHeapSize;
  if (v > (1ull << 30)) v = 1ull << 30;
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::string HeapSettingError() {
  const char* env = std::getenv("PLOTIX_HEAP");
  if (env == nullptr || *env == '\0') return {};
  unsigned long long v = 0;
  if (ParseHeapSetting(env, v)) return {};
  return lang::Fill(lang::T("PLOTIX_HEAP=%1: нужно целое число байт, не меньше %2; программа не запущена"),
                    {env, std::to_string(kMinHeapSize)});
}

void ResetHeap(std::uint32_t bytes) {
  if (arena.base != nullptr) {
    // The memory must go back to the system allocator without the poison set on free blocks. All
    // pointers into the old arena become invalid here.
    UNPOISON(arena.base, arena.size);
    ::operator delete[](arena.base, std::align_val_t{16});
  }
  bytes = RoundUp(bytes < 64 ? 64 : bytes);
  arena.base = static_cast<std::uint8_t*>(::operator new[](bytes, std::align_val_t{16}));
  arena.size = bytes;
  arena.first_free = 0;
  arena.free_bytes = bytes;
  WriteFree(0, kNone, bytes);
}

void InitHeap() {
  if (arena.base == nullptr) ResetHeap(ConfiguredSize());
}

void* GetMem(std::uint32_t size) {
  InitHeap();
  if (size == 0) return nullptr;
  std::uint32_t want = RoundUp(size);
  if (want < size) RunError(ErrorCode::HeapOverflow);
  for (;;) {
    if (void* p = TryAlloc(want)) return p;
    int answer = HeapError != nullptr ? HeapError(size) : kHeapFail;
    // The handler is asked again after each failed attempt, so retry makes sense only once it has
    // released something.
    if (answer == kHeapRetry) continue;
    if (answer == kHeapNil) return nullptr;
    RunError(ErrorCode::HeapOverflow);
  }
}

void FreeMem(void* p, std::uint32_t size) {
  if (p == nullptr || size == 0) return;
  InitHeap();
  std::uint32_t len = RoundUp(size);
  auto* bp = static_cast<std::uint8_t*>(p);
  if (bp < arena.base || bp >= arena.base + arena.size) RunError(ErrorCode::InvalidPointer);
  auto off = static_cast<std::uint32_t>(bp - arena.base);
  // Comparing with the space left after off avoids a sum that could wrap.
  if (off % kGrain != 0 || len > arena.size - off) RunError(ErrorCode::InvalidPointer);

  // Find the free neighbours around the block.
  std::uint32_t prev = kNone;
  std::uint32_t next = arena.first_free;
  while (next != kNone && next < off) {
    prev = next;
    next = ReadHeader(next).next;
  }
  // A block that overlaps a free one was never ours to release (or is released twice).
  if (next != kNone && off + len > next) RunError(ErrorCode::InvalidPointer);
  std::uint32_t start = off;
  std::uint32_t total = len;
  if (prev != kNone) {
    FreeHeader ph = ReadHeader(prev);
    if (prev + ph.size > off) RunError(ErrorCode::InvalidPointer);
    if (prev + ph.size == off) {
      start = prev;
      total += ph.size;
    }
  }
  std::uint32_t after = next;
  if (next != kNone && off + len == next) {
    FreeHeader nh = ReadHeader(next);
    total += nh.size;
    after = nh.next;
  }
  WriteFree(start, after, total);
  // After a merge with the previous block, the link leading to start is already right.
  if (start != prev) SetNext(prev, start);
  // Merged neighbours were counted when they became free, so only this block is added.
  arena.free_bytes += len;
}

std::uint32_t MaxAvail() {
  InitHeap();
  std::uint32_t best = 0;
  for (std::uint32_t off = arena.first_free; off != kNone;) {
    FreeHeader h = ReadHeader(off);
    if (h.size > best) best = h.size;
    off = h.next;
  }
  return best;
}

// The sum over all free blocks; when they are scattered, a single request of this size can fail,
// and MaxAvail gives the largest that fits.
std::uint32_t MemAvail() {
  InitHeap();
  return arena.free_bytes;
}

std::uint32_t HeapSize() {
  InitHeap();
  return arena.size;
}

bool PtrInHeap(const void* p, std::uint32_t size) {
  auto* bp = static_cast<const std::uint8_t*>(p);
  // Testing size first keeps the subtraction below from wrapping. Only the arena bounds are
  // checked, not whether the range is allocated.
  return arena.base != nullptr && bp >= arena.base && size <= arena.size &&
         bp <= arena.base + arena.size - size;
}

std::uint32_t HeapOffset(const void* p) {
  return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - arena.base);
}

void* HeapAddr(std::uint32_t offset) {
  InitHeap();
  return arena.base + offset;
}

}  // namespace platform
