#include "input/Recording.h"

#include <algorithm>
#include <cstring>

#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "platform/clock/Clock.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/runtime/Runtime.h"
#include "text/ConWrite.h"
#include "util/FilesPaths.h"

namespace input {

namespace {

// Records moved per file transfer (the 400-byte buffer).
constexpr std::uint32_t kDemoChunkBytes = 400;

// The module's own state.
struct RecordingState {
  // The recording's stopwatch, and the one WaitMs keeps for itself.
  Real demo_watch;
  Real wait_watch;
};
RecordingState g_recording;

bool KeysLeft() {
  return Demo.counter < Demo.limit;
}

// Milliseconds since the mark. The stopwatch reads hundredths, so the exact value is a whole
// number of 10 ms steps; rounding (not truncating) keeps the 6-byte real's last-bit error
// from turning 500 into 499. A negative value means midnight came in between.
std::int64_t ElapsedMs(Real& mark) {
  return Round(Stopwatch(mark, false) * Real(1000.0));
}

// The same for a wait, which must go on across midnight: a negative reading is a day short.
constexpr std::int64_t kDayMs = 86400000;
std::int64_t WaitedMs(Real& mark) {
  const std::int64_t ms = ElapsedMs(mark);
  return ms < 0 ? ms + kDayMs : ms;
}

// The address of element index (1-based) of a, through the one-block cache; nil when its
// block cannot be had.
std::uint8_t* ElementAt(BigArrayRec* a, std::int64_t index) {
  const std::int64_t total = std::int64_t{a->rows} * a->columns;
  if (index < 1 || index > total) platform::RunError(ErrorCode::RangeCheck);
  const auto block = static_cast<std::uint16_t>((index - 1) / a->per_block + 1);
  std::int64_t slot = index % a->per_block;
  if (slot == 0) slot = a->per_block;
  void* base = nullptr;
  if (block == a->cached_block && a->cached_ptr != nullptr) {
    base = a->cached_ptr;
  } else {
    if (a->cached_block != 0) memory::UnlockBlock(a->cached_handle);
    a->cached_block = 0;
    a->cached_ptr = nullptr;
    a->cached_handle = 0;
    const auto* h = static_cast<const VMMHandle*>(util::ListGet(a->blocks, block));
    if (h == nullptr) return nullptr;
    if (memory::LockBlock(*h) == ErrorCode::Ok) {
      memory::BlockPtr(*h, base);
      if (base != nullptr) {
        a->cached_block = block;
        a->cached_ptr = base;
        a->cached_handle = *h;
      } else {
        memory::UnlockBlock(*h);
      }
    } else {
      // In the reserve buffer (which must stay free to be handed out again): this access only.
      memory::BlockPtr(*h, base);
    }
  }
  if (base == nullptr) return nullptr;
  return static_cast<std::uint8_t*>(base) + std::size_t{a->elem_size} * static_cast<std::size_t>(slot - 1);
}

void FreeBlocks(util::LinkList*& blocks) {
  const std::int32_t n = util::ListCount(blocks);
  for (std::int32_t i = 1; i <= n; ++i) {
    auto* h = static_cast<VMMHandle*>(util::ListGet(blocks, i));
    if (h == nullptr) continue;
    VMMHandle handle = *h;
    memory::DisposeChain(handle);
  }
  util::ListFree(blocks);
}

std::uint32_t BigArraySize(const BigArrayRec* a) {
  std::uint64_t size = sizeof(BigArrayRec) + util::ListMemSize(a->blocks);
  size += std::uint64_t{a->elem_size} * static_cast<std::uint64_t>(std::int64_t{a->rows} * a->columns);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));
}

void ClearDemo() {
  KeyMode = kKeysNormal;
  BigArrayFree(Demo.events);
  Stopwatch(g_recording.demo_watch, true);
  Demo.limit = 0;
  Demo.counter = 0;
  DemoFile = ShortString();
}

void InstallHooks() {
  DemoHooks.record = RecordKey;
  DemoHooks.playback = PlaybackKey;
  DemoHooks.keys_left = KeysLeft;
}

