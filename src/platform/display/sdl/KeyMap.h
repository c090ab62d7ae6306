#pragma once
// Keys of the host keyboard as the PC keyboard sends them. SDL numbers keys by position (its
// scancodes are the USB HID usage codes); the PC keyboard by its set-1 make codes, the grey
// keys of the 101-key board with an E0h prefix. Free of SDL types, so tests can use it.
#include <cstdint>

namespace platform {

struct PcKey {
  std::uint8_t scan = 0;
  bool extended = false;  // sent with E0h (for Pause: the E1h sequence)
};

// The PC key at the position of SDL scancode `sdl_scancode`; false for keys a PC keyboard
// does not have.
bool PcKeyOfSdl(int sdl_scancode, PcKey& key);

}  // namespace platform
