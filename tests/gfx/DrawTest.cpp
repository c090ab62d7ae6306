// Viewport helpers, pages, clipped fills, inverted boxes and the drawing state record.
#include "gfx/Draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/Graphics.h"
#include "gfx/Colors.h"
#include "gfx/Fonts.h"
#include "platform/console/Console.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "platform/video/Video.h"

namespace {

using namespace gfx;

// Reads one byte per pixel straight from the active page, independently of the viewport.
// Coordinates are absolute and unchecked, so they must lie on the screen.
std::uint8_t Pixel(int x, int y) {
  platform::VideoMemory& v = platform::Video();
  return v.Page(v.active_page)[y * v.width + x];
}

// Returns a copy, so a picture taken before drawing can be compared with the page afterwards.
std::vector<std::uint8_t> ActivePage() {
  platform::VideoMemory& v = platform::Video();
  return v.pages[v.active_page];
}

// Pixels of colour c inside the screen rectangle, and in all.
int CountIn(int x1, int y1, int x2, int y2, std::uint8_t c) {
  // Both corners are included, and each matching pixel adds 1 through the bool result.
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      n += Pixel(x, y) == c;
  return n;
}
int CountAll(std::uint8_t c) {
  return CountIn(0, 0, platform::GetMaxX(), platform::GetMaxY(), c);
}

// Starts each test in the default graphics mode, 640 x 350, with colour 7 for clearing and solid
// 14 for filling. Tests count pixels of these colours.
class DrawTest : public gfxtest::GraphicsTest {
 protected:
  void SetUp() override {
    StartGraphics({});
    ClearColor = 7;
    platform::SetFillStyle(platform::SolidFill, 14);
  }
};

TEST_F(DrawTest, FillBoxPaintsExactlyTheClippedRectangle) {
  // The box is given relative to the viewport, the clip area in screen coordinates. In the fourth
  // case (-20,-5)-(10,10) in a viewport at 100,100 becomes (80,95)-(110,110), and the viewport
  // cuts it to (100,100)-(110,110).
  struct Case {
    Area view, clip;
    std::int16_t x1, y1, x2, y2;
    // Expected bar in screen coordinates; x1 > x2 for none.
    int ex1, ey1, ex2, ey2;
  };
  const Area full{0, 0, 639, 349};
  const Case cases[] = {
      {full, full, 10, 20, 30, 40, 10, 20, 30, 40},
      {full, {50, 60, 100, 90}, 10, 20, 80, 200, 50, 60, 80, 90},
      {{100, 100, 300, 200}, {150, 120, 250, 180}, 0, 0, 500, 500, 150, 120, 250, 180},
      {{100, 100, 300, 200}, full, -20, -5, 10, 10, 100, 100, 110, 110},
      {full, full, 30, 20, 10, 40, 1, 0, 0, 0},                  // x1 > x2
      {full, full, 10, 40, 30, 20, 1, 0, 0, 0},                  // y1 > y2
      {full, {200, 200, 300, 300}, 10, 10, 50, 50, 1, 0, 0, 0},  // outside the clip area
  };
  for (const Case& c : cases) {
    // The cases share one screen, so the last bar is painted over in 0 first, with the viewport
    // opened fully so that nothing clips the clearing.
    platform::SetFillStyle(platform::SolidFill, 0);
    SetView(0, 0, 639, 349, true);
    platform::Bar(0, 0, 639, 349);
    platform::SetFillStyle(platform::SolidFill, 14);
    SetView(c.view.x1, c.view.y1, c.view.x2, c.view.y2, true);
    ClipArea = c.clip;
    FillBox(c.x1, c.y1, c.x2, c.y2);
    // Corners are inclusive, hence the + 1: the second case leaves 50..80 by 60..90, 31 x 31 = 961
    // pixels. Equal counts on the whole screen and inside the rectangle prove that nothing was
    // painted outside it.
    const int expected = c.ex1 > c.ex2 ? 0 : (c.ex2 - c.ex1 + 1) * (c.ey2 - c.ey1 + 1);
    EXPECT_EQ(CountAll(14), expected) << "case at " << c.x1 << "," << c.y1;
    if (expected > 0) {
      EXPECT_EQ(CountIn(c.ex1, c.ey1, c.ex2, c.ey2, 14), expected);
    }
  }
  // The clip area is a global and would otherwise stay at the last case's small rectangle.
  ClipArea = full;
}

TEST_F(DrawTest, ClearViewFillsOnlyTheViewport) {
  platform::SetFillStyle(platform::SolidFill, 0);
  platform::Bar(0, 0, 639, 349);
  SetView(20, 30, 119, 79, true);
  ClearView();
  // The viewport includes its corners: 20..119 is 100 columns and 30..79 is 50 rows.
  EXPECT_EQ(CountAll(7), 100 * 50);
  EXPECT_EQ(CountIn(20, 30, 119, 79, 7), 100 * 50);
}

TEST_F(DrawTest, InvertBoxTwiceRestoresTheScreen) {
  // Some picture to invert: stripes of every colour.
  for (int c = 0; c < 16; ++c) {
    platform::SetFillStyle(platform::SolidFill, c);
    platform::Bar(c * 40, 0, c * 40 + 39, 349);
  }
  const std::vector<std::uint8_t> before = ActivePage();
  // Takes a corner and a size, not two corners: this covers 30..129 by 40..89. Stripes are 40
  // wide, so x = 45 lies in colour 1 and x = 129 in colour 3; inverting turns colour c into 15 -
  // c.
  InvertBox(30, 40, 100, 50);
  EXPECT_EQ(Pixel(30, 40), 15 - 0);
  EXPECT_EQ(Pixel(45, 60), 15 - 1);
  EXPECT_EQ(Pixel(129, 89), 15 - 3);
  EXPECT_EQ(Pixel(130, 89), 3) << "right of the box";
  EXPECT_EQ(Pixel(129, 90), 3) << "below the box";
  EXPECT_EQ(Pixel(29, 40), 0) << "left of the box";
  InvertBox(30, 40, 100, 50);
  EXPECT_EQ(ActivePage(), before);
}

TEST_F(DrawTest, InvertBoxMovesAnOffScreenCornerAndIgnoresEmptyBoxes) {
  const std::vector<std::uint8_t> blank = ActivePage();
  // A zero width or a negative height makes the box empty, and the screen must stay untouched.
  InvertBox(5, 5, 0, 10);
  InvertBox(5, 5, 10, -3);
  EXPECT_EQ(ActivePage(), blank);
  InvertBox(-10, -10, 20, 20);  // the corner moves to 0, 0; the size stays 20 x 20
  EXPECT_EQ(CountAll(15), 20 * 20);
  EXPECT_EQ(CountIn(0, 0, 19, 19, 15), 20 * 20);
}

TEST_F(DrawTest, InvertBoxTooLargeForOneImageDoesNothing) {
  const std::vector<std::uint8_t> blank = ActivePage();
  // Even at four bits a pixel, 640 x 350 needs 112000 bytes, above the 65536 limit. The call must
  // then leave the screen as it was, with no part inverted.
  InvertBox(0, 0, 640, 350);  // more than 64 KB as one image
  EXPECT_EQ(ActivePage(), blank);
}

TEST_F(DrawTest, PagesAreForcedToZeroAbove350Lines) {
  SetWorkPage(1);
  SetShownPage(1);
  EXPECT_EQ(platform::Video().active_page, 1);
  EXPECT_EQ(platform::Video().visual_page, 1);
  EXPECT_EQ(ShownPage(), 1);
  EXPECT_EQ(WorkPage, 1);
  // Back to page 0 before the restart, so the zeros checked below do not depend on what the first
  // mode left selected.
  SetWorkPage(0);
  SetShownPage(0);
  StartGraphics({"/VGA", "/HI"});
  SetWorkPage(1);
  SetShownPage(1);
  EXPECT_EQ(platform::Video().active_page, 0);
  EXPECT_EQ(platform::Video().visual_page, 0);
  EXPECT_EQ(WorkPage, 0);
  EXPECT_EQ(ShownPage(), 0);
}

TEST_F(DrawTest, ViewportHelpers) {
  SetView(10, 20, 110, 220, true);
  // Width and height are differences of the corners, one less than the number of pixels: 110 - 10
  // = 100, though 101 columns are visible.
  EXPECT_EQ(ViewWidth(), 100);
  EXPECT_EQ(ViewHeight(), 200);
  // Each number is added to its own corner, so the viewport can shrink as well as move: 10+5,
  // 20+6, 110-5 and 220-6 give 15, 26, 105, 214. The clipping flag is kept.
  ShiftView(5, 6, -5, -6);
  Rect r;
  GetView(r);
  EXPECT_EQ(r, (Rect{15, 26, 105, 214}));
  platform::ViewPortType v;
  platform::GetViewSettings(v);
  EXPECT_EQ(v.x1, 15);
  EXPECT_EQ(v.y2, 214);
  EXPECT_TRUE(v.clip);
  RestoreView(Rect{1, 2, 3, 4});
  GetView(r);
  EXPECT_EQ(r, (Rect{1, 2, 3, 4}));
  // The platform's viewport set behind our back comes back into ViewRect.
  platform::SetViewPort(50, 60, 70, 80, false);
  EXPECT_EQ(ViewWidth(), 20);
  EXPECT_EQ(ViewRect.x1, 50);
  EXPECT_EQ(ViewRect.y2, 80);
}

TEST_F(DrawTest, FillViewPatternUsesTheRowsOfThePattern) {
  SetView(0, 0, 63, 31, true);
  // One byte per row, with the top bit as the leftmost pixel, so 0x80 sets a single pixel in each
  // 8 x 8 tile. A 64 x 32 viewport holds 8 x 4 tiles, hence 32 pixels.
  const std::uint8_t pattern[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
  FillViewPattern(pattern, 9);
  EXPECT_EQ(Pixel(0, 0), 9);
  EXPECT_EQ(Pixel(8, 8), 9);
  EXPECT_EQ(Pixel(1, 0), 0);
  EXPECT_EQ(Pixel(0, 1), 0);
  EXPECT_EQ(CountIn(0, 0, 63, 31, 9), 8 * 4);
}

TEST_F(DrawTest, GraphStateRoundTrip) {
  GraphState* saved = nullptr;
  SetView(10, 10, 300, 200, false);
  platform::MoveTo(33, 44);
  platform::SetColor(5);
  platform::SetFillStyle(platform::HatchFill, 6);
  platform::SetLineStyle(platform::DashedLn, 0, platform::ThickWidth);
  SelectFont(2, 0, 0);
  SetCharScale(3, 4, 5, 6);
  HotColor = 9;
  AccentColor = 10;
  SetDrawMode(1);
  // Allocates the record and captures the state set above. The settings are then overwritten, so
  // that a field left out of the restore would show.
  NewGraphState(saved);
  ASSERT_NE(saved, nullptr);

  SetView(0, 0, 639, 349, true);
  platform::SetColor(1);
  platform::SetFillStyle(platform::SolidFill, 2);
  platform::SetLineStyle(platform::SolidLn, 0, platform::NormWidth);
  SelectFont(0, 0, 0);
  HotColor = 12;
  AccentColor = 15;
  SetDrawMode(0);
  // Changed after the capture and expected to survive the restore below.
  ViewerFont = 7;

  // Applies the saved state, frees the record and sets the pointer to null.
  DropGraphState(saved);
  EXPECT_EQ(saved, nullptr);
  platform::ViewPortType v;
  platform::GetViewSettings(v);
  EXPECT_EQ(v.x1, 10);
  EXPECT_EQ(v.y2, 200);
  EXPECT_FALSE(v.clip);
  EXPECT_EQ(platform::GetX(), 33);
  EXPECT_EQ(platform::GetY(), 44);
  EXPECT_EQ(platform::GetColor(), 5);
  platform::FillSettingsType f;
  platform::GetFillSettings(f);
  EXPECT_EQ(f.pattern, platform::HatchFill);
  EXPECT_EQ(f.color, 6);
  platform::LineSettingsType l;
  platform::GetLineSettings(l);
  EXPECT_EQ(l.line_style, platform::DashedLn);
  EXPECT_EQ(l.thickness, platform::ThickWidth);
  EXPECT_EQ(CurrentFont, 2);
  EXPECT_EQ(CharScale.MultX, 3);
  EXPECT_EQ(CharScale.DivY, 6);
  EXPECT_EQ(HotColor, 9);
  EXPECT_EQ(AccentColor, 10);
  EXPECT_EQ(DrawMode, 1);
  EXPECT_EQ(ViewerFont, 7) << "font roles are not restored";
  // These globals outlive the test, so they are put back by hand.
  ViewerFont = 0;
  SetDrawMode(0);
  HotColor = 12;
  AccentColor = 15;
}

TEST_F(DrawTest, PushScreenStateWorksOnTheFullScreenAndPopsBack) {
  SetView(100, 100, 200, 150, true);
  PushScreenState();
  // 639 and 349 are again corner differences, here for the full screen.
  EXPECT_EQ(ViewWidth(), 639);
  EXPECT_EQ(ViewHeight(), 349);
  // Puts the saved state back but keeps the slot; PopScreenState also empties it.
  ReapplyScreenState();
  EXPECT_EQ(ViewWidth(), 100);
  PushScreenState();  // the slot is reused
  SetView(0, 0, 10, 10, true);
  PopScreenState();
  EXPECT_EQ(ScreenStateSlot, nullptr);
  EXPECT_EQ(ViewWidth(), 100);
  EXPECT_EQ(ViewHeight(), 50);
  PopScreenState();  // nothing saved: nothing happens
  EXPECT_EQ(ViewWidth(), 100);
}

// The guards put the state back however their scope is left, and give back what they took.
TEST_F(DrawTest, GuardsPutTheStateBackOnEveryWayOut) {
  // Compared at the end, after four guarded scopes, to show that the guards released their memory.
  const std::uint32_t free_before = platform::MemAvail();
  // Leaves either by the early return or at the end of the block; the guard's destructor must
  // restore the state on both ways.
  auto drawn_elsewhere = [](bool early) {
    const GraphStateSaved saved;
    SetView(0, 0, 20, 20, true);
    platform::SetColor(3);
    if (early) return;
    SetView(5, 5, 9, 9, true);
  };
  auto on_whole_screen = [](bool early) {
    const ScreenStatePushed whole_screen;
    EXPECT_EQ(ViewWidth(), 639);
    if (early) return;
    SetView(1, 1, 2, 2, true);
  };
  for (const bool early : {false, true}) {
    SetView(100, 100, 200, 150, true);
    platform::SetColor(5);
    drawn_elsewhere(early);
    EXPECT_EQ(ViewWidth(), 100) << early;
    EXPECT_EQ(platform::GetColor(), 5) << early;
    on_whole_screen(early);
    EXPECT_EQ(ViewWidth(), 100) << early;
    EXPECT_EQ(ViewHeight(), 50) << early;
    EXPECT_EQ(ScreenStateSlot, nullptr) << early;
  }
  EXPECT_EQ(platform::MemAvail(), free_before);
}

TEST_F(DrawTest, GraphStateOnNilDoesNothing) {
  const std::uint32_t free_before = platform::MemAvail();
  CaptureGraphState(nullptr);
  ApplyGraphState(nullptr);
  GraphState* none = nullptr;
  DropGraphState(none);
  EXPECT_EQ(platform::MemAvail(), free_before);
}

TEST_F(DrawTest, TextCursorRoundTrip) {
  platform::Window(5, 3, 40, 20);
  // The position counts from the window's corner. Setting a window homes the cursor, so the window
  // has to be set before the position, here and in a restore.
  platform::GotoXY(7, 4);
  platform::TextAttr() = 0x1E;
  TextCursor saved;
  SaveTextCursor(saved);
  platform::Window(1, 1, 80, 25);
  platform::GotoXY(1, 1);
  platform::TextAttr() = 7;
  RestoreTextCursor(saved);
  // The window corners are packed with the row in the high byte and the column in the low one,
  // counted from 0: row 3, column 5 becomes (2 << 8) | 4.
  EXPECT_EQ(platform::WindMin(), (2 << 8) | 4);
  EXPECT_EQ(platform::WindMax(), (19 << 8) | 39);
  EXPECT_EQ(platform::WhereX(), 7);
  EXPECT_EQ(platform::WhereY(), 4);
  EXPECT_EQ(platform::TextAttr(), 0x1E);
  // Gives the full 80 x 25 text window back, since it is shared with later tests.
  platform::Window(1, 1, 80, 25);
}

}  // namespace
