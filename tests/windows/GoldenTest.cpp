// A framed window with title, close and size buttons, both scroll bars and a status line, in
// the three screen heights, against reviewed pictures.
#include <gtest/gtest.h>

#include "WinTestSupport.h"
#include "gfx/Colors.h"
#include "gfx/SetGraph.h"
#include "platform/graph/Graph.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"

namespace {

using namespace windows;

struct Mode {
  const char* name;
  std::vector<std::string> switches;
  int height;
  std::int16_t button_height;
};

class GoldenWindowTest : public wintest::WindowTest, public testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    wintest::MachineSetup setup;
    setup.switches = GetParam().switches;
    Start(setup);
    gfx::SaveBack = true;
    gfx::ReDrawAll = false;
    gfx::UsePages = false;
    platform::SetFillStyle(platform::SolidFill, 3);
    platform::Bar(0, 0, platform::GetMaxX(), platform::GetMaxY());
  }
};

TEST_P(GoldenWindowTest, FramedWindowWithEverything) {
  ASSERT_EQ(platform::GetMaxY() + 1, GetParam().height);
  const WindowHandle h = CreateWindow(20, 10, 320, 190, "Окно ~п~роекта", "Строка состояния", WF_FULL);
  OpenWindow(h);
  EXPECT_EQ(ButtonHeight, GetParam().button_height);
  EXPECT_EQ(FrameHeight, GetParam().height > 200 ? 3 : 2);
  WindowRec& rec = *FindWindow(h);
  SetHorPos(30, rec);
  SetVertPos(20, rec);
  EXPECT_TRUE(
      wintest::MatchesGolden(std::string("window_") + GetParam().name, wintest::Region(10, 0, 320, 200)));
}

TEST_P(GoldenWindowTest, ButtonEdgesAndGlyphRow) {
  platform::SetViewPort(0, 0, platform::GetMaxX(), platform::GetMaxY(), true);
  DrawButton(10, 10, 0, 7, 15, 8, Glyph::Close);
  const int bh = ButtonHeight;
  EXPECT_EQ(bh, GetParam().button_height);
  // The light edge on top, the dark edge at the bottom, the face between.
  EXPECT_EQ(wintest::Pixel(18, 10), 15);
  EXPECT_EQ(wintest::Pixel(18, 11), bh == 9 ? 7 : 15);
  EXPECT_EQ(wintest::Pixel(18, 10 + bh - 1), 8);
  EXPECT_EQ(wintest::Pixel(18, 10 + bh), 3);
  EXPECT_EQ(wintest::Pixel(10 + 16, 15), 3);
  // The cross begins 2, 4 or 6 rows down: row 1 of the glyph has its pixel at column 3.
  const int offset = bh == 9 ? 2 : bh == 14 ? 4 : 6;
  EXPECT_EQ(wintest::Pixel(10 + 2 + 3, 10 + offset), 0);
  EXPECT_EQ(wintest::Pixel(10 + 2 + 3, 10 + offset - 1), bh == 9 || offset - 1 > 1 ? 7 : 15);
}

INSTANTIATE_TEST_SUITE_P(Screens, GoldenWindowTest,
                         testing::Values(Mode{"640x200", {"/EGA"}, 200, 9}, Mode{"640x350", {}, 350, 14},
                                         Mode{"640x480", {"/VGA", "/HI"}, 480, 18}),
                         [](const testing::TestParamInfo<Mode>& i) { return std::string(i.param.name); });

}  // namespace
