#include "memory/VMM.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "memory/Xms.h"
#include "platform/heap/Heap.h"
#include "platform/runtime/Runtime.h"
#include "text/ConWrite.h"
#include "text/NumText.h"
#include "util/FilesPaths.h"

extern "C" char __executable_start;
extern "C" char end;  // end of the program's data, from the linker

namespace memory {

std::uint16_t MinReserve = 4096;
std::uint32_t ReservedMemory = 65520;
bool HaltOnMemError = true;
bool MsgOnMemError = true;
MemoryPolicy MemPolicy = MemoryPolicy::ExtendedAllowed;

ErrorCode VMMError = ErrorCode::Ok;
util::LinkList* BlockList = nullptr;
util::LinkList* SwapDirs = nullptr;
VMMHandle LastHandle = 0;
std::int16_t (*MemIOErrorProc)() = MemIOErrorFunc;
std::uint16_t (*MouseCursorProc)(std::uint16_t) = nullptr;

namespace {

constexpr std::uint32_t kLoadSlack = 512;
constexpr std::uint16_t kBusyCursor = 2;
constexpr std::int16_t kIoRepeat = 2;
constexpr std::int16_t kIoAbort = 0;

// The module's own state: the reserve buffer, the swap directory in use, the heap-error
// function it replaced, and what is under way.
struct VmmState {
  void* reserve = nullptr;
  bool reserve_in_use = false;
  std::int32_t current_dir = 1;
  bool private_dir = false;  // the swap directory is ours, made for this run
  bool in_heap_error = false;
  // Set while a shortage is being reported (and through the halt that may follow): the report
  // itself allocates (the log file's records), and a request failing inside it must not come
  // back into the report.
  bool reporting = false;
  platform::HeapErrorFunc saved_heap_error = nullptr;
  ShortString out_of_memory_msg;  // the shortage report's text
};
VmmState g_vmm;

std::uint32_t Amount(std::uint32_t size) {
  return size <= 65518 ? size + 2 : size;
}
std::uint16_t Kilobytes(std::uint32_t size) {
  return static_cast<std::uint16_t>((size + 1023) / 1024);
}
void* ConvPtr(const VMMBlock* b) {
  return reinterpret_cast<void*>(b->location);
}

// CRC-32 of the data: a changed block must never look unchanged, and a plain sum of words
// cannot see words that moved (a scrolled image keeps its sum).
std::uint32_t DataCheck(const void* buf, std::uint32_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  auto p = static_cast<const std::uint8_t*>(buf);
  for (std::uint32_t i = 0; i < size; ++i)
    c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

// The descriptor of h and its list position, searching from the last; nil when none.
VMMBlock* Lookup(VMMHandle h, std::int32_t* pos = nullptr) {
  if (h == 0 || h > LastHandle || BlockList == nullptr) return nullptr;
  for (std::int32_t i = util::ListCount(BlockList); i >= 1; --i) {
    auto* b = static_cast<VMMBlock*>(util::ListGet(BlockList, i));
    if (b != nullptr && b->handle == h) {
      if (pos) *pos = i;
      return b;
    }
  }
  return nullptr;
}

ShortString SwapDir(std::int32_t index) {
  return util::ListGetStr(SwapDirs, index);
}

ShortString SwapName(std::int32_t dir, VMMHandle h) {
  return util::AddBackslash(SwapDir(dir)) + text::NumStr(Real(static_cast<double>(h)), 0) + ".mem";
}

// One swap-file step under the retry protocol; false when the step failed and the caller
// is to give up (the protocol said go on, but the data did not make it).
template <class Step>
bool IoStep(Step step) {
  for (;;) {
    step();
    std::int16_t answer = MemIOErrorProc != nullptr ? MemIOErrorProc() : std::int16_t{-1};
    if (answer == kIoRepeat) continue;
    if (answer == kIoAbort) platform::RunError(VMMError != ErrorCode::Ok ? VMMError : ErrorCode::Vmm);
    return VMMError == ErrorCode::Ok;
  }
}

// The pending result of OpenFile and CloseFile, which they return, put back for the protocol.
void Pend(ErrorCode code) {
  if (code != ErrorCode::Ok) platform::SetIOResult(code);
}

struct BusyCursor {
  std::uint16_t old = 0;
  BusyCursor() {
    if (MouseCursorProc) old = MouseCursorProc(kBusyCursor);
  }
  ~BusyCursor() {
    if (MouseCursorProc) MouseCursorProc(old);
  }
};

void DeleteSwap(VMMHandle h) {
  util::DeleteFile(SwapName(g_vmm.current_dir, h));
  platform::IOResult();
}

void Register(VMMBlock* b, std::uintptr_t location, std::uint16_t size, std::uint8_t kind, VMMHandle& h) {
  VMMError = ErrorCode::VmmNil;
  if (BlockList == nullptr) return;
  b->location = location;
  b->size = size;
  b->kind = kind;
  b->flags |= kBlockSwappable;
  b->checksum = 0;
  b->next = 0;
  b->swap_file = kind == mkDisk ? static_cast<std::uint32_t>(location) : 0;
  b->handle = LastHandle;
  util::ListAdd(BlockList, b, sizeof(VMMBlock));
  if (BlockList->status != ErrorCode::Ok) {
    if (kind == mkConv) {
      void* p = ConvPtr(b);
      FreeMemVMM(p, size);
    } else if (kind == mkDisk) {
      DeleteSwap(LastHandle);
    } else if (kind == mkXMS) {
      XmsFree(static_cast<std::uint16_t>(location));
    }
    b->kind = mkNone;
    b->location = 0;
    b->swap_file = 0;
    h = 0;
    return;
  }
  VMMError = ErrorCode::Ok;
  h = LastHandle;
}

void CreateConv(VMMBlock* b, std::uint16_t size, VMMHandle& h) {
  ++LastHandle;
  void* p = nullptr;
  GetMemVMM(p, size);
  if (p != nullptr) Register(b, reinterpret_cast<std::uintptr_t>(p), size, mkConv, h);
}

void CreateXms(VMMBlock* b, std::uint16_t size, VMMHandle& h) {
  ++LastHandle;
  std::uint16_t xh = 0;
  if (!XmsAlloc(Kilobytes(size), xh)) {
    b->location = 0;
    VMMError = ErrorCode::VmmXms;
    return;
  }
  Register(b, xh, size, mkXMS, h);
}

void CreateDisk(VMMBlock* b, std::uint16_t size, VMMHandle& h) {
  ++LastHandle;
  ShortString name = SwapName(g_vmm.current_dir, LastHandle);
  platform::FileVar f;
  VMMError = ErrorCode::Ok;
  bool ok = IoStep([&] { Pend(util::OpenFile(f, 1, name, util::OF_CREATE)); });
  if (ok) ok = IoStep([&] { PreallocFile(f, size); });
  if (f.mode != platform::fmClosed) IoStep([&] { Pend(util::CloseFile(f)); });
  if (!ok || VMMError != ErrorCode::Ok) {
    // A swap file that could not be made holds nothing: no block.
    DeleteSwap(LastHandle);
    return;
  }
  Register(b, static_cast<std::uintptr_t>(g_vmm.current_dir), size, mkDisk, h);
}

bool MoveToXms(VMMBlock* b) {
  std::uint16_t xh = 0;
  if (!XmsAlloc(Kilobytes(b->size), xh)) {
    return Fail(VMMError, ErrorCode::VmmXms);
  }
  if (!ConvToXms(b->size, ConvPtr(b), xh, 0)) {
    VMMError = ErrorCode::VmmXms;
    platform::RunError(ErrorCode::VmmXms);
  }
  void* p = ConvPtr(b);
  FreeMemVMM(p, b->size);
  b->location = xh;
  b->kind = mkXMS;
  return true;
}

void MoveToDisk(VMMBlock* b) {
  void* data = ConvPtr(b);
  std::uint32_t sum = DataCheck(data, b->size);
  if (sum != b->checksum || b->swap_file == 0) {
    ShortString name = SwapName(g_vmm.current_dir, b->handle);
    BusyCursor busy;
    platform::FileVar f;
    VMMError = ErrorCode::Ok;
    bool ok = IoStep([&] { Pend(util::OpenFile(f, 1, name, util::OF_CREATE)); });
    if (ok) ok = IoStep([&] { platform::BlockWrite(f, data, b->size); });
    if (f.mode != platform::fmClosed) ok = IoStep([&] { Pend(util::CloseFile(f)); }) && ok;
    // Data that did not reach the disk stays in memory.
    if (!ok) return;
    b->checksum = sum;
  }
  FreeMemVMM(data, b->size);
  b->location = static_cast<std::uintptr_t>(g_vmm.current_dir);
  b->swap_file = b->handle;
  b->kind = mkDisk;
}

void WaitForLine() {
  if (!isatty(STDIN_FILENO)) return;
  char line[256];
  if (std::fgets(line, sizeof line, stdin) == nullptr) std::clearerr(stdin);
}

}  // namespace

std::int16_t MemIOErrorFunc() {
  VMMError = static_cast<ErrorCode>(platform::IOResult());
  if (VMMError == ErrorCode::Ok) return -1;
  if (errors::ErrorLogOn)
    errors::ErrorLog(VMMError, ShortString(), "MemIOErrorFunc from module VMM", 0);
  return 1;
}

std::uint32_t MemAvailVMM() {
  std::uint32_t max = platform::MaxAvail();
  if (g_vmm.reserve == nullptr || g_vmm.reserve_in_use) return max;
  return max > ReservedMemory ? max : ReservedMemory;
}

void GetMemVMM(void*& p, std::uint32_t size) {
  std::uint32_t amount = Amount(size);
  if (g_vmm.reserve != nullptr && !g_vmm.reserve_in_use && amount <= ReservedMemory &&
      platform::MaxAvail() < MinReserve + amount) {
    g_vmm.reserve_in_use = true;
    p = g_vmm.reserve;
    return;
  }
  p = platform::GetMem(amount);
}

void FreeMemVMM(void*& p, std::uint32_t size) {
  if (p == nullptr) return;
  if (g_vmm.reserve != nullptr && LinearAddr(p) == LinearAddr(g_vmm.reserve)) {
    g_vmm.reserve_in_use = false;
  } else {
    std::uint32_t amount = Amount(size);
    if (PtrInHeap(p, amount)) {
      platform::FreeMem(p, amount);
    } else {
      text::ConWriteLn("Invalid Ptr in FreeMemVMM!");
    }
  }
  p = nullptr;
}

void FreeAndNil(void*& p, std::uint32_t size) {
  if (p != nullptr) platform::FreeMem(p, size);
  p = nullptr;
}

int HeapErrorVMM(std::uint32_t size) {
  // Swapping out allocates too (file records); a request failing inside it gets nil. So does
  // one made while a shortage is reported: the report is on its way already.
  if (g_vmm.in_heap_error || g_vmm.reporting) return platform::kHeapNil;
  g_vmm.in_heap_error = true;
  if (platform::MaxAvail() < MinReserve + size) UnloadAll();
  g_vmm.in_heap_error = false;
  if (platform::MaxAvail() >= MinReserve + size) return platform::kHeapRetry;
  ReportOutOfMemory(size);
  return platform::kHeapNil;
}

void ReportOutOfMemory(std::uint32_t need) {
  VMMError = ErrorCode::VmmShortage;
  if (!MsgOnMemError || g_vmm.reporting) return;
  g_vmm.reporting = true;
  text::ConWriteLn(ShortString());
  text::ConWriteLn(g_vmm.out_of_memory_msg);
  if (need != 0)
    text::ConWriteLn("Требуется еще "_s + text::NumStr(Real(static_cast<double>(need)), 2) + " байт");
  if (errors::ErrorLogOn) {
    // The log entry is written from the reserve buffer when it is free: given back for the
    // entry and taken again after it. Without it the entry gets what the heap has, and is
    // skipped when that is nothing (its allocations then answer nil, never this report).
    const bool lend = g_vmm.reserve != nullptr && !g_vmm.reserve_in_use;
    if (lend) {
      platform::FreeMem(g_vmm.reserve, ReservedMemory);
      g_vmm.reserve = nullptr;
    }
    errors::ErrorLog(ErrorCode::Ok, "OutOfMemory", "reported from module VMM", 0);
    if (lend) g_vmm.reserve = platform::GetMem(ReservedMemory);
  }
  text::ConWriteLn("Нажмите <ВВОД> ...");
  WaitForLine();
  // The halt's exit procedures run with the report still on: a shortage they meet fails
  // their request quietly instead of reporting (and halting) again.
  if (HaltOnMemError) {
    // The exit procedures save the settings and the recording: the reserve is theirs now.
    if (g_vmm.reserve != nullptr && !g_vmm.reserve_in_use) {
      platform::FreeMem(g_vmm.reserve, ReservedMemory);
      g_vmm.reserve = nullptr;
    }
    platform::Halt(0);
  }
  g_vmm.reporting = false;
}

void NewBlock(VMMHandle& h, std::uint16_t size, std::uint32_t tag) {
  h = 0;
  if (size == 0 || size > kMaxBlockSize) {
    VMMError = ErrorCode::VmmNil;
    return;
  }
  auto* b = platform::NewRec<VMMBlock>();
  if (b == nullptr) {
    VMMError = ErrorCode::VmmNil;
    return;
  }
  b->kind = mkNone;
  b->flags = kBlockSwappable;
  std::memcpy(b->tag, &tag, sizeof b->tag);
  std::int64_t room = std::int64_t{MemAvailVMM()} - ReservedMemory;
  if (room >= size) {
    CreateConv(b, size, h);
  } else if (MemPolicy == MemoryPolicy::ExtendedAllowed && XmsLargestFree() > size) {
    CreateXms(b, size, h);
    if (h == 0 && VMMError == ErrorCode::VmmXms) CreateDisk(b, size, h);
  } else {
    CreateDisk(b, size, h);
  }
  if (h == 0) platform::DisposeRec(b);
}

void NewBlockLarge(VMMHandle& h, std::uint32_t size, std::uint32_t tag) {
  h = 0;
  std::uint32_t done = 0;
  VMMHandle first = 0;
  for (;;) {
    std::int64_t d = std::int64_t{size} - done;
    if (d > kMaxBlockSize) d = kMaxBlockSize;
    std::int64_t can = std::int64_t{MemAvailVMM()} - MinReserve;
    if (can < d) d = can;
    // No chunk at all (also none of 0 bytes, which would never finish the chain).
    if (d <= 0) {
      ReportOutOfMemory(static_cast<std::uint32_t>(std::int64_t{size} - done));
      h = 0;
      return;
    }
    VMMHandle prev = h;
    NewBlock(h, static_cast<std::uint16_t>(d), tag);
    if (h == 0) return;
    if (done > 0 && prev != 0) {
      LinkBlock(prev, h);
    } else {
      first = h;
    }
    if (done + d >= size) {
      h = first;
      return;
    }
    done += static_cast<std::uint32_t>(d);
  }
}

void LinkBlock(VMMHandle first, VMMHandle next) {
  VMMBlock* b = Lookup(first);
  if (b == nullptr) return;
  // A chain is never longer than the number of handles given out; that bound stops a loop.
  for (VMMHandle steps = 0; b->next != 0 && steps <= LastHandle; ++steps) {
    VMMBlock* n = Lookup(b->next);
    if (n == nullptr) break;
    b = n;
  }
  b->next = next;
}

void LoadBlock(VMMHandle h) {
  VMMError = ErrorCode::VmmNil;
  VMMBlock* b = Lookup(h);
  if (b == nullptr) return;
  VMMError = ErrorCode::VmmBadKind;
  if (b->kind == mkNone) return;
  VMMError = ErrorCode::Ok;
  if (b->kind == mkConv) return;
  if (std::int64_t{b->size} > std::int64_t{MemAvailVMM()} - MinReserve) UnloadAll();
  if (std::int64_t{b->size} > std::int64_t{MemAvailVMM()} - kLoadSlack) {
    ReportOutOfMemory(static_cast<std::uint32_t>(b->size + kLoadSlack - MemAvailVMM()));
    return;
  }
  if (b->kind == mkXMS) {
    void* buf = nullptr;
    GetMemVMM(buf, b->size);
    if (buf == nullptr) {
      text::ConWriteLn("Can't unload 2 load!");
      return;
    }
    auto xh = static_cast<std::uint16_t>(b->location);
    if (!XmsToConv(b->size, buf, xh, 0)) {
      VMMError = ErrorCode::VmmXms;
      platform::RunError(ErrorCode::VmmXms);
    }
    VMMError = ErrorCode::Ok;
    if (!XmsFree(xh)) VMMError = ErrorCode::VmmXms;
    b->location = reinterpret_cast<std::uintptr_t>(buf);
    b->kind = mkConv;
    return;
  }
  // mkDisk
  ShortString name = SwapName(static_cast<std::int32_t>(b->location), b->handle);
  platform::FileVar f;
  bool ok = IoStep([&] { Pend(util::OpenFile(f, 1, name, util::OF_READ)); });
  if (!ok) return;
  void* buf = nullptr;
  GetMemVMM(buf, b->size);
  if (buf == nullptr) {
    text::ConWriteLn("Can't unload 2 load!");
    util::CloseFile(f);
    platform::IOResult();
    return;
  }
  BusyCursor busy;
  ok = IoStep([&] { platform::BlockRead(f, buf, b->size); });
  IoStep([&] { Pend(util::CloseFile(f)); });
  if (!ok) {
    // What could not be read stays on the disk.
    FreeMemVMM(buf, b->size);
    return;
  }
  b->location = reinterpret_cast<std::uintptr_t>(buf);
  b->kind = mkConv;
  b->checksum = DataCheck(buf, b->size);
}

void UnloadBlock(VMMHandle h) {
  VMMError = ErrorCode::Vmm;
  VMMBlock* b = Lookup(h);
  if (b == nullptr || b->kind == mkNone || b->size == 0 || b->location == 0) return;
  VMMError = ErrorCode::Ok;
  if (!(b->flags & kBlockSwappable) || b->kind == mkDisk || b->kind == mkXMS) return;
  if (MemPolicy == MemoryPolicy::ExtendedAllowed && XmsLargestFree() > b->size && MoveToXms(b)) return;
  MoveToDisk(b);
}

void UnloadAll() {
  for (std::int32_t i = 1; i <= util::ListCount(BlockList); ++i) {
    auto* b = static_cast<VMMBlock*>(util::ListGet(BlockList, i));
    if (b != nullptr) UnloadBlock(b->handle);
  }
}

void BlockPtr(VMMHandle h, void*& p) {
  p = nullptr;
  if (h == 0) return;
  LoadBlock(h);
  VMMBlock* b = Lookup(h);
  if (b != nullptr && b->kind == mkConv) p = ConvPtr(b);
}

ErrorCode LockBlock(VMMHandle h) {
  VMMBlock* b = Lookup(h);
  if (b == nullptr) return ErrorCode::VmmNilStructure;
  if (b->kind == mkConv && g_vmm.reserve != nullptr && ConvPtr(b) == g_vmm.reserve) return ErrorCode::VmmNilStructure;
  b->flags &= static_cast<std::uint8_t>(~kBlockSwappable);
  return ErrorCode::Ok;
}

void UnlockBlock(VMMHandle h) {
  if (VMMBlock* b = Lookup(h)) b->flags |= kBlockSwappable;
}

bool IsSwappable(VMMHandle h) {
  VMMBlock* b = Lookup(h);
  return b != nullptr && (b->flags & kBlockSwappable);
}

VMMBlock* FindBlock(VMMHandle& h) {
  VMMBlock* b = Lookup(h);
  if (b == nullptr) {
    h = 0;
    return Fail(VMMError, ErrorCode::VmmBadHandle);
  }
  VMMError = ErrorCode::Ok;
  return b;
}

VMMHandle HandleAt(std::int32_t i) {
  auto* b = static_cast<VMMBlock*>(util::ListGet(BlockList, i));
  return b != nullptr ? b->handle : 0;
}

void DisposeBlock(VMMHandle& h) {
  VMMError = ErrorCode::VmmNilStructure;
  std::int32_t pos = 0;
  VMMBlock* b = Lookup(h, &pos);
  if (b == nullptr) return;
  if (b->kind == mkConv) {
    void* p = ConvPtr(b);
    FreeMemVMM(p, b->size);
    if (b->swap_file != 0) DeleteSwap(b->handle);
  } else if (b->kind == mkXMS) {
    if (b->location != 0) XmsFree(static_cast<std::uint16_t>(b->location));
    // A block read from its swap file and later put into extended memory still has the file.
    if (b->swap_file != 0) DeleteSwap(b->handle);
  } else if (b->kind == mkDisk) {
    DeleteSwap(b->handle);
    b->location = 0;
  }
  h = 0;
  util::ListDeleteFree(BlockList, pos);
  VMMError = ErrorCode::Ok;
}

void DisposeChain(VMMHandle& h) {
  for (;;) {
    VMMBlock* b = Lookup(h);
    if (b == nullptr) return;
    VMMHandle n = b->next;
    VMMHandle old = h;
    DisposeBlock(h);
    h = n;
    if (n == 0 || n == old) return;
  }
}

std::uintptr_t LinearAddr(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

bool PtrBad(const void* p, std::uint32_t size) {
  std::uintptr_t a = LinearAddr(p);
  std::uintptr_t e = a + size;
  struct Region {
    std::uintptr_t lo, hi;
  };
  const Region regions[] = {
      {reinterpret_cast<std::uintptr_t>(&__executable_start), reinterpret_cast<std::uintptr_t>(&end) - 1},
      {0, 0x3FF},
  };
  for (const Region& r : regions)
    if ((a >= r.lo && a <= r.hi) || (r.lo >= a && r.lo <= e)) return true;
  return false;
}

bool PtrInHeap(const void* p, std::uint32_t size) {
  return platform::PtrInHeap(p, size) && !PtrBad(p, size);
}

std::uint32_t WordSum(const void* buf, std::uint32_t size) {
  auto b = static_cast<const std::uint8_t*>(buf);
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i + 1 < size; i += 2)
    sum += static_cast<std::uint32_t>(b[i] | b[i + 1] << 8);
  return sum;
}

void PreallocFile(platform::FileVar& f, std::uint32_t size) {
  if (f.mode != platform::fmInOut) {
    platform::SetIOResult(ErrorCode::FileNotOpen);
    return;
  }
  int drive = 0;
  if (f.name.Length() >= 2 && f.name[1] == ':') drive = (f.name[0] & 0xDF) - 'A' + 1;
  std::int64_t have = platform::FileSize(f);
  std::int64_t need = std::int64_t{size} - 1 - have;
  if (platform::DiskFree(drive) < need) {
    platform::SetIOResult(ErrorCode::DiskFull);
    return;
  }
  if (platform::PendingIOResult() != ErrorCode::Ok || size == 0) return;
  std::uint16_t rec = f.rec_size;
  f.rec_size = 1;
  platform::Seek(f, size - 1);
  const std::uint8_t zero = 0;
  platform::BlockWrite(f, &zero, 1);
  f.rec_size = rec;
}

ShortString SwapFileName(VMMHandle h) {
  return SwapName(g_vmm.current_dir, h);
}

namespace {

// At an emergency exit no exit procedure runs, but the private swap directory and its files
// are ours alone: they are removed (the blocks themselves die with the process).
void RemovePrivateSwapDir() {
  if (!g_vmm.private_dir || SwapDirs == nullptr) return;
  const ShortString dir = util::AddBackslash(SwapDir(1));
  platform::IOResult();
  platform::SearchRec rec;
  for (ErrorCode e = platform::FindFirst(dir + "*.mem", platform::faArchive, rec); e == ErrorCode::Ok;
       e = platform::FindNext(rec)) {
    platform::Erase(dir + rec.name);
    platform::IOResult();
  }
  platform::RmDir(SwapDir(1));
  platform::IOResult();
}

}  // namespace

void InitVMM() {
  g_vmm.out_of_memory_msg = "Недостаточно памяти для работы модуля VMM!";
  MemIOErrorProc = MemIOErrorFunc;
  g_vmm.saved_heap_error = platform::HeapError;
  platform::HeapError = HeapErrorVMM;
  VMMError = ErrorCode::Ok;
  LastHandle = 0;
  g_vmm.reserve_in_use = false;
  if (MemAvailVMM() < MinReserve + ReservedMemory) {
    ReportOutOfMemory(MinReserve + ReservedMemory - MemAvailVMM());
  } else {
    g_vmm.reserve = platform::GetMem(ReservedMemory);
  }
  util::ListNew(BlockList);
  util::ListNew(SwapDirs);
  // Swap files go into a directory of this run that only this user may enter, inside the
  // shared temporary directory; the files keep their names there.
  ShortString temp = util::GetTempDir();
  ShortString dir = platform::MakePrivateDir(temp, "plotix-");
  g_vmm.private_dir = !dir.Empty();
  util::ListAddStr(SwapDirs, g_vmm.private_dir ? dir : temp);
  g_vmm.current_dir = 1;
  platform::TerminateCleanup = RemovePrivateSwapDir;
  errors::InsertExitProc(DoneVMM, 1);
}

void DoneVMM() {
  // The memory manager's codes are the hundred from Vmm on.
  auto in_vmm_range = [](int code) {
    return code >= CodeNumber(ErrorCode::Vmm) && code < CodeNumber(ErrorCode::Vmm) + 100;
  };
  if (!in_vmm_range(platform::ExitCode) && !in_vmm_range(CodeNumber(errors::ErrorExtCode)) &&
      VMMError == ErrorCode::Ok) {
    for (std::int32_t pos = 1; util::ListCount(BlockList) > 0; ++pos) {
      VMMHandle h = HandleAt(pos);
      DisposeChain(h);
    }
    if (g_vmm.private_dir) {
      platform::IOResult();
      platform::RmDir(SwapDir(1));
      platform::IOResult();
    }
  }
  if (platform::TerminateCleanup == RemovePrivateSwapDir) platform::TerminateCleanup = nullptr;
  util::ListFree(BlockList);
  util::ListFree(SwapDirs);
  if (g_vmm.reserve != nullptr) platform::FreeMem(g_vmm.reserve, ReservedMemory);
  g_vmm.reserve = nullptr;
  g_vmm.reserve_in_use = false;
  platform::HeapError = g_vmm.saved_heap_error;
}

void StopVMM() {
  if (BlockList != nullptr) DoneVMM();
  MinReserve = 4096;
  ReservedMemory = 65520;
  HaltOnMemError = true;
  MsgOnMemError = true;
  MemPolicy = MemoryPolicy::ExtendedAllowed;
}

}  // namespace memory
