// Pictures checked against reviewed reference images: the desktop tile, a corner of the tiled
// screen, and marked and coded texts in the bitmap and stroked fonts.
#include <gtest/gtest.h>

#include <string_view>

#include "support/Graphics.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "platform/graph/Graph.h"

namespace {

using namespace gfx;

class GoldenTest : public gfxtest::GraphicsTest {
 protected:
  void SetUp() override {
    StartGraphics({});
    ClearColor = 7;
    HotColor = 12;
    ProportionalFonts = true;
    SelectFont(0, 0, 0);
    platform::SetFillStyle(platform::SolidFill, 3);
    platform::Bar(0, 0, platform::GetMaxX(), platform::GetMaxY());
  }
};

TEST_F(GoldenTest, DesktopTile) {
  PaintDesktopPattern(1);
  EXPECT_TRUE(gfxtest::MatchesGolden("desktop_tile", gfxtest::Region(0, 0, 32, 28)));
}

TEST_F(GoldenTest, DesktopRepeatsTheTileToTheScreenCorner) {
  PaintDesktopPattern(1);
  const platform::IndexedImage tile = gfxtest::Region(0, 0, 32, 28);
  // Every whole tile on the screen equals the first one.
  for (int y = 0; y + 28 <= 350; y += 28)
    for (int x = 0; x + 32 <= 640; x += 32)
      ASSERT_EQ(gfxtest::Region(x, y, 32, 28).pixels, tile.pixels) << x << "," << y;
  EXPECT_TRUE(gfxtest::MatchesGolden("desktop_corner", gfxtest::Region(640 - 96, 350 - 70, 96, 70)));
}

void DrawSamples() {
  platform::SetColor(15);
  WriteText(4, 4, "~F~ile");
  // Colour codes: yellow, then black; the hot letters stay in HotColor.
  WriteText(4, 30,
            ShortString("~Р~абота: ") + ShortString::FromBytes("\x01\x01\x0E") + "жёлтый " +
                ShortString::FromBytes(std::string_view("\x01\x01\x00", 3)) + "и ~ч~ёрный");
  WriteText(4, 56,
            ShortString::FromBytes("ab\x01\x02\x02"
                                   "small\x01\x02\x01"
                                   "Trip"));
}

TEST_F(GoldenTest, MarkedTextBitmapFont) {
  DrawSamples();
  EXPECT_TRUE(gfxtest::MatchesGolden("text_bitmap", gfxtest::Region(0, 0, 520, 90)));
}

TEST_F(GoldenTest, MarkedTextTriplexFont) {
  SelectFont(1, 0, 0);
  DrawSamples();
  EXPECT_TRUE(gfxtest::MatchesGolden("text_triplex", gfxtest::Region(0, 0, 520, 90)));
}

TEST_F(GoldenTest, MarkedTextSmallFontScaled) {
  SetFontScale(2, 200, 100, 200, 100, 0);
  SelectFont(2, 0, 0);
  DrawSamples();
  SetFontScale(2, 100, 100, 100, 100, 0);
  EXPECT_TRUE(gfxtest::MatchesGolden("text_small", gfxtest::Region(0, 0, 520, 90)));
}

}  // namespace
