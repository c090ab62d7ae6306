/*
 * Finds the extended-memory driver through interrupt 2Fh and wraps its functions as plain calls. A
 * wrapper puts the function number in AH, jumps through XmsEntry and reads the outcome from the
 * returned registers. XmsInit has to run first: until it has found an entry point, queries give 0
 * and the other requests return false. Both copy directions end in XmsMove, and the last error
 * code stays in XmsLastError, where the error module can fetch its text through a hook.
 */
#include "memory/Xms.h"

#include "errors/Errors.h"

#include "platform/heap/Heap.h"

namespace memory {

bool XmsPresent = false;
platform::XmsEntryPoint XmsEntry = nullptr;
std::uint8_t XmsLastError = 0;

namespace {

struct ErrorRow {
  std::uint8_t code;
  const char* text;
};

constexpr ErrorRow kErrorTexts[] = {
    {0x80, "Function not implemented"},
    {0x81, "VDISK device detected"},
    {0x82, "A20 Error occured"},
    {0x8E, "General driver error"},
    {0x8F, "Fatal driver error"},
    {0x90, "HMA does not exist"},
    {0x91, "HMA is already in use"},
    {0x92, "Size is < /HMAMIN= parameter"},
    {0x93, "HMA not allocated"},
    {0x94, "A20 line still enabled"},
    {0xA0, "No more free extended memory"},
    {0xA1, "No more XMS handles"},
    {0xA2, "Invalid handle"},
    {0xA3, "Invalid source handle"},
    {0xA4, "Invalid source offset"},
    {0xA5, "Invalid destination handle"},
    {0xA6, "Invalid destination offset"},
    {0xA7, "Invalid length"},
    {0xA8, "Move resulted in overlap"},
    {0xA9, "Parity error"},
    {0xAA, "Block not locked"},
    {0xAB, "Block locked"},
    {0xAC, "Block lock count overflow"},
    {0xAD, "Lock failure"},
    {0xB0, "Smaller UMB available"},
    {0xB1, "No UMBs available"},
    {0xB2, "Invalid UMB segment number"},
};
// A row added to or removed from the table must change this count too.
static_assert(std::size(kErrorTexts) == 27);

platform::XmsRegs Call(std::uint8_t function) {
  platform::XmsRegs r;
  r.ax = static_cast<std::uint16_t>(function << 8);
  return r;
}

// BL carries the error code. Each call overwrites the previous one, so a failure must be read
// before the next driver call.
void Record(const platform::XmsRegs& r) {
  XmsLastError = static_cast<std::uint8_t>(r.bx & 0xFF);
}

ShortString LastErrorDetail() {
  return XmsLastError != 0 ? XmsErrorText(XmsLastError) : ShortString();
}

}  // namespace

void XmsInit() {
  XmsPresent = false;
  XmsEntry = nullptr;
  XmsLastError = 0;
  // Installed before detection, so the hook is there without a driver too; it returns an empty
  // text while the code is 0.
  errors::XmsErrorDetail = LastErrorDetail;
  platform::XmsRegs r;
  r.ax = 0x4300;
  platform::XmsEntryPoint entry = nullptr;
  platform::Int2F(r, entry);
  // AL = 80h reports an installed driver; only then is the entry point asked for.
  if ((r.ax & 0xFF) != 0x80) return;
  r.ax = 0x4310;
  platform::Int2F(r, entry);
  XmsEntry = entry;
  XmsPresent = entry != nullptr;
}

void XmsQueryFree(std::uint16_t& largest, std::uint16_t& total) {
  largest = total = 0;
  if (!XmsPresent) return;
  platform::XmsRegs r = Call(0x08);
  XmsEntry(r);
  largest = r.ax;
  total = r.dx;
  Record(r);
}

std::uint32_t XmsLargestFree() {
  std::uint16_t largest = 0, total = 0;
  XmsQueryFree(largest, total);
  // Widened to 32 bits first: 65535 KB gives 67107840 bytes.
  return std::uint32_t{largest} * 1024;
}

bool XmsAlloc(std::uint16_t kb, std::uint16_t& handle) {
  handle = 0;
  if (!XmsPresent) return false;
  platform::XmsRegs r = Call(0x09);
  r.dx = kb;
  XmsEntry(r);
  Record(r);
  // On failure handle stays 0, which a move structure would take as conventional memory.
  if ((r.ax & 0xFF) != 1) return false;
  handle = r.dx;
  return true;
}

bool XmsFree(std::uint16_t handle) {
  if (!XmsPresent) return false;
  platform::XmsRegs r = Call(0x0A);
  r.dx = handle;
  XmsEntry(r);
  Record(r);
  return (r.ax & 0xFF) == 1;
}

bool XmsMove(XmsMoveStruct& move) {
  if (!XmsPresent) return false;
  platform::XmsRegs r = Call(0x0B);
  r.si = &move;
  XmsEntry(r);
  Record(r);
  return (r.ax & 0xFF) == 1;
}

bool XmsMoveBlock(std::uint32_t length, std::uint16_t src_handle, std::uint32_t src_offset,
                  std::uint16_t dst_handle, std::uint32_t dst_offset) {
  // The driver moves even lengths only. A length of 5 becomes 6, so source and destination both
  // need room for one byte more.
  if (length % 2 != 0) ++length;
  XmsMoveStruct m{length, src_handle, src_offset, dst_handle, dst_offset};
  return XmsMove(m);
}

std::uint32_t ConvAddr(const void* p) {
  return platform::HeapOffset(p);
}

bool ConvToXms(std::uint32_t size, const void* p, std::uint16_t handle, std::uint32_t offset) {
  // An address outside the heap is refused here with a driver-style code. Without a driver the
  // check is skipped and XmsMove returns false, leaving XmsLastError alone.
  if (XmsPresent && !platform::PtrInHeap(p, size)) {
    XmsLastError = platform::kXmsInvalidSrcOffset;
    return false;
  }
  return XmsMoveBlock(size, 0, ConvAddr(p), handle, offset);
}

bool XmsToConv(std::uint32_t size, void* p, std::uint16_t handle, std::uint32_t offset) {
  if (XmsPresent && !platform::PtrInHeap(p, size)) {
    XmsLastError = platform::kXmsInvalidDstOffset;
    return false;
  }
  return XmsMoveBlock(size, handle, offset, 0, ConvAddr(p));
}

ShortString XmsErrorText(std::uint8_t code) {
  const char* text = "Unknown XMS error";
  for (const ErrorRow& row : kErrorTexts)
    if (row.code == code) text = row.text;
  return ShortString(text);
}

void StopXms() {
  XmsPresent = false;
  XmsEntry = nullptr;
  XmsLastError = 0;
  // Removes the hook only if it is still this module's own; one installed by others stays.
  if (errors::XmsErrorDetail == LastErrorDetail) errors::XmsErrorDetail = nullptr;
}

}  // namespace memory
