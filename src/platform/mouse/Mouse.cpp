/*
 * Keeps the state of an emulated mouse in one shared record and answers interrupt 33h calls from
 * it. The input side writes to that record through MouseMoveTo and MouseSetButton, while programs
 * read it through Int33 and the display through the const view of MouseDriver. The changed flag
 * ties the sides together: a new position or button state raises it, and function 03h or a reset
 * lowers it. MouseDriverStart must run first, as Int33 does nothing until the driver is installed.
 */
#include "platform/mouse/Mouse.h"

#include <cstdlib>
#include <cstring>

#include "platform/keyboard/Keyboard.h"
#include "platform/video/Video.h"

namespace platform {

namespace {

// The driver's own cursor after a reset: an arrow with its point at the hot spot 0, 0.
constexpr std::array<std::uint16_t, 16> kArrowScreen = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                                        0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x10FF,
                                                        0x30FF, 0xF87F, 0xF87F, 0xFC3F};
constexpr std::array<std::uint16_t, 16> kArrowCursor = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                                        0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                                        0x0600, 0x0300, 0x0300, 0x0000};

MouseDriverState& DriverState() {
  static MouseDriverState state;
  return state;
}

int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// Functions 05h and 06h: the count since the last call is handed out and starts again.
void ButtonInfo(MouseRegs& r, std::array<MouseDriverState::ButtonCount, 3>& counts) {
  MouseDriverState& m = DriverState();
  ++m.reads;
  const std::uint16_t button = r.bx;
  r.ax = m.buttons;
  // AX already holds the buttons here, so a number such as 3 still gets them, with the other
  // registers zero and no count lost.
  if (button >= counts.size()) {
    r.bx = r.cx = r.dx = 0;
    return;
  }
  MouseDriverState::ButtonCount& c = counts[button];
  r.bx = c.count;
  r.cx = static_cast<std::uint16_t>(c.x);
  r.dx = static_cast<std::uint16_t>(c.y);
  // Only the count restarts; a second call with no new event answers BX 0 and the same position.
  c.count = 0;
}

// The buttons stay as they are, so one held down during a reset still reads as down afterwards.
void Reset(MouseRegs& r) {
  MouseDriverState& m = DriverState();
  m.was_reset = true;
  m.show_level = -1;
  m.x = Video().width / 2;
  m.y = Video().height / 2;
  m.hot_x = m.hot_y = 0;
  m.page = 0;
  m.mickeys_x = 8;
  m.mickeys_y = 16;
  m.screen_mask = kArrowScreen;
  m.cursor_mask = kArrowCursor;
  m.changed = false;
  m.presses = {};
  m.releases = {};
  r.ax = 0xFFFF;
  r.bx = 3;  // three buttons
}

}  // namespace

void MouseDriverStart() {
  MouseDriverState& m = DriverState();
  const char* env = std::getenv("PLOTIX_MOUSE");
  m = MouseDriverState{};
  // Set after the whole record is replaced, which would wipe it. An unset variable or any text but
  // exactly 0 installs the driver.
  m.installed = !(env && std::strcmp(env, "0") == 0);
  m.screen_mask = kArrowScreen;
  m.cursor_mask = kArrowCursor;
}

const MouseDriverState& MouseDriver() {
  return DriverState();
}

void Int33(MouseRegs& r) {
  MouseDriverState& m = DriverState();
  if (!m.installed) return;
  switch (r.ax) {
    case 0x00:
    case 0x21:
      Reset(r);
      break;
    case 0x01:
      if (m.show_level < 0) ++m.show_level;
      break;
    case 0x02:
      // Hides add up: two from level 0 give -2, and two calls of 01h are then needed to show the
      // cursor.
      --m.show_level;
      break;
    case 0x03:
      // Nothing new since the last read: the program is waiting for input.
      if (!m.changed && InputIdle) InputIdle();
      // Read after InputIdle, so input delivered during that call is already in this answer.
      r.bx = m.buttons;
      r.cx = static_cast<std::uint16_t>(m.x);
      r.dx = static_cast<std::uint16_t>(m.y);
      m.changed = false;
      ++m.reads;
      break;
    case 0x04:
      // Taken as signed, so FFFFh is -1 and lands on 0, not on the right edge. The changed flag
      // stays as it was.
      m.x = Clamp(static_cast<std::int16_t>(r.cx), 0, Video().width - 1);
      m.y = Clamp(static_cast<std::int16_t>(r.dx), 0, Video().height - 1);
      break;
    case 0x05:
      ButtonInfo(r, m.presses);
      break;
    case 0x06:
      ButtonInfo(r, m.releases);
      break;
    case 0x09:
      m.hot_x = static_cast<std::int16_t>(r.bx);
      m.hot_y = static_cast<std::int16_t>(r.cx);
      if (r.es_dx) {
        std::memcpy(m.screen_mask.data(), r.es_dx, 32);
        std::memcpy(m.cursor_mask.data(), r.es_dx + 16, 32);
      }
      break;
    case 0x0F:
      m.mickeys_x = r.cx;
      m.mickeys_y = r.dx;
      break;
    case 0x1D:
      m.page = r.bx;
      break;
    default:
      break;  // functions this machine's programs do not use
  }
}

void MouseMoveTo(int x, int y) {
  MouseDriverState& m = DriverState();
  x = Clamp(x, 0, Video().width - 1);
  y = Clamp(y, 0, Video().height - 1);
  // Compared after clamping, so pushing on against an edge is no change.
  if (x == m.x && y == m.y) return;
  m.x = x;
  m.y = y;
  m.changed = true;
}

void MouseSetButton(std::uint8_t button, bool down) {
  MouseDriverState& m = DriverState();
  const std::uint8_t b = down ? (m.buttons | button) : (m.buttons & ~button);
  if (b == m.buttons) return;
  m.buttons = b;
  m.changed = true;
  // A mask of several bits, such as 3, changes the buttons but is not counted.
  const int index = button == kMouseLeft ? 0 : button == kMouseRight ? 1 : button == kMouseMiddle ? 2 : -1;
  if (index < 0) return;
  MouseDriverState::ButtonCount& c = (down ? m.presses : m.releases)[static_cast<std::size_t>(index)];
  // Stops at FFFFh instead of wrapping to 0; the position is still updated.
  if (c.count < 0xFFFF) ++c.count;
  c.x = m.x;
  c.y = m.y;
}

bool MouseChangePending() {
  return DriverState().installed && DriverState().was_reset && DriverState().changed;
}

}  // namespace platform
