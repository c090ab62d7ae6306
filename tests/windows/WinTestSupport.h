#pragma once
// What the window tests share: the machine fixture with the modules of the windows and below
// started as the program starts them (files and paths, exit chain, mouse, graphics, extended
// memory, memory manager, window manager), a counter of warning tones, screen pictures, and
// golden-image comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/Machine.h"
#include "support/Golden.h"
#include "windows/WinsMan.h"
// The tests of the window modules look inside their records.
#include "windows/private/WindowRec.h"

namespace wintest {

struct MachineSetup {
  std::vector<std::string> switches;  // command-line switches ("/EGA", "/HI", ...)
  const char* adapter = "VGA";
  std::uint32_t heap = 400000;
  int xms_kb = 16384;
};

class WindowTest : public e2e::MachineTest {
 protected:
  void SetUp() override { Start(MachineSetup{}); }
  // Starts everything afresh through the machine fixture (a test may call it again with other
  // settings); the fixture stops it all again.
  void Start(const MachineSetup& setup);

  std::filesystem::path swap_dir_;
};

// Warning tones (500 Hz) sounded since the last reset.
int Tones();
void ResetTones();

// The active page as it is now.
std::vector<std::uint8_t> Screen();
std::uint8_t Pixel(int x, int y);
// Pixels of colour c in the screen rectangle, and pixels differing between two pictures
// inside it (edges included).
int CountColor(int x1, int y1, int x2, int y2, std::uint8_t c);
int CountDiff(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x1, int y1, int x2,
              int y2);
// A busy background: diagonal bands of every colour, so that any misplaced restore shows.
void PaintBackground();
// The rectangle x, y, w, h of the active page (support/Golden.h).
using e2e::Region;
// Compares with tests/golden/windows/<name>.png (PLOTIX_UPDATE_GOLDEN=1 writes it).
testing::AssertionResult MatchesGolden(const std::string& name, const platform::IndexedImage& image);

// Memory-manager blocks of a kind (mkConv, mkXMS, mkDisk).
int BlocksOfKind(std::uint8_t kind);

// A mouse event at a screen point with the left button down.
input::MouseState LeftAt(int x, int y);

// A paint procedure: decorations drawn again, the client area filled in the colour held as
// the slot's object, a diagonal line across it; every call is logged.
void PaintSolid(windows::ScreenState& state, std::int16_t x, std::int16_t y, std::int16_t width,
                std::int16_t height);
extern std::vector<WindowHandle> PaintLog;
// Called at the start of every PaintSolid (tests look at the other windows from there).
extern void (*OnPaint)(WindowHandle painted);
// Creates a window painted by PaintSolid in the colour, and opens it.
WindowHandle OpenPainted(int x1, int y1, int x2, int y2, std::uint8_t colour,
                         std::uint32_t flags = windows::WF_CLOSE, const char* title = "");

}  // namespace wintest
