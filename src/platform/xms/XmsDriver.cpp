/*
 * Emulates extended memory with a separate zero-filled host allocation for each handle and a
 * running count of the kilobytes handed out. A caller obtains Entry from Int2F and then passes it
 * a register block: the high byte of AX picks the operation, and results come back in the same
 * registers. Both functions first make sure the shared driver state is set up. A move resolves its
 * two ends to host pointers through Span, which checks bounds before a byte is copied.
 */
#include "platform/xms/XmsDriver.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/heap/Heap.h"

namespace platform {

namespace {

constexpr int kDefaultKilobytes = 16384;
constexpr int kMaxKilobytes = 1 << 20;  // 1 GB
constexpr std::size_t kHandles = 64;

// A handle's memory, zero as a fresh block is; taken from the system's zero pages, so that
// only the kilobytes really moved in are ever touched.
struct Free {
  // The blocks come from calloc, so they must go back through free, not delete.
  void operator()(std::uint8_t* p) const { std::free(p); }
};
struct Block {
  bool used = false;
  std::unique_ptr<std::uint8_t, Free> data;
  std::size_t size = 0;
};

struct Driver {
  bool ready = false;
  std::uint32_t total_kb = 0;
  std::uint32_t used_kb = 0;
  std::array<Block, kHandles + 1> blocks;  // handle 0 is conventional memory
};
Driver drv;

// The whole text must be a non-negative decimal number: "64k" gives the default, while 2000000 is
// cut to 1048576.
int ConfiguredKilobytes() {
  const char* env = std::getenv("PLOTIX_XMS");
  if (env == nullptr || *env == '\0') return kDefaultKilobytes;
  char* end = nullptr;
  long v = std::strtol(env, &end, 10);
  if (end == env || *end != '\0' || v < 0) return kDefaultKilobytes;
  return v > kMaxKilobytes ? kMaxKilobytes : static_cast<int>(v);
}

void Ready() {
  // Runs on first use only; an explicit ResetXmsDriver call beforehand sets ready, so its size is
  // kept.
  if (!drv.ready) ResetXmsDriver(-1);
}

void Succeed(XmsRegs& r) {
  r.ax = 1;
  r.bx &= 0xFF00;
}
void Fail(XmsRegs& r, std::uint8_t code) {
  r.ax = 0;
  r.bx = static_cast<std::uint16_t>((r.bx & 0xFF00) | code);
}

std::uint32_t Read32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
std::uint16_t Read16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The bytes [offset, offset + length) of a handle's memory; nil when they are not there.
std::uint8_t* Span(std::uint16_t handle, std::uint32_t offset, std::uint32_t length, bool& bad_handle) {
  bad_handle = false;
  if (handle == 0) {
    std::uint32_t size = HeapSize();
    // Compared by subtraction because offset + length could wrap in 32 bits. With size 100 and
    // offset 90, a length of 20 exceeds the remaining 10 and is refused.
    if (offset > size || length > size - offset) return nullptr;
    return static_cast<std::uint8_t*>(HeapAddr(offset));
  }
  if (handle > kHandles || !drv.blocks[handle].used) {
    bad_handle = true;
    return nullptr;
  }
  const Block& d = drv.blocks[handle];
  if (offset > d.size || length > d.size - offset) return nullptr;
  return d.data.get() + offset;
}

void Move(XmsRegs& r) {
  if (r.si == nullptr) return Fail(r, kXmsInvalidLength);
  auto m = static_cast<const std::uint8_t*>(r.si);
  // The structure is packed, so the 32-bit offsets lie at bytes 6 and 12 and are assembled
  // bytewise, whatever their alignment.
  std::uint32_t length = Read32(m);
  std::uint16_t src_handle = Read16(m + 4);
  std::uint32_t src_offset = Read32(m + 6);
  std::uint16_t dst_handle = Read16(m + 10);
  std::uint32_t dst_offset = Read32(m + 12);
  if (length % 2 != 0) return Fail(r, kXmsInvalidLength);
  bool bad = false;
  std::uint8_t* src = Span(src_handle, src_offset, length, bad);
  if (bad) return Fail(r, kXmsInvalidSrcHandle);
  if (src == nullptr) return Fail(r, kXmsInvalidSrcOffset);
  std::uint8_t* dst = Span(dst_handle, dst_offset, length, bad);
  if (bad) return Fail(r, kXmsInvalidDstHandle);
  if (dst == nullptr) return Fail(r, kXmsInvalidDstOffset);
  // Both ends may lie in the same block and overlap, which memmove allows.
  if (length > 0) std::memmove(dst, src, length);
  Succeed(r);
}

void Entry(XmsRegs& r) {
  Ready();
  switch (r.ax >> 8) {
    case 0x00:  // version: XMS 3.00, driver 1.00, no HMA
      r.ax = 0x0300;
      r.bx = 0x0100;
      r.dx = 0;
      return;
    case 0x08: {  // query free: largest block and total, in kilobytes
      std::uint32_t free_kb = drv.total_kb - drv.used_kb;
      // DX and AX hold 16 bits, so 100000 free kilobytes are reported as 65535.
      std::uint16_t kb = free_kb > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(free_kb);
      r.ax = kb;
      r.dx = kb;
      r.bx = static_cast<std::uint16_t>((r.bx & 0xFF00) | (free_kb == 0 ? kXmsOutOfMemory : 0));
      return;
    }
    case 0x09: {  // allocate DX kilobytes
      std::uint32_t kb = r.dx;
      // used_kb never exceeds total_kb, so the unsigned difference cannot wrap.
      if (kb > drv.total_kb - drv.used_kb) {
        r.dx = 0;
        return Fail(r, kXmsOutOfMemory);
      }
      for (std::uint16_t h = 1; h <= kHandles; ++h) {
        if (drv.blocks[h].used) continue;
        const std::size_t size = std::size_t{kb} * 1024;
        // A zero-kilobyte request still takes a handle; one byte is allocated because calloc may
        // return null for size 0, which would look like a failure.
        auto* memory = static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
        if (memory == nullptr) {
          r.dx = 0;
          return Fail(r, kXmsOutOfMemory);
        }
        drv.blocks[h].used = true;
        drv.blocks[h].data.reset(memory);
        drv.blocks[h].size = size;
        drv.used_kb += kb;
        r.dx = h;
        return Succeed(r);
      }
      r.dx = 0;
      return Fail(r, kXmsOutOfHandles);
    }
    case 0x0A: {  // free handle DX
      std::uint16_t h = r.dx;
      if (h == 0 || h > kHandles || !drv.blocks[h].used) return Fail(r, kXmsInvalidHandle);
      // Sizes are whole kilobytes, so this returns exactly what allocation added; it must precede
      // the reset, which clears size.
      drv.used_kb -= static_cast<std::uint32_t>(drv.blocks[h].size / 1024);
      drv.blocks[h] = Block{};
      return Succeed(r);
    }
    case 0x0B:
      return Move(r);
    default:
      return Fail(r, kXmsNotImplemented);
  }
}

}  // namespace

void ResetXmsDriver(int kilobytes) {
  if (kilobytes < 0) kilobytes = ConfiguredKilobytes();
  for (auto& b : drv.blocks)
    b = Block{};
  drv.total_kb = static_cast<std::uint32_t>(kilobytes);
  drv.used_kb = 0;
  drv.ready = true;
}

void Int2F(XmsRegs& regs, XmsEntryPoint& entry) {
  Ready();
  if (regs.ax == 0x4300) {
    if (drv.total_kb > 0) regs.ax = static_cast<std::uint16_t>((regs.ax & 0xFF00) | 0x80);
    return;
  }
  // Without extended memory, entry keeps the value the caller gave it.
  if (regs.ax == 0x4310 && drv.total_kb > 0) entry = Entry;
}

}  // namespace platform