// Playback: loads the events of name; false when the file cannot be read.
bool LoadDemo(const ShortString& name) {
  platform::FileVar f;
  if (util::OpenFile(f, kDemoRecordSize, name, util::OF_READ) != ErrorCode::Ok) return false;
  const std::int64_t records = platform::FileSize(f);
  if (platform::IOResult() != ErrorCode::Ok) {
    util::CloseFile(f);
    return false;
  }
  const auto bytes =
      static_cast<std::uint32_t>(std::min<std::int64_t>(kDemoMaxFileBytes, records * kDemoRecordSize));
  const std::int32_t want = static_cast<std::int32_t>(bytes / kDemoRecordSize);
  BigArrayNew(Demo.events, 1, want, kDemoRecordSize);
  const std::uint32_t buf_size = std::min(bytes, kDemoChunkBytes);
  auto* buf = static_cast<std::uint8_t*>(platform::GetMem(buf_size));
  if (Demo.events == nullptr || (want > 0 && buf == nullptr)) {
    platform::FreeMem(buf, buf_size);
    util::CloseFile(f);
    BigArrayFree(Demo.events);
    return false;
  }
  std::int32_t done = 0;
  while (done < want) {
    const auto ask =
        static_cast<std::uint32_t>(std::min<std::int32_t>(buf_size / kDemoRecordSize, want - done));
    std::uint32_t got = 0;
    platform::BlockRead(f, buf, ask, &got);
    // A file that shrank meanwhile, or a read error: keep what came.
    if (platform::IOResult() != ErrorCode::Ok || got == 0) break;
    for (std::uint32_t i = 0; i < got; ++i)
      BigArrayPut(Demo.events, 1, done + static_cast<std::int32_t>(i) + 1, buf + i * kDemoRecordSize);
    done += static_cast<std::int32_t>(got);
  }
  Demo.limit = done;
  platform::FreeMem(buf, buf_size);
  util::CloseFile(f);
  return true;
}

}  // namespace

ShortString DemoFile;
DemoState Demo;
const Real PlaybackSpeed = Real(1.0);

// --- BigArray ---------------------------------------------------------------------------------

void BigArrayNew(BigArrayRec*& a, std::int32_t rows, std::int32_t columns, std::uint16_t size) {
  a = nullptr;
  if (rows < 0 || columns < 0 || size == 0 || size > memory::kMaxBlockSize) return;
  const std::int64_t total = std::int64_t{rows} * columns * size;
  if (total > INT32_MAX) return;
  a = platform::NewRec<BigArrayRec>();
  if (a == nullptr) return;
  util::ListNew(a->blocks);
  if (a->blocks == nullptr) {
    platform::DisposeRec(a);
    return;
  }
  a->rows = rows;
  a->columns = columns;
  a->elem_size = size;
  a->per_block = static_cast<std::uint16_t>(std::max<std::uint32_t>(1, kBigArrayBlockLimit / size));
  const std::int64_t block_bytes = std::int64_t{a->per_block} * size;
  const std::int64_t n = (total + block_bytes - 1) / block_bytes;
  for (std::int64_t i = 1; i <= n; ++i) {
    const std::int64_t bytes = i < n ? block_bytes : total - (n - 1) * block_bytes;
    // One block each, never a chain: the array addresses every block as one piece, and a
    // block of at most 51200 bytes fits wherever the memory manager puts it.
    VMMHandle h = 0;
    memory::NewBlock(h, static_cast<std::uint16_t>(bytes), i < n ? kTagBigArrayBlock : kTagBigArrayLast);
    if (h != 0) {
      util::ListAddCopy(a->blocks, &h, sizeof h);
      if (util::ListCount(a->blocks) == i) continue;
      memory::DisposeBlock(h);
    }
    FreeBlocks(a->blocks);
    platform::DisposeRec(a);
    return;
  }
}

