#pragma once
// Extended memory through the XMS driver: detection, free memory, allocation in kilobytes,
// release and moves between conventional and extended memory. Every driver call records the
// driver's error code in XmsLastError; XmsErrorText names it.
#include <cstdint>

#include "platform/types/ShortString.h"
#include "platform/xms/XmsDriver.h"

namespace memory {

extern bool XmsPresent;
extern platform::XmsEntryPoint XmsEntry;
extern std::uint8_t XmsLastError;

// The move structure of driver function 0Bh, 16 bytes, little-endian. Handle 0 means
// conventional memory; its offset is then the conventional address of the data.
#pragma pack(push, 1)
struct XmsMoveStruct {
  std::uint32_t length;
  std::uint16_t src_handle;
  std::uint32_t src_offset;
  std::uint16_t dst_handle;
  std::uint32_t dst_offset;
};
#pragma pack(pop)
static_assert(sizeof(XmsMoveStruct) == 16);

// Start-up: asks the multiplex interrupt for a driver and its entry point.
void XmsInit();
// Back to the state before XmsInit: no driver, no error, no error text for the error module.
void StopXms();
// Largest free block and total free memory, in kilobytes (0 without a driver).
void XmsQueryFree(std::uint16_t& largest, std::uint16_t& total);
// The largest free block in bytes.
std::uint32_t XmsLargestFree();
bool XmsAlloc(std::uint16_t kb, std::uint16_t& handle);
bool XmsFree(std::uint16_t handle);
bool XmsMove(XmsMoveStruct& move);
// Fills a move structure and moves; an odd length is rounded up by one.
bool XmsMoveBlock(std::uint32_t length, std::uint16_t src_handle, std::uint32_t src_offset,
                  std::uint16_t dst_handle, std::uint32_t dst_offset);
// Copies between the conventional memory at p (a heap block) and an extended block.
bool ConvToXms(std::uint32_t size, const void* p, std::uint16_t handle, std::uint32_t offset);
bool XmsToConv(std::uint32_t size, void* p, std::uint16_t handle, std::uint32_t offset);
// The conventional address of p as a move structure holds it.
std::uint32_t ConvAddr(const void* p);

// The driver's text for an error code; "Unknown XMS error" for a code it does not know.
ShortString XmsErrorText(std::uint8_t code);

}  // namespace memory
