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

}  // namespace platform
