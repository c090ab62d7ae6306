#pragma once
// Video memory of the emulated adapter, as the rasterizer writes it and the display shows it.
// One byte per pixel holding a colour index, one buffer per page. The display presents the
// visual page through the palette; the mouse cursor is never part of this memory.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct VideoMemory {
  int width = 640;
  int height = 350;
  int colors = 16;   // 2, 4, 16 or 256
  int visual_page = 0;
  int active_page = 0;
  std::vector<std::vector<std::uint8_t>> pages;  // pages[n][y * width + x]
  // 0x00RRGGBB for every colour index the mode has.
  std::array<std::uint32_t, 256> palette{};
  // Text mode: no graphics page is shown (the console is).
  bool text_mode = true;
  // Incremented by every change of mode, page, palette or pixels, so a presenter can tell
  // whether anything moved since it last looked.
  std::uint64_t generation = 0;

  std::uint8_t* Page(int n) { return pages[n].data(); }
  const std::uint8_t* Visual() const { return pages[visual_page].data(); }
};

// The one adapter of the machine.
VideoMemory& Video();

// Installed by the display backend when it starts. Graphics initialisation calls ScreenOpen
// after it has set up the mode in Video(); false means no screen can be had (no display), which
// graphics start-up reports as "not detected". ScreenClose is called when graphics mode ends.
// With no backend installed (unit tests) graphics live in memory only.
extern bool (*ScreenOpen)(VideoMemory& video);
extern void (*ScreenClose)();
// Why the last ScreenOpen failed, in words for the user (UTF-8), with what works instead;
// empty when it did not fail or the backend knows no more. Graphics start-up shows it under
// its error line.
extern std::string ScreenFailure;

// The standard EGA/VGA palette of the 16 colours (black, blue, green, cyan, red, magenta,
// brown, light grey, dark grey, light blue, ...), as 0x00RRGGBB.
inline constexpr std::array<std::uint32_t, 16> kEgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace platform
