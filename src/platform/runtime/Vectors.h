#pragma once
// The interrupt vectors the system hooks, as a table of handlers:
//   00h divide error (fed by SIGFPE), 04h overflow, 09h keyboard (fed by the keyboard
//   backend for every key event, with the scan byte in Port60), 1Bh Ctrl-Break (raised by
//   the BIOS keyboard handler for Ctrl-Break, and by SIGINT).
// A hook saves the old handler with GetIntVec, installs its own with SetIntVec, and calls the
// old one for whatever it does not handle itself.
#include <cstdint>

namespace platform {

using InterruptHandler = void (*)();

InterruptHandler GetIntVec(std::uint8_t vector);
void SetIntVec(std::uint8_t vector, InterruptHandler handler);

// Calls the handler of the vector; nothing when none is installed.
void RaiseInterrupt(std::uint8_t vector);

// The keyboard controller's data port as the keyboard interrupt sees it: the scan byte of
// the key event being handled (E1h starts the Pause key's sequence).
extern volatile std::uint8_t Port60;

// Vector numbers.
inline constexpr std::uint8_t kVecDivide = 0x00;
inline constexpr std::uint8_t kVecOverflow = 0x04;
inline constexpr std::uint8_t kVecKeyboard = 0x09;
inline constexpr std::uint8_t kVecCtrlBreak = 0x1B;

// Connects the signals of the process to the vectors and puts the machine's own handlers
// into the table: 00h ends the program with run-time error 200 at the faulting instruction,
// 1Bh ends it with exit code 255 (interrupted), 04h returns at once. SIGFPE raises 00h at
// once (the faulting instruction cannot be resumed). SIGINT is a Ctrl-Break: it is counted
// by the signal handler and raised on 1Bh at the next PollInterrupts, outside the signal
// handler, so that the hooks may end the program through the normal exit path.
void InstallSignalVectors();

// Raises vector 1Bh once for every Ctrl-Break (SIGINT) that arrived since the last call, then
// calls EndRequested when an end was asked for meanwhile. Every wait for input calls it.
void PollInterrupts();

// SIGTERM and SIGHUP (installed by InstallSignalVectors), and RequestEnd (the window's
// session ending), ask the program to end: at the next PollInterrupts EndRequested runs,
// outside the signal handler, so that the program ends through its normal exit path (the
// settings saved, the swap files removed, the report shown). The machine's own handler ends
// with Halt(0); the application puts in its leaving without the question. Three ends asked
// for while the program does not come to a wait mean it cannot: a further SIGTERM or SIGHUP
// then ends the process the ordinary Unix way, as does one that comes while the end runs.
extern void (*EndRequested)();
void RequestEnd();

// Address of the instruction that raised the divide error being handled on vector 00h.
std::uintptr_t FaultAddr();

}  // namespace platform
