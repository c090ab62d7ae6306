/*
 * Drives the XMS driver through registers, as a DOS program would. Int2F reports whether it is
 * present and hands out the entry point, which then takes a function number in ax and answers in
 * ax, with an error code in the low byte of bx. Each test first calls ResetXmsDriver, so no
 * handles carry over.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/heap/Heap.h"
#include "platform/xms/XmsDriver.h"

using namespace platform;

namespace {

XmsEntryPoint Entry() {
  XmsRegs r;
  XmsEntryPoint e = nullptr;
  r.ax = 0x4310;
  Int2F(r, e);
  return e;
}

TEST(XmsDriver, InstallationCheckFollowsTheSize) {
  ResetXmsDriver(0);
  XmsRegs r;
  r.ax = 0x4300;
  XmsEntryPoint e = nullptr;
  Int2F(r, e);
  EXPECT_NE(r.ax & 0xFF, 0x80);
  EXPECT_EQ(Entry(), nullptr);
  ResetXmsDriver(64);
  r.ax = 0x4300;
  Int2F(r, e);
  EXPECT_EQ(r.ax & 0xFF, 0x80);
  EXPECT_NE(Entry(), nullptr);
}

TEST(XmsDriver, AllocateFreeAndErrorCodes) {
  ResetXmsDriver(64);
  XmsEntryPoint call = Entry();
  XmsRegs r;
  r.ax = 0x0800;
  call(r);
  EXPECT_EQ(r.ax, 64);
  EXPECT_EQ(r.dx, 64);
  // Taking 40 of the 64 leaves 24, so the second request for 40 must fail.
  r.ax = 0x0900;
  r.dx = 40;
  call(r);
  ASSERT_EQ(r.ax, 1);
  std::uint16_t h = r.dx;
  r.ax = 0x0900;
  r.dx = 40;
  call(r);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bx & 0xFF, kXmsOutOfMemory);
  r.ax = 0x0A00;
  r.dx = h;
  call(r);
  EXPECT_EQ(r.ax, 1);
  r.ax = 0x0A00;
  r.dx = h;
  call(r);
  EXPECT_EQ(r.bx & 0xFF, kXmsInvalidHandle);
  r.ax = 0x0700;  // not offered
  call(r);
  EXPECT_EQ(r.bx & 0xFF, kXmsNotImplemented);
}

struct Move {
  std::uint32_t length;
  std::uint16_t sh;
  std::uint32_t so;
  std::uint16_t dh;
  std::uint32_t doff;
};

// Copies field by field because the compiler pads Move for alignment, while the driver reads 16
// bytes without gaps.
void Pack(const Move& m, std::uint8_t out[16]) {
  std::memcpy(out, &m.length, 4);
  std::memcpy(out + 4, &m.sh, 2);
  std::memcpy(out + 6, &m.so, 4);
  std::memcpy(out + 10, &m.dh, 2);
  std::memcpy(out + 12, &m.doff, 4);
}

TEST(XmsDriver, MovesCheckHandlesOffsetsAndLength) {
  ResetHeap(8192);
  ResetXmsDriver(4);
  XmsEntryPoint call = Entry();
  XmsRegs r;
  r.ax = 0x0900;
  r.dx = 1;
  call(r);
  std::uint16_t h = r.dx;
  auto* buf = static_cast<std::uint8_t*>(GetMem(16));
  std::memcpy(buf, "0123456789abcdef", 16);
  std::uint32_t conv = HeapOffset(buf);
  // Handle 0 means conventional memory, addressed by HeapOffset. The block holds 1024 bytes, so
  // 1000 + 16 = 1016 fits but 1020 + 16 = 1036 does not.
  struct Case {
    Move m;
    std::uint8_t error;  // 0: success
  } cases[] = {
      {{16, 0, conv, h, 1000}, 0},
      {{15, 0, conv, h, 0}, kXmsInvalidLength},
      {{16, 0, conv, 9, 0}, kXmsInvalidDstHandle},
      {{16, 7, 0, h, 0}, kXmsInvalidSrcHandle},
      {{16, 0, conv, h, 1020}, kXmsInvalidDstOffset},
      {{16, h, 1020, 0, conv}, kXmsInvalidSrcOffset},
  };
  for (const Case& c : cases) {
    std::uint8_t ms[16];
    Pack(c.m, ms);
    r.ax = 0x0B00;
    r.bx = 0;
    r.si = ms;
    call(r);
    EXPECT_EQ(r.ax, c.error == 0 ? 1 : 0);
    EXPECT_EQ(r.bx & 0xFF, c.error);
  }
  // Cleared so that a match proves the bytes came back from offset 1000, where the first case put
  // them.
  std::memset(buf, 0, 16);
  std::uint8_t back[16];
  Pack({16, h, 1000, 0, conv}, back);
  r.ax = 0x0B00;
  r.si = back;
  call(r);
  EXPECT_EQ(std::memcmp(buf, "0123456789abcdef", 16), 0);
  FreeMem(buf, 16);
}

}  // namespace
