#pragma once
// What the chart tests share: graphics started in memory at 640x350 (no screen), the chart
// window's client area as the viewport, pixels of the active page, and golden images of
// tests/golden/app.
#include <gtest/gtest.h>

#include <string>

#include "platform/png/Png.h"
#include "support/Golden.h"
#include "support/Graphics.h"

namespace charttest {

// The chart window on a 640x350 screen spans (15, 30)-(630, 314); inside its frame (4 pixels
// across, 3 down, one more for the border line) and below its title bar (14 pixels, one
// pixel in from the left, two below the bar) its client area is (21, 50)-(625, 310).
inline constexpr int kClientX1 = 21, kClientY1 = 50, kClientX2 = 625, kClientY2 = 310;

// The graphics on the machine fixture (support/Graphics.h).
class ChartScreenTest : public gfxtest::GraphicsTest {
 protected:
  // Graphics mode on a VGA at 640x350; the whole screen cleared to colour 1, the chart's
  // viewport set to the client area and ClearColor 15 as the program sets it up.
  void StartChartScreen();
};
// The viewport (screen coordinates, clip on).
void SetClient(int x1, int y1, int x2, int y2);
// The colour of viewport pixel (x, y) of the active page (viewport as last set by SetClient).
int PixelAt(int x, int y);
// The rectangle x, y, w, h of the active page, screen coordinates (support/Golden.h).
using e2e::Region;
// Compares with tests/golden/app/<name>.png (support/Golden.h).
::testing::AssertionResult MatchesGolden(const std::string& name, const platform::IndexedImage& image);

}  // namespace charttest
