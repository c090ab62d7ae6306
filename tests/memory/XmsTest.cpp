/*
 * Checks the XMS calls on a simulated driver whose size in kilobytes is set by ResetXmsDriver, 0
 * meaning that there is none. XmsInit has to follow the reset before XmsPresent is read, and
 * XmsLastError holds the reason for a failed call.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "memory/Xms.h"
#include "platform/heap/Heap.h"

using namespace memory;

namespace {

TEST(Xms, WithoutADriverNothingWorks) {
  platform::ResetXmsDriver(0);
  XmsInit();
  EXPECT_FALSE(XmsPresent);
  EXPECT_EQ(XmsLargestFree(), 0u);
  // Any non-zero start value would do: it shows that a failed allocation sets the handle to 0.
  std::uint16_t h = 77;
  EXPECT_FALSE(XmsAlloc(1, h));
  EXPECT_EQ(h, 0);
  EXPECT_FALSE(XmsFree(1));
  EXPECT_FALSE(XmsMoveBlock(2, 0, 0, 1, 0));
}

TEST(Xms, OddLengthsMoveOneByteMore) {
  platform::ResetHeap(8192);
  platform::ResetXmsDriver(64);
  XmsInit();
  ASSERT_TRUE(XmsPresent);
  EXPECT_EQ(XmsLargestFree(), 64u * 1024);
  std::uint16_t h = 0;
  ASSERT_TRUE(XmsAlloc(1, h));
  EXPECT_NE(h, 0);
  EXPECT_EQ(XmsLargestFree(), 63u * 1024);
  auto* p = static_cast<std::uint8_t*>(platform::GetMem(8));
  std::memcpy(p, "abcdefgh", 8);
  ASSERT_TRUE(ConvToXms(5, p, h, 0));  // 6 bytes go
  std::memset(p, '.', 8);
  ASSERT_TRUE(XmsToConv(2, p, h, 4));
  EXPECT_EQ(std::memcmp(p, "ef......", 8), 0);  // byte 5 ('f') made the trip
  EXPECT_EQ(XmsLastError, 0);
  // Handle 0 stands for conventional memory, with ConvAddr giving the offset; 9 is not an
  // allocated handle, so the destination is refused.
  EXPECT_FALSE(XmsMoveBlock(4, 0, ConvAddr(p), 9, 0));
  EXPECT_EQ(XmsLastError, 0xA5);
  EXPECT_TRUE(XmsFree(h));
  EXPECT_FALSE(XmsFree(h));
  EXPECT_EQ(XmsLastError, 0xA2);
  std::uint16_t big = 0;
  // One kilobyte more than the driver has in all.
  EXPECT_FALSE(XmsAlloc(65, big));
  EXPECT_EQ(XmsLastError, 0xA0);
  platform::FreeMem(p, 8);
}

TEST(Xms, DriverErrorTexts) {
  struct Case {
    std::uint8_t code;
    const char* text;
  } cases[] = {
      {0x80, "Function not implemented"},
      {0x82, "A20 Error occured"},
      {0x92, "Size is < /HMAMIN= parameter"},
      {0xA0, "No more free extended memory"},
      {0xA2, "Invalid handle"},
      {0xA7, "Invalid length"},
      {0xB2, "Invalid UMB segment number"},
      {0xFF, "Unknown XMS error"},
      {0x00, "Unknown XMS error"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XmsErrorText(c.code), ShortString(c.text)) << int{c.code};
}

}  // namespace
