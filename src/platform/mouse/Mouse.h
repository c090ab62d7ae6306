#pragma once
// The mouse driver of the machine, called as interrupt 33h with a register block.
//
// Functions: 00h reset and status, 01h show cursor, 02h hide cursor, 03h position and
// buttons, 04h set position, 05h and 06h press and release information (BX the button, 0
// left, 1 right, 2 middle: AX the buttons down now, BX the presses or releases of that button
// since the last such call, CX and DX where the last one was), 09h graphics cursor (hot spot,
// screen and cursor masks), 0Fh mickey ratio, 1Dh display page, 21h software reset.
// Positions are pixels of the current mode. The cursor is never drawn into video memory: the
// display composites it when it presents the screen, on the page the driver was told.
//
// The show level follows the classic driver: -1 (hidden) after a reset, function 01h raises
// it up to 0 (shown), function 02h lowers it without a limit.
#include <array>
#include <cstdint>

namespace platform {

struct MouseRegs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  // ES:DX of function 09h: 16 screen-mask words, then 16 cursor-mask words.
  const std::uint16_t* es_dx = nullptr;
};

// Installs the driver unless PLOTIX_MOUSE is 0; without one, interrupt 33h leaves every
// register as it was (so function 00h does not answer FFFFh).
void MouseDriverStart();
// The driver entry.
void Int33(MouseRegs& regs);

// What the display needs to draw the cursor and what the input side feeds in.
struct MouseDriverState {
  bool installed = false;
  bool was_reset = false;    // a program has reset the driver (it uses the mouse)
  int show_level = -1;       // shown at 0
  int x = 0, y = 0;          // pixels of the mode
  std::uint8_t buttons = 0;  // bit 0 left, 1 right, 2 middle
  int hot_x = 0, hot_y = 0;
  int page = 0;
  int mickeys_x = 8, mickeys_y = 16;
  std::array<std::uint16_t, 16> screen_mask{};
  std::array<std::uint16_t, 16> cursor_mask{};
  // Position or buttons changed since the program last read them (function 03h).
  bool changed = false;
  // How many times the program has read the buttons (functions 03h, 05h and 06h).
  std::uint32_t reads = 0;
  // Per button (0 left, 1 right, 2 middle): presses and releases counted for functions 05h and
  // 06h, and the position of the last one.
  struct ButtonCount {
    std::uint16_t count = 0;
    int x = 0, y = 0;
  };
  std::array<ButtonCount, 3> presses{}, releases{};
};
const MouseDriverState& MouseDriver();

inline constexpr std::uint8_t kMouseLeft = 0x01;
inline constexpr std::uint8_t kMouseRight = 0x02;
inline constexpr std::uint8_t kMouseMiddle = 0x04;

// Moves the pointer (clamped to the mode's pixels) / sets a button, as the hardware would.
void MouseMoveTo(int x, int y);
void MouseSetButton(std::uint8_t button, bool down);

// True while a change of position or buttons has not yet been read by a program using the
// mouse; the input script waits for such a read before it hands over the next command.
bool MouseChangePending();

}  // namespace platform
