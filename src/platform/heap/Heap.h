#pragma once
// The conventional-memory heap: one arena of PLOTIX_HEAP bytes (about 400 000 by default)
// from which every record of the system is allocated, first fit, in units of 8 bytes.
// Blocks carry no header: FreeMem is told the size, as GetMem was. Free blocks coalesce.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

namespace platform {

// Answers of the heap-error function.
inline constexpr int kHeapFail = 0;   // run-time error 203, HeapOverflow
inline constexpr int kHeapNil = 1;    // the request returns nil
inline constexpr int kHeapRetry = 2;  // try the request again

// Called when a request cannot be met; size is the request in bytes.
using HeapErrorFunc = int (*)(std::uint32_t size);
extern HeapErrorFunc HeapError;

inline constexpr std::uint32_t kDefaultHeapSize = 400000;

// The smallest heap PLOTIX_HEAP may ask for.
inline constexpr std::uint32_t kMinHeapSize = 4096;
// Why PLOTIX_HEAP cannot be used (a message in UTF-8), empty when it can (or is not set).
std::string HeapSettingError();
// Sets up the arena (PLOTIX_HEAP, else the default) when it does not exist yet.
void InitHeap();
// Replaces the arena with a fresh one of the given size; every block of the old one is gone.
// For tests and for start-up only.
void ResetHeap(std::uint32_t bytes);

// A block of size bytes; nil for size 0, or when the heap-error function answers nil.
void* GetMem(std::uint32_t size);
// Releases a block obtained with GetMem of the same size; nil is ignored.
// A pointer that is not a block of ours is run-time error 204, InvalidPointer.
void FreeMem(void* p, std::uint32_t size);

// Largest free block and total free bytes.
std::uint32_t MaxAvail();
std::uint32_t MemAvail();
std::uint32_t HeapSize();

// True when [p, p + size) lies inside the arena.
bool PtrInHeap(const void* p, std::uint32_t size);
// Offset of p from the start of the arena, standing in for a linear address.
std::uint32_t HeapOffset(const void* p);
// The address at an offset from the start of the arena (the inverse of HeapOffset).
void* HeapAddr(std::uint32_t offset);

// Typed helpers: a zero-filled record, and its release.
template <class T>
T* NewRec() {
  static_assert(std::is_trivially_copyable_v<T>, "heap records are plain data");
  void* p = GetMem(sizeof(T));
  if (p != nullptr) std::memset(p, 0, sizeof(T));
  return static_cast<T*>(p);
}
template <class T>
void DisposeRec(T*& p) {
  FreeMem(p, sizeof(T));
  p = nullptr;
}

// Owner of one heap record, released with FreeMem.
template <class T>
struct RecDeleter {
  void operator()(T* p) const { FreeMem(p, sizeof(T)); }
};
template <class T>
using HeapPtr = std::unique_ptr<T, RecDeleter<T>>;

}  // namespace platform
