// A small program on the machine layer alone: it opens a 640x350 16-colour screen, fills
// rectangles straight into video memory, and reports every key and mouse click on standard
// output while drawing a mark for each on the screen. Esc or Alt-X ends it.
//
//   key K flags F        a key (KeyCode K) and the BIOS shift-state byte in hex
//   click X Y B          a button went down (B: 1 left, 2 right, 4 middle); a square is drawn
//   elapsed MS           after the key "t": program time since the key before it
//   ctrl-break           interrupt 1Bh was raised
#include <cstdio>
#include <cstdlib>

#include "platform/clock/Clock.h"
#include "platform/console/Console.h"
#include "platform/display/Display.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/mouse/Mouse.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Vectors.h"
#include "platform/sound/Sound.h"
#include "platform/video/Video.h"

// The two keys that end the demo, as KeyCodes: Esc's character, Alt-X's negated scan code.
constexpr int kEsc = 27;
constexpr int kAltX = -45;

namespace {

using namespace platform;

// The pointing hand: 16 screen-mask words, then 16 cursor-mask words; hot spot 12, 1.
constexpr std::uint16_t kHand[32] = {0xFFF7, 0xFFE3, 0xFFC1, 0xFFC1, 0xFFC1, 0xC901, 0x8001, 0x0000,
                                     0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x8001, 0xC003, 0xE007,
                                     0x0000, 0x0008, 0x001C, 0x001C, 0x001C, 0x001C, 0x36DC, 0x7FFE,
                                     0x7FFE, 0x7FFE, 0x7FFE, 0x7FFE, 0x7FFE, 0x3FFC, 0x1FF8, 0x0000};

void Fill(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  VideoMemory& v = Video();
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x2 >= v.width) x2 = v.width - 1;
  if (y2 >= v.height) y2 = v.height - 1;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      v.Page(v.active_page)[y * v.width + x] = colour;
  ++v.generation;
}

void Print(const char* line) {
  ConsoleWriteLn(ShortString::FromBytes(line));
}

void OnBreak() {
  Print("ctrl-break");
}

std::uint16_t Mouse(std::uint16_t fn, std::uint16_t& bx, std::uint16_t& cx, std::uint16_t& dx,
                    const std::uint16_t* masks = nullptr) {
  MouseRegs r;
  r.ax = fn;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.es_dx = masks;
  Int33(r);
  bx = r.bx;
  cx = r.cx;
  dx = r.dx;
  return r.ax;
}

}  // namespace

int main() {
  StartMachine();
  SetIntVec(0x1B, OnBreak);

  VideoMemory& v = Video();
  v.width = 640;
  v.height = 350;
  v.colors = 16;
  v.pages.assign(2, std::vector<std::uint8_t>(640 * 350, 0));
  for (int i = 0; i < 16; ++i)
    v.palette[i] = kEgaPalette[i];
  v.visual_page = v.active_page = 0;
  v.text_mode = false;
  ++v.generation;
  if (!ScreenOpen || !ScreenOpen(v)) {
    Print("graphics not detected");
    return 1;
  }

  std::uint16_t bx = 0, cx = 0, dx = 0;
  const bool mouse = Mouse(0, bx, cx, dx) == 0xFFFF;
  if (mouse) {
    bx = 12;
    cx = 1;
    Mouse(9, bx, cx, dx, kHand);
    Mouse(1, bx, cx, dx);
  }

  Fill(0, 0, 639, 349, 1);
  Fill(10, 10, 629, 40, 7);  // the strip where keys leave their marks
  std::uint64_t last_key = MsNow();
  int slot = 0;
  std::uint8_t buttons = 0;
  char line[80];
  for (;;) {
    if (KeyPressed()) {
      int k = ReadKey();
      if (k == 0) k = -ReadKey();
      std::snprintf(line, sizeof line, "key %d flags %02X", k, BiosKeyFlags());
      Print(line);
      if (k == kEsc || k == kAltX) break;
      if (k == 't') {
        std::snprintf(line, sizeof line, "elapsed %llu", static_cast<unsigned long long>(MsNow() - last_key));
        Print(line);
      }
      last_key = MsNow();
      const int x = 12 + (slot % 38) * 16;
      Fill(x, 12, x + 13, 38, static_cast<std::uint8_t>((k < 0 ? -k : k) % 15 + 1));
      ++slot;
      continue;
    }
    if (!mouse) continue;
    Mouse(3, bx, cx, dx);
    const auto pressed = static_cast<std::uint8_t>(bx & ~buttons);
    buttons = static_cast<std::uint8_t>(bx);
    for (std::uint8_t b = 1; b <= 4; b <<= 1)
      if (pressed & b) {
        std::snprintf(line, sizeof line, "click %d %d %d", cx, dx, b);
        Print(line);
        Mouse(2, bx, cx, dx);
        Fill(cx - 4, dx - 4, cx + 4, dx + 4, b == 1 ? 14 : b == 2 ? 12 : 10);
        Mouse(1, bx, cx, dx);
        Sound(500);
        Delay(20);
        NoSound();
      }
  }
  ScreenClose();
  Print("bye");
  Halt(0);
}
