// The navigation rules of the choice loop, zone rectangles, the inverted highlight and the
// raised button face.
#include <gtest/gtest.h>

#include "support/Graphics.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "choice/Choose.h"
#include "platform/graph/Graph.h"
#include "platform/video/Video.h"

namespace {

using namespace input;

// One call of NavStep on the range 1 to 5. moved is the return value and says nothing about
// clamping: from 7 the key a returns false although current becomes 5.
struct NavCase {
  // Also becomes the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::int16_t current;
  KeyCode key;
  std::int16_t expected;
  bool moved;
};

// The bar's sets: ordinary 8, 9, 32; extended Home, Left, Right, End. Written from the rules.
const NavCase kNavCases[] = {
    {"right_steps", 2, -77, 3, true},
    {"right_wraps", 5, -77, 1, true},
    {"left_wraps", 1, -75, 5, true},
    {"left_steps", 3, -75, 2, true},
    {"tab_wraps", 5, 9, 1, true},
    {"space_steps", 1, 32, 2, true},
    {"backspace_wraps", 1, 8, 5, true},
    {"home", 4, -71, 1, true},
    {"end", 2, -79, 5, true},
    {"home_on_first", 1, -71, 1, false},
    {"down_not_in_bar_set", 2, -80, 2, false},
    {"up_not_in_bar_set", 2, -72, 2, false},
    {"letter", 2, 'a', 2, false},
    {"enter", 2, 13, 2, false},
    {"no_key", 2, 0, 2, false},
    {"too_large_is_clamped_not_moved", 7, 'a', 5, false},
    {"too_large_then_right_wraps", 7, -77, 1, true},
    {"too_small_then_left_wraps", 0, -75, 5, true},
};

class NavStepTable : public testing::TestWithParam<NavCase> {};

TEST_P(NavStepTable, MovesWithinTheRange) {
  const NavCase& c = GetParam();
  // Positive codes are looked up in keys, negative ones without their sign in ext: -77 is found as
  // 77. A current outside the range is clamped before it moves, so 7 with Right goes to 5 and
  // wraps to 1.
  const KeySet keys = MakeKeySet({8, 9, 32});
  const KeySet ext = MakeKeySet({71, 75, 77, 79});
  std::int16_t current = c.current;
  EXPECT_EQ(NavStep(1, 5, current, keys, ext, c.key), c.moved);
  EXPECT_EQ(current, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Bar, NavStepTable, testing::ValuesIn(kNavCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(NavStep, BoxSetsMoveUpAndDownButNotSideways) {
  const KeySet keys = MakeKeySet({9, 32});
  const KeySet ext = MakeKeySet({71, 72, 79, 80});
  std::int16_t current = 2;
  EXPECT_TRUE(NavStep(1, 2, current, keys, ext, -80));
  EXPECT_EQ(current, 1) << "Down on the last button wraps";
  EXPECT_FALSE(NavStep(1, 2, current, keys, ext, -77));
  EXPECT_FALSE(NavStep(1, 2, current, keys, ext, 8)) << "Backspace is not in a box's set";
  EXPECT_TRUE(NavStep(1, 2, current, keys, ext, -72));
  EXPECT_EQ(current, 2);
}

TEST(NavStep, PgUpAndPgDnActOnlyWhenInTheSet) {
  const KeySet none;
  const KeySet ext = MakeKeySet({73, 81});
  std::int16_t current = 3;
  EXPECT_TRUE(NavStep(1, 4, current, none, ext, -81));
  EXPECT_EQ(current, 4);
  EXPECT_TRUE(NavStep(1, 4, current, none, ext, -73));
  EXPECT_EQ(current, 3);
  EXPECT_FALSE(NavStep(1, 4, current, none, none, -73));
}

// Zones start at x 10, 60 and 110. Both corners belong to a zone, so 10 to 49 is 40 pixels wide
// and 5 to 24 is 20 high. The caller frees the list.
util::LinkList* ThreeZones() {
  util::LinkList* zones = nullptr;
  for (int i = 0; i < 3; ++i) {
    ChoiceZone z{};
    z.x1 = static_cast<std::int16_t>(10 + 50 * i);
    z.y1 = 5;
    z.x2 = static_cast<std::int16_t>(z.x1 + 39);
    z.y2 = 24;
    AddZone(zones, z);
  }
  return zones;
}

TEST(ZoneRect, GivesCornerAndSizeOrZeros) {
  util::LinkList* zones = ThreeZones();
  std::int16_t x, y, w, h;
  // Zones count from 1, so number 2 starts at 60; the width is 99 - 60 + 1 = 40.
  ZoneRect(zones, 2, x, y, w, h);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 20);
  for (std::int32_t n : {0, 4, -1}) {
    ZoneRect(zones, n, x, y, w, h);
    // The OR is 0 only if all four are 0. Before the first round they still hold 60, 5, 40 and 20,
    // so the zeros must really be written.
    EXPECT_EQ(x | y | w | h, 0) << n;
  }
  ZoneRect(nullptr, 1, x, y, w, h);
  EXPECT_EQ(x | y | w | h, 0);
  util::ListFree(zones);
}

// A null list and a created one without zones both have to return before any wait for a key, as
// none is supplied here.
TEST(Choose, NilOrEmptyListReturnsZeroAtOnce) {
  EXPECT_EQ(Choose(nullptr, KeySet(), KeySet(), WindowHandle::None), 0);
  util::LinkList* empty = nullptr;
  util::ListNew(empty);
  EXPECT_EQ(Choose(empty, KeySet(), KeySet(), WindowHandle::None), 0);
  util::ListFree(empty);
}

class FaceTest : public gfxtest::GraphicsTest {
 protected:
  void SetUp() override {
    StartGraphics({});
    platform::SetFillStyle(platform::SolidFill, 3);
    platform::Bar(0, 0, platform::GetMaxX(), platform::GetMaxY());
  }
  static int Pixel(int x, int y) { return platform::GetPixel(x, y); }
};

TEST_F(FaceTest, InvertZoneTwiceGivesTheScreenBack) {
  platform::SetColor(14);
  platform::Line(0, 0, 200, 100);
  // A copy, since the inversion changes the page in place. Comparing the whole page afterwards
  // also catches stray pixels outside the zone.
  const std::vector<std::uint8_t> before = platform::Video().pages[platform::Video().active_page];
  // Inverting a colour c gives 15 - c, so doing it twice returns c. The line falls one row per two
  // columns and thus passes through 30, 15.
  InvertZone(20, 10, 60, 30);
  EXPECT_EQ(Pixel(60, 12), 15 - 3);
  EXPECT_EQ(Pixel(20, 9), 3) << "nothing outside the zone";
  EXPECT_EQ(Pixel(30, 15), 15 - 14) << "the line inverted too";
  InvertZone(20, 10, 60, 30);
  EXPECT_EQ(platform::Video().pages[platform::Video().active_page], before);
}

TEST_F(FaceTest, RaisedEdgesLightAboveAndLeftDarkBelowAndRight) {
  ButtonFace f{};
  f.x = 10;
  f.y = 20;
  f.width = 50;
  f.height = 16;
  f.text_color = 14;
  f.fill_color = 8;
  f.light_color = 15;
  f.dark_color = 0;
  // All pattern bits are on, so the face is solid fill_color and single pixels can be compared
  // with 8.
  for (std::uint8_t& row : f.pattern)
    row = 0xFF;
  f.label = "~O~k";
  DrawButtonFace(f);
  const int x = 10, y = 20, w = 50, h = 16;
  EXPECT_EQ(Pixel(x + 20, y), 15) << "single top line";
  EXPECT_EQ(Pixel(x + 20, y + 1), 8);
  EXPECT_EQ(Pixel(x, y + 8), 15) << "double left line";
  EXPECT_EQ(Pixel(x + 1, y + 8), 15);
  EXPECT_EQ(Pixel(x + 2, y + 8), 8);
  EXPECT_EQ(Pixel(x + 20, y + h - 1), 0) << "single bottom line";
  EXPECT_EQ(Pixel(x + 20, y + h - 2), 8);
  EXPECT_EQ(Pixel(x + w - 1, y + 8), 0) << "double right line";
  EXPECT_EQ(Pixel(x + w - 2, y + 8), 0);
  EXPECT_EQ(Pixel(x + w - 3, y + 8), 8);
  EXPECT_EQ(Pixel(x + w, y + 8), 3) << "nothing beyond the face";
  EXPECT_EQ(Pixel(x, y), 15) << "the top-left corner is light";
  EXPECT_EQ(Pixel(x, y + h - 1), 0) << "the bottom-left corner is dark";
  // The label starts 3 pixels in and is centred vertically: (16 - 8) div 2 + 1 rows down. The
  // hot letter O is drawn in HotColor, the k in the text colour.
  int hot = 0, normal = 0;
  // Rows 25 to 32 and columns 13 to 28 hold two characters of 8 by 8 pixels; the tildes only mark
  // the hot letter and take no room.
  for (int yy = y + 5; yy < y + 13; ++yy)
    for (int xx = x + 3; xx < x + 19; ++xx) {
      hot += Pixel(xx, yy) == gfx::HotColor;
      normal += Pixel(xx, yy) == 14;
    }
  EXPECT_GT(hot, 0);
  EXPECT_GT(normal, 0);
  for (int xx = x + 2; xx < x + w - 2; ++xx)
    EXPECT_NE(Pixel(xx, y + 4), 14) << "no text above row 5, at " << xx;
}

TEST_F(FaceTest, CentredLabelSitsInTheMiddle) {
  ButtonFace f{};
  f.x = 0;
  f.y = 0;
  f.width = 100;
  f.height = 14;
  f.text_color = 14;
  f.fill_color = 1;
  f.light_color = 15;
  f.dark_color = 0;
  f.centred = true;
  f.label = "AB";  // 16 pixels: from (100 - 16) div 2 = 42
  DrawButtonFace(f);
  // Both start out of range so that the first text pixel sets them. The limits 42 and 57 are
  // inequalities because a character may have blank columns at its sides.
  int left = 100, right = -1;
  for (int yy = 0; yy < 14; ++yy)
    for (int xx = 2; xx < 98; ++xx)
      if (Pixel(xx, yy) == 14) {
        left = std::min(left, xx);
        right = std::max(right, xx);
      }
  EXPECT_GE(left, 42);
  EXPECT_LE(right, 42 + 15);
}

}  // namespace
