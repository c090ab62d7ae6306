// Pictures of the primitives and fonts, compared with reviewed reference images.
#include <gtest/gtest.h>

#include <string>

#include "GoldenImage.h"
#include "GraphFixture.h"

using namespace platform;
using e2e::Region;
using graph_test::CompareGolden;

namespace {

// Draws primitives and fonts on a fresh 640 x 350 screen and compares a region of it with a stored
// picture. The fixture enters and leaves graphics around each test; the test sets styles, draws,
// and passes the region to CompareGolden, whose text is empty on a match and is printed on a
// failure. Line style, fill, colour and viewport stay set from one call to the next, so the order
// of the setters is part of the picture. The fonts run as a parameterised suite through
// DrawFontSample.
class GoldenTest : public graph_test::GraphTest {};

TEST_F(GoldenTest, LineStyles) {
  const std::uint16_t user = 0xE4E4;
  for (int thick = 0; thick < 2; ++thick) {
    for (int style = SolidLn; style <= UserBitLn; ++style) {
      SetLineStyle(style, user, thick ? ThickWidth : NormWidth);
      SetColor(style + 9);
      // Thick lines form a second column and styles go down in steps of 20: thick 1 with style 2
      // starts at 164, 44.
      const int x = thick * 160 + 4, y = style * 20 + 4;
      Line(x, y, x + 60, y);                      // horizontal
      Line(x + 70, y, x + 140, y + 15);           // shallow
      Line(x + 150 - 4, y, x + 150 - 4, y + 16);  // vertical
    }
  }
  // Without this the fan would be drawn in the last style of the loop, the thick user pattern.
  SetLineStyle(SolidLn, 0, NormWidth);
  SetColor(15);
  // A fan of lines from one corner: every slope octant, ends inclusive.
  for (int i = 0; i <= 8; ++i)
    Line(100, 150, 20 + i * 20, 110);
  for (int i = 0; i <= 4; ++i)
    Line(100, 150, 20, 110 + i * 20);
  // The pen goes from 200, 110 to 230, 110, then to 230, 140 and ends at 200, 150, mixing relative
  // and absolute moves.
  MoveTo(200, 110);
  LineRel(30, 0);
  LineTo(230, 140);
  LineRel(-30, 10);
  EXPECT_EQ(CompareGolden("line_styles", Region(0, 0, 320, 160)), "");
}

TEST_F(GoldenTest, Rectangles) {
  SetColor(14);
  Rectangle(2, 2, 60, 40);
  Rectangle(80, 40, 70, 10);  // corners in any order
  Rectangle(90, 5, 90, 30);   // one pixel wide
  Rectangle(95, 5, 120, 5);   // one pixel high
  SetLineStyle(SolidLn, 0, ThickWidth);
  SetColor(11);
  Rectangle(135, 5, 185, 40);
  SetLineStyle(DottedLn, 0, NormWidth);
  SetColor(10);
  Rectangle(195, 5, 245, 40);
  // Bar3D draws its outline in the current line style, so the dotted style has to be undone first.
  SetLineStyle(SolidLn, 0, NormWidth);
  SetColor(4);
  SetFillStyle(SolidFill, 2);
  Bar3D(20, 60, 70, 90, 10, true);
  Bar3D(100, 60, 130, 90, 8, false);
  EXPECT_EQ(CompareGolden("rectangles", Region(0, 0, 260, 100)), "");
}

TEST_F(GoldenTest, BarsWithEveryFill) {
  static const std::uint8_t user[8] = {0x18, 0x3C, 0x7E, 0xFF, 0x7E, 0x3C, 0x18, 0x00};
  SetFillPattern(user, 13);
  SetFillStyle(SolidFill, 7);
  Bar(0, 0, 339, 79);  // a light background shows the empty fill's colour 0
  for (int p = EmptyFill; p <= UserFill; ++p) {
    if (p == UserFill)
      SetFillPattern(user, 13);
    else
      SetFillStyle(p, 14);
    // Seven bars fit in a row: pattern 8 lands in column 1 of row 1, at 51, 43.
    const int x = (p % 7) * 48 + 3, y = (p / 7) * 40 + 3;
    Bar(x, y, x + 41, y + 33);
  }
  EXPECT_EQ(CompareGolden("bars_fills", Region(0, 0, 340, 80)), "");
}

TEST_F(GoldenTest, Circles) {
  SetColor(15);
  const int radii[] = {0, 1, 2, 3, 5, 8, 13, 21, 34};
  int x = 4;
  for (int r : radii) {
    // Adding the radius and 2 both before and after each circle keeps neighbouring edges 4 pixels
    // apart, whatever the radii.
    x += r + 2;
    Circle(x, 40, r);
    x += r + 2;
  }
  SetLineStyle(SolidLn, 0, ThickWidth);
  SetColor(12);
  Circle(250, 40, 20);
  SetLineStyle(SolidLn, 0, NormWidth);
  SetViewPort(280, 10, 330, 60, true);  // clipped at the viewport
  SetColor(10);
  // The centre is relative to the viewport, so it lies at 290, 35 on the screen, and the left part
  // of the circle is cut at column 280.
  Circle(10, 25, 30);
  EXPECT_EQ(CompareGolden("circles", Region(0, 0, 340, 80)), "");
}

TEST_F(GoldenTest, ViewportClipping) {
  SetFillStyle(SolidFill, 1);
  Bar(0, 0, 199, 99);
  SetViewPort(40, 20, 159, 79, true);
  ClearViewPort();
  SetColor(14);
  // Starts at 10, 10 on the screen, outside the viewport, so clipping has to cut the line at its
  // borders.
  Line(-30, -10, 150, 80);
  Rectangle(-5, 10, 130, 50);
  SetFillStyle(HatchFill, 12);
  Bar(90, -20, 140, 30);
  SetTextStyle(DefaultFont, HorizDir, 1);
  SetColor(15);
  OutTextXY(100, 45, "clip");  // the last letters do not fit and are left out
  // The same rectangle with clipping off: the origin stays at 40, 20, so the next line runs from
  // 20 to 180 on the screen.
  SetViewPort(40, 20, 159, 79, false);
  SetColor(10);
  Line(-20, 55, 140, 55);  // clipping off: runs past the viewport
  EXPECT_EQ(CompareGolden("viewport_clip", Region(0, 0, 200, 100)), "");
}

TEST_F(GoldenTest, PutImageModes) {
  // A source picture of all 16 colours and a background of stripes to combine it with.
  for (int c = 0; c < 16; ++c) {
    // Sixteen stripes of 3 columns fill columns 0 to 47, the width GetImage takes below; colour 5
    // covers 15 to 17.
    SetFillStyle(SolidFill, c);
    Bar(c * 3, 0, c * 3 + 2, 19);
  }
  std::vector<std::uint8_t> image(ImageSize(0, 0, 47, 19));
  GetImage(0, 0, 47, 19, image.data());
  for (int op = CopyPut; op <= NotPut; ++op) {
    // The background reaches 3 pixels beyond the picture on all sides, so each operation is seen
    // next to untouched stripes.
    const int x = 5 + op * 55;
    SetFillStyle(LineFill, 10);
    Bar(x - 3, 25, x + 50, 50);
    PutImage(x, 28, image.data(), op);
  }
  EXPECT_EQ(CompareGolden("putimage_ops", Region(0, 0, 280, 54)), "");
}

// The scales are fractions, such as 2 and 3 for two thirds. The name becomes part of both the
// reference name and the test name, so it must be unique and hold only letters, digits and
// underscores.
struct FontCase {
  int font;
  int small_mult, small_div, big_mult, big_div;  // the two user scales
  const char* name;
};

void DrawFontSample(const FontCase& fc) {
  const ShortString latin = "Quick brown fox, 0123456789!";
  const ShortString cyrillic = "Съешь ещё мягких булок: ЁЖИК ЭЮЯ";
  // Box characters only: proportional letters would not keep to the columns.
  const ShortString table[] = {"╔══╤═╦╕┌┬┐ ░▒▓█", "╟──┼─╫╡├┼┤ ▄▌▐▀", "╚══╧═╩╛└┴┘ ■√№¤"};
  int y = 0;
  const int scales[2][2] = {{fc.small_mult, fc.small_div}, {fc.big_mult, fc.big_div}};
  for (auto& s : scales) {
    SetUserCharSize(s[0], s[1], s[0], s[1]);
    // The bitmap font takes only whole sizes, so 2/1 gives size 2; the stroked fonts use the
    // fraction set just before.
    SetTextStyle(fc.font, HorizDir, fc.font == DefaultFont ? s[0] / s[1] : UserCharSize);
    // Read after the style is set, because the row step depends on the font and its scale.
    const int h = TextHeight("M");
    SetColor(15);
    OutTextXY(2, y, latin);
    y += h;
    SetColor(14);
    OutTextXY(2, y, cyrillic);
    y += h;
    SetColor(11);
    for (const ShortString& row : table) {
      OutTextXY(2, y, row);
      y += h;
    }
    SetColor(13);
    OutTextXY(2, y, "Итог: 12 дней, ФИО \"Щукин\"; Ъъ Ыы Ьь Йй Ўў Її Єє");
    y += h;
  }
  // Horizontal justification about a marker line.
  SetUserCharSize(fc.small_mult, fc.small_div, fc.small_mult, fc.small_div);
  SetTextStyle(fc.font, HorizDir, fc.font == DefaultFont ? 1 : UserCharSize);
  SetColor(4);
  // The marker is three text lines high, one for each justification drawn against it.
  Line(480, y, 480, y + 3 * TextHeight("M"));
  SetColor(10);
  for (int j = LeftText; j <= RightText; ++j) {
    SetTextJustify(j, TopText);
    OutTextXY(480, y, "Justify");
    y += TextHeight("M");
  }
  SetTextJustify(LeftText, TopText);
}

class FontGoldenTest : public ::testing::TestWithParam<FontCase> {
 protected:
  void SetUp() override { ASSERT_EQ(graph_test::StartGraph(VGA, VGAMed), grOk); }
  void TearDown() override { CloseGraph(); }
};

TEST_P(FontGoldenTest, LatinCyrillicBoxesAtTwoScales) {
  const FontCase& fc = GetParam();
  DrawFontSample(fc);
  // A font that cannot be loaded leaves an error here, which tells that case from a mere
  // difference in the picture.
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_EQ(CompareGolden(std::string("text_") + fc.name, Region(0, 0, 640, 350)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, FontGoldenTest,
    ::testing::Values(FontCase{DefaultFont, 1, 1, 2, 1, "default"},
                      FontCase{TriplexFont, 2, 3, 1, 1, "triplex"}, FontCase{SmallFont, 1, 1, 2, 1, "small"},
                      FontCase{SansSerifFont, 1, 2, 1, 1, "sans"}, FontCase{GothicFont, 1, 2, 1, 1, "gothic"},
                      FontCase{ScriptFont, 1, 2, 1, 1, "script"},
                      FontCase{SimplexFont, 1, 2, 1, 1, "simplex"},
                      FontCase{TriplexScrFont, 1, 2, 1, 1, "triplex_script"},
                      FontCase{ComplexFont, 1, 2, 1, 1, "complex"},
                      FontCase{EuropeanFont, 1, 2, 1, 1, "european"}, FontCase{BoldFont, 1, 2, 1, 1, "bold"}),
    [](const ::testing::TestParamInfo<FontCase>& p) { return std::string(p.param.name); });

}  // namespace