void BigArrayGet(BigArrayRec* a, std::int32_t row, std::int32_t column, void* element) {
  if (a == nullptr) return;
  const std::uint8_t* p = ElementAt(a, std::int64_t{row - std::int64_t{1}} * a->columns + column);
  if (p != nullptr) {
    std::memcpy(element, p, a->elem_size);
  } else {
    std::memset(element, 0, a->elem_size);
  }
}

void BigArrayPut(BigArrayRec* a, std::int32_t row, std::int32_t column, const void* element) {
  if (a == nullptr) return;
  std::uint8_t* p = ElementAt(a, std::int64_t{row - std::int64_t{1}} * a->columns + column);
  if (p != nullptr) std::memcpy(p, element, a->elem_size);
}

void BigArrayFree(BigArrayRec*& a) {
  if (a == nullptr) return;
  if (!platform::PtrInHeap(a, sizeof(BigArrayRec)) || memory::PtrBad(a, BigArraySize(a))) return;
  FreeBlocks(a->blocks);
  void* p = a;
  memory::FreeAndNil(p, sizeof(BigArrayRec));
  a = nullptr;
}

// --- Timing -----------------------------------------------------------------------------------

Real Stopwatch(Real& mark, bool restart) {
  const platform::DosTime t = platform::GetTime();
  const Real now = Real(t.hour) * Real(3600.0) + Real(t.minute) * Real(60.0) + Real(t.second) +
                   Real(t.hundredths) / Real(100.0);
  if (restart) {
    mark = now;
    return Real(0.0);
  }
  return now - mark;
}

void WaitMs(std::uint16_t ms) {
  Stopwatch(g_recording.wait_watch, true);
  // The clock reads in steps, so a wait may need a second, shorter sleep to reach ms on it;
  // the cap ends the wait should the time of day stand still or be set back.
  std::uint64_t slept = 0;
  for (;;) {
    const std::int64_t done = WaitedMs(g_recording.wait_watch);
    if (done >= ms || slept >= std::uint64_t{ms} + 1000) return;
    const auto rest = static_cast<unsigned>(ms - done);
    platform::Delay(rest);
    slept += rest;
  }
}

// --- Recording and playback -------------------------------------------------------------------

void PackDemoEvent(const DemoEvent& e, std::uint8_t out[4]) {
  const auto key = static_cast<std::uint16_t>(e.key);
  out[0] = static_cast<std::uint8_t>(key & 0xFF);
  out[1] = static_cast<std::uint8_t>(key >> 8);
  out[2] = static_cast<std::uint8_t>(e.pause & 0xFF);
  out[3] = static_cast<std::uint8_t>(e.pause >> 8);
}

DemoEvent UnpackDemoEvent(const std::uint8_t in[4]) {
  DemoEvent e;
  e.key = static_cast<KeyCode>(static_cast<std::uint16_t>(in[0] | in[1] << 8));
  e.pause = static_cast<std::uint16_t>(in[2] | in[3] << 8);
  return e;
}

ShortString DemoFileName() {
  return util::AddBackslash(util::GetTempDir()) + "plotix.dem";
}

bool StartDemo(const ShortString& name, std::uint8_t mode) {
  BigArrayFree(Demo.events);
  KeyMode = kKeysNormal;
  InstallHooks();
  if (mode == kDemoRecord) {
    BigArrayNew(Demo.events, 1, kDemoCapacity, kDemoRecordSize);
    if (Demo.events == nullptr) {
      ClearDemo();
      return false;
    }
    Demo.limit = kDemoCapacity;
  } else if (mode == kDemoPlay) {
    if (!LoadDemo(name)) {
      ClearDemo();
      return false;
    }
  } else {
    ClearDemo();
    return false;
  }
  Stopwatch(g_recording.demo_watch, true);
  DemoFile = name.Copy(1, kDemoNameLength);
  KeyMode = mode;
  Demo.counter = 0;
  return true;
}

