/*
 * Brings up the graphics for the chart tests and reads pixels back in viewport coordinates.
 * SetClient sets the viewport and records its origin, which PixelAt adds to find the screen pixel.
 */
#include "ChartSupport.h"

#include <cstdlib>
#include <filesystem>

#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "platform/video/Video.h"
#include "util/FilesPaths.h"
#include "support/Golden.h"

namespace charttest {

namespace {
int view_x1 = 0, view_y1 = 0;
}

void ChartScreenTest::StartChartScreen() {
  StartGraphics({}, "VGA");
  ASSERT_EQ(platform::GetMaxX(), 639);
  ASSERT_EQ(platform::GetMaxY(), 349);
  gfx::SetView(0, 0, 639, 349, true);
  platform::SetFillStyle(platform::SolidFill, 1);
  platform::Bar(0, 0, 639, 349);
  gfx::ClearColor = 15;
  gfx::SelectFont(0, 0, 0);
  // Comes last: the fill above needs the full-screen view, and the tests then draw and read in the
  // client area.
  SetClient(kClientX1, kClientY1, kClientX2, kClientY2);
}

void SetClient(int x1, int y1, int x2, int y2) {
  gfx::SetView(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), static_cast<std::int16_t>(x2),
               static_cast<std::int16_t>(y2), true);
  view_x1 = x1;
  view_y1 = y1;
}

int PixelAt(int x, int y) {
  platform::VideoMemory& v = platform::Video();
  const int sx = view_x1 + x, sy = view_y1 + y;
  // -1 equals no colour, so a point off the screen fails a colour match instead of reading outside
  // the page.
  if (sx < 0 || sy < 0 || sx >= v.width || sy >= v.height) return -1;
  return v.Page(v.active_page)[sy * v.width + sx];
}


::testing::AssertionResult MatchesGolden(const std::string& name, const platform::IndexedImage& image) {
  return e2e::MatchesGolden("app", name, image);
}

}  // namespace charttest
