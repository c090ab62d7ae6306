#pragma once
// An extended-memory driver after the XMS 2.0 driver interface, emulated: PLOTIX_XMS
// kilobytes of extended memory (16384 by default; 0 means no driver is installed), up to
// 64 handles. It is reached as on the real machine: the multiplex interrupt 2Fh answers the
// installation check and gives the driver's entry point, which is called with the function
// number in AH and answers AX = 1 for success or 0 with the error code in BL.
//
// Conventional memory, as the move function sees it (handle 0), is the heap arena: the
// 32-bit "far pointer" of a move structure is an offset into the arena (see HeapOffset).
#include <cstdint>

namespace platform {

struct XmsRegs {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t dx = 0;
  const void* si = nullptr;  // DS:SI, the move structure of function 0Bh
};

using XmsEntryPoint = void (*)(XmsRegs&);

// Interrupt 2Fh with AX = 4300h (AL := 80h when installed) or AX = 4310h (entry := the
// driver's entry point).
void Int2F(XmsRegs& regs, XmsEntryPoint& entry);

// Driver error codes used here.
inline constexpr std::uint8_t kXmsNotImplemented = 0x80;
inline constexpr std::uint8_t kXmsOutOfMemory = 0xA0;
inline constexpr std::uint8_t kXmsOutOfHandles = 0xA1;
inline constexpr std::uint8_t kXmsInvalidHandle = 0xA2;
inline constexpr std::uint8_t kXmsInvalidSrcHandle = 0xA3;
inline constexpr std::uint8_t kXmsInvalidSrcOffset = 0xA4;
inline constexpr std::uint8_t kXmsInvalidDstHandle = 0xA5;
inline constexpr std::uint8_t kXmsInvalidDstOffset = 0xA6;
inline constexpr std::uint8_t kXmsInvalidLength = 0xA7;

// Replaces the emulated memory with kilobytes of it (0: no driver); every handle is gone.
// A negative value reads PLOTIX_XMS again. For start-up and tests.
void ResetXmsDriver(int kilobytes);

}  // namespace platform