void RecordKey(KeyCode key) {
  if (KeyMode != kKeysRecording || Demo.counter >= Demo.limit) return;
  ++Demo.counter;
  // A pause across midnight reads negative; it is kept as no pause at all.
  const std::int64_t ms = ElapsedMs(g_recording.demo_watch);
  DemoEvent e{key, static_cast<std::uint16_t>(std::clamp<std::int64_t>(ms, 0, kDemoMaxPause))};
  KeyObserver(key);
  std::uint8_t rec[4];
  PackDemoEvent(e, rec);
  BigArrayPut(Demo.events, 1, Demo.counter, rec);
  Stopwatch(g_recording.demo_watch, true);
}

KeyCode PlaybackKey() {
  if (KeyMode == kKeysPlayback && Demo.counter < Demo.limit) {
    // A key typed during playback is swallowed; Alt-X ends the playback after this key.
    if (platform::KeyPressed() && ReadKeyCode() == kKeyAltX) KeyMode = kKeysNormal;
    ++Demo.counter;
    std::uint8_t rec[4];
    BigArrayGet(Demo.events, 1, Demo.counter, rec);
    const DemoEvent e = UnpackDemoEvent(rec);
    // The time the program spent since the previous key counts towards the pause.
    const std::int64_t elapsed = WaitedMs(g_recording.demo_watch);
    KeyObserver(e.key);
    const std::int64_t wait =
        Round(Real(static_cast<double>(std::max<std::int64_t>(0, e.pause - elapsed))) * PlaybackSpeed);
    WaitMs(static_cast<std::uint16_t>(std::clamp<std::int64_t>(wait, 0, UINT16_MAX)));
    Stopwatch(g_recording.demo_watch, true);
    if (KeyClickOn) KeyClick(KeyClickHz, KeyClickMs);
    return e.key;
  }
  KeyMode = kKeysNormal;
  if (Demo.counter >= Demo.limit) PlaybackEnd();
  return 0;
}

void FinishDemo() {
  if (KeyMode == kKeysRecording) {
    platform::FileVar f;
    ErrorCode code = util::OpenFile(f, kDemoRecordSize, DemoFile, util::OF_CREATE | util::OF_WHOLE);
    if (code == ErrorCode::Ok) {
      const std::uint32_t bytes = std::min<std::uint32_t>(static_cast<std::uint32_t>(Demo.counter) * kDemoRecordSize,
                                                          kDemoMaxFileBytes);
      // The records go out through a small buffer of our own: short of heap the recording is
      // still written.
      std::uint8_t buf[kDemoChunkBytes];
      const std::uint32_t buf_size = std::max<std::uint32_t>(std::min(bytes, kDemoChunkBytes), kDemoRecordSize);
      std::int32_t done = 0;
      while (done < Demo.counter) {
        const std::int32_t n =
            std::min<std::int32_t>(static_cast<std::int32_t>(buf_size / kDemoRecordSize), Demo.counter - done);
        for (std::int32_t i = 0; i < n; ++i)
          BigArrayGet(Demo.events, 1, done + i + 1, buf + i * kDemoRecordSize);
        platform::BlockWrite(f, buf, static_cast<std::uint32_t>(n));
        if (platform::PendingIOResult() != ErrorCode::Ok) break;  // disk full: the old recording stays
        done += n;
      }
      code = platform::IOResult();
      const ErrorCode closed = util::CloseFile(f);
      if (code == ErrorCode::Ok) code = closed;
      if (code == ErrorCode::Ok) code = platform::IOResult();
    }
    if (code != ErrorCode::Ok) {
      text::ConWriteLn("Запись нажатий клавиш не сохранена в "_s + DemoFile + ": " + errors::ErrorText(code) +
                       ".");
      // The keys stay recorded: a later try may still write them.
      platform::IOResult();
      return;
    }
  }
  ClearDemo();
}

void InitRecording() {
  InstallHooks();
  errors::AddExitProc(FinishDemo);
}

void StopRecording() {
  ClearDemo();
  DemoHooks.record = nullptr;
  DemoHooks.playback = nullptr;
  DemoHooks.keys_left = nullptr;
}

}  // namespace input
