#pragma once
// The virtual memory manager: blocks of up to 65520 bytes that live in conventional memory
// (the heap), in extended memory or in swap files ("<handle>.mem"), moved into the heap when
// a client asks for their address and out again when the heap runs short. Its heap-error
// hook makes every allocation of the program swap blocks out before it fails.
//
// An address from BlockPtr is valid while the block is locked, or until the next heap
// allocation anywhere.
#include <cstdint>

#include "platform/dos/Dos.h"
#include "platform/runtime/ErrorCode.h"
#include "platform/types/ShortString.h"
#include "platform/types/Types.h"
#include "util/LinkList.h"

namespace memory {

// Memory kinds of a block.
inline constexpr std::uint8_t mkNone = 0;
inline constexpr std::uint8_t mkConv = 1;
inline constexpr std::uint8_t mkDisk = 3;
inline constexpr std::uint8_t mkXMS = 4;

inline constexpr std::uint8_t kBlockSwappable = 0x01;
inline constexpr std::uint32_t kMaxBlockSize = 65520;

// One block (a heap record owned by the block list).
struct VMMBlock {
  std::uint8_t kind;
  // mkConv: the address of the data; mkXMS: the extended-memory handle; mkDisk: the 1-based
  // index of the swap directory.
  std::uintptr_t location;
  std::uint16_t size;
  VMMHandle handle;
  VMMHandle next;           // next block of a chain, 0 at its end
  std::uint32_t checksum;   // of the data as last read from (or written to) the swap file
  std::uint32_t swap_file;  // non-zero while a swap file holds a copy
  std::uint8_t flags;
  std::uint8_t tag[4];
};

// Settings.
extern std::uint16_t MinReserve;
extern std::uint32_t ReservedMemory;
extern bool HaltOnMemError;
extern bool MsgOnMemError;
// Where new blocks may go: the numbers are the setting's own.
enum class MemoryPolicy : std::uint8_t {
  HeapAndDisk = 2,       // conventional memory and disk only
  ExtendedAllowed = 9,   // extended memory too
};
extern MemoryPolicy MemPolicy;

// State.
extern ErrorCode VMMError;
extern util::LinkList* BlockList;
extern util::LinkList* SwapDirs;
extern VMMHandle LastHandle;
// Called after every swap-file step: 2 repeat the step, 0 end the program with VMMError as
// run-time error, anything else go on.
extern std::int16_t (*MemIOErrorProc)();
std::int16_t MemIOErrorFunc();
// Sets the mouse pointer's shape (2 busy) and returns the previous one; installed by the
// mouse module, nothing happens while it is unset.
extern std::uint16_t (*MouseCursorProc)(std::uint16_t shape);

void InitVMM();
void DoneVMM();
// DoneVMM (once only, where the run has not done it yet), then the settings a run may change
// (policy, reserve, reactions to a shortage) back to their start values.
void StopVMM();

void NewBlock(VMMHandle& h, std::uint16_t size, std::uint32_t tag);
void NewBlockLarge(VMMHandle& h, std::uint32_t size, std::uint32_t tag);
void LinkBlock(VMMHandle first, VMMHandle next);
void BlockPtr(VMMHandle h, void*& p);
void LoadBlock(VMMHandle h);
void UnloadBlock(VMMHandle h);
void UnloadAll();
ErrorCode LockBlock(VMMHandle h);
void UnlockBlock(VMMHandle h);
bool IsSwappable(VMMHandle h);
VMMBlock* FindBlock(VMMHandle& h);
VMMHandle HandleAt(std::int32_t i);
void DisposeBlock(VMMHandle& h);
void DisposeChain(VMMHandle& h);
std::uint32_t MemAvailVMM();
void ReportOutOfMemory(std::uint32_t need);
void FreeAndNil(void*& p, std::uint32_t size);

// The heap block storage of blocks: two spare bytes after the data, the reserve buffer when
// the heap is short.
void GetMemVMM(void*& p, std::uint32_t size);
void FreeMemVMM(void*& p, std::uint32_t size);
// The heap-error function installed by InitVMM.
int HeapErrorVMM(std::uint32_t size);

// An address as a number: what tells two addresses (and two procedures) apart.
std::uintptr_t LinearAddr(const void* p);
// True when the bytes at p overlap the program image or the lowest kilobyte (where the
// interrupt table lay, and where a nil pointer points).
bool PtrBad(const void* p, std::uint32_t size);
// True when p lies in the heap and PtrBad is false.
bool PtrInHeap(const void* p, std::uint32_t size);
std::uint32_t WordSum(const void* buf, std::uint32_t size);

// Makes an open swap file size bytes long (pending I/O result 103 when f is not open for
// input and output, 101 when the disk is too full).
void PreallocFile(platform::FileVar& f, std::uint32_t size);
// The swap file of a block.
ShortString SwapFileName(VMMHandle h);

}  // namespace memory
