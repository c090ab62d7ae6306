// Text output with hot-key marks and inline codes, text measures, and the font table
// operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Graphics.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "platform/graph/Graph.h"
#include "platform/video/Video.h"

namespace {

using namespace gfx;

// Draws marked text with WriteText and compares pixels, pen and colour with the same letters drawn
// one by one through the platform. Reference clears the screen before and after its own drawing,
// so the expected box has to be taken before the text under test is written. In the texts, tildes
// switch the hot colour on and off, and a byte 1 opens a three-byte code: 1 with a colour, or 2
// with a font number. The font table tests work on FontTable, CurrentFont and CharScale, which are
// shared state, so several tests set back what they changed.
std::uint8_t Pixel(int x, int y) {
  platform::VideoMemory& v = platform::Video();
  return v.Page(v.active_page)[y * v.width + x];
}

void ClearScreen() {
  // The view goes back to the full screen first, since Bar draws relative to the viewport and
  // would otherwise clear only a part.
  SetView(0, 0, static_cast<std::int16_t>(platform::GetMaxX()),
          static_cast<std::int16_t>(platform::GetMaxY()), true);
  platform::SetFillStyle(platform::SolidFill, 0);
  platform::Bar(0, 0, platform::GetMaxX(), platform::GetMaxY());
}

// The pixels of the box that are not background, as colours (0 for background).
std::vector<std::uint8_t> Box(int x, int y, int w, int h) {
  std::vector<std::uint8_t> r;
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx)
      r.push_back(Pixel(xx, yy));
  return r;
}

// Keeps the bytes as they stand, which the inline codes need. A string made from a literal ends at
// its first zero byte, so a code with argument 0 cannot be passed this way.
ShortString Bytes(const std::string& s) {
  return ShortString::FromBytes(s);
}

class TextTest : public gfxtest::GraphicsTest {
 protected:
  void SetUp() override {
    StartGraphics({});
    HotColor = 12;
    ProportionalFonts = true;
    SelectFont(0, 0, 0);
    ClearScreen();
  }
};

// Draws each letter of the plain text in its own colour with the platform directly, as the
// reference for what WriteText must give.
std::vector<std::uint8_t> Reference(int x, int y, const ShortString& plain, const std::vector<int>& colours,
                                    int w, int h) {
  ClearScreen();
  int px = x;
  // The colours need one entry for each character of the plain text, as they are indexed without a
  // check.
  for (int i = 0; i < plain.Length(); ++i) {
    platform::SetColor(colours[i]);
    const ShortString ch = ShortString::Chars(plain[i], 1);
    platform::OutTextXY(px, y, ch);
    // Moving on by each letter's own width suits proportional fonts too; in the 8-pixel font,
    // letters starting at 30 fall at 30, 38 and 46.
    px += platform::TextWidth(ch);
  }
  // The box begins 8 rows above the text, so stray pixels over the line are compared as well.
  std::vector<std::uint8_t> r = Box(x, y - 8, w, h);
  ClearScreen();
  return r;
}

TEST_F(TextTest, HotLetterInHotColourAndPenAtItsOldY) {
  for (std::uint16_t font : {0, 1, 2}) {
    SelectFont(font, 0, 0);
    // The 16 extra rows are 8 above and 8 below the letters; with the text at 50 the box starts at
    // 42.
    const int h = platform::TextHeight("File") + 16;
    const int w = platform::TextWidth("File") + 16;
    const auto expected = Reference(40, 50, "File", {12, 3, 3, 3}, w, h);
    platform::SetColor(3);
    // The pen is parked away from the text: WriteText must leave X at the end of the text but keep
    // Y at 200.
    platform::MoveTo(7, 200);
    WriteText(40, 50, "~F~ile");
    EXPECT_EQ(Box(40, 42, w, h), expected) << "font " << font;
    EXPECT_EQ(platform::GetColor(), 3);
    EXPECT_EQ(platform::GetX(), 40 + platform::TextWidth("File")) << "font " << font;
    EXPECT_EQ(platform::GetY(), 200) << "font " << font;
    ClearScreen();
  }
}

TEST_F(TextTest, ColourCodesLastUntilTheNextAndTheColourComesBack) {
  const int w = 6 * 8 + 8, h = 24;
  // The first code gives A and B colour 4 and the second gives C and D colour 2. E is hot in 13, F
  // falls back to 2, and afterwards colour 6 is current again.
  const auto expected = Reference(30, 60, "ABCDEF", {4, 4, 2, 2, 13, 2}, w, h);
  HotColor = 13;
  platform::SetColor(6);
  WriteText(30, 60,
            Bytes("\x01\x01\x04"
                  "AB\x01\x01\x02"
                  "CD~E~F"));
  EXPECT_EQ(Box(30, 52, w, h), expected);
  EXPECT_EQ(platform::GetColor(), 6);
  HotColor = 12;
}

TEST_F(TextTest, HotLetterUsesHotColourInsideColourCode) {
  const int w = 4 * 8 + 8, h = 24;
  // After the hot B, the C returns to 5 from the code, not to the 1 that was set before the call.
  const auto expected = Reference(30, 60, "ABC", {5, 12, 5}, w, h);
  platform::SetColor(1);
  WriteText(30, 60,
            Bytes("\x01\x01\x05"
                  "A~B~C"));
  EXPECT_EQ(Box(30, 52, w, h), expected);
}

TEST_F(TextTest, ShortCodeAtTheEndIsDrawnAsCharacters) {
  // A code takes three bytes, and only two are left after the X. They stay in the text as
  // characters, so the pen moves 3 * 8 = 24 pixels.
  const ShortString text = Bytes("X\x01\x05");
  EXPECT_EQ(StripMarks(text), text);
  const int w = 4 * 8 + 8, h = 24;
  const auto expected = Reference(30, 60, text, {7, 7, 7}, w, h);
  platform::SetColor(7);
  WriteText(30, 60, text);
  EXPECT_EQ(Box(30, 52, w, h), expected);
  EXPECT_EQ(platform::GetX(), 30 + 3 * 8);
}

TEST_F(TextTest, UnknownCodesAreSkippedWithTheirArgument) {
  // The argument 41 is the letter A and must not appear in the result. The literal is split
  // because a hex escape would take the following b as another digit.
  EXPECT_EQ(StripMarks(Bytes("a\x01\x09\x41"
                             "b")),
            "ab");
  platform::SetColor(7);
  WriteText(0, 20,
            Bytes("a\x01\x09\x41"
                  "b"));
  EXPECT_EQ(platform::GetX(), 16);
}

TEST_F(TextTest, FontCodeSelectsTheFont) {
  WriteText(10, 100,
            Bytes("a\x01\x02\x01"
                  "b"));
  // Unlike the colour, the font chosen by a code stays selected after WriteText returns.
  EXPECT_EQ(CurrentFont, 1);
  platform::TextSettingsType t;
  platform::GetTextSettings(t);
  EXPECT_EQ(t.font, platform::TriplexFont);
}

TEST_F(TextTest, StripMarksTable) {
  struct Case {
    std::string in, out;
  };
  // A lone tilde is dropped like a pair, and a code between tildes vanishes too, but a code cut
  // short by the end of the text is kept.
  const Case cases[] = {
      {"~F~ile", "File"},
      {"no marks", "no marks"},
      {"~~", ""},
      {"a~b", "ab"},
      {"\x01\x01\x04"
       "AB",
       "AB"},
      {"\x01\x02\x03", ""},
      {"\x01", "\x01"},
      {"\x01\x01", "\x01\x01"},
      {"~\x01\x01\x04~x", "x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StripMarks(Bytes(c.in)).Bytes(), c.out) << c.in;
}

TEST_F(TextTest, MarkedTextWidthIgnoresMarksInEveryFont) {
  for (std::uint16_t font : {0, 1, 2, 3}) {
    SelectFont(font, 0, 0);
    EXPECT_EQ(MarkedTextWidth("~F~ile"), platform::TextWidth("File")) << font;
    EXPECT_EQ(MarkedTextWidth(Bytes("\x01\x01\x04"
                                    "File")),
              platform::TextWidth("File"))
        << font;
  }
}

TEST_F(TextTest, WidthAgreesWithWhereThePenEnds) {
  for (std::uint16_t font : {0, 1, 2}) {
    SelectFont(font, 0, 0);
    const ShortString text = "~Р~абота и ~в~ыход";
    platform::MoveTo(0, 0);
    WriteText(5, 120, text);
    EXPECT_EQ(platform::GetX() - 5, MarkedTextWidth(text)) << font;
    ClearScreen();
  }
}

TEST_F(TextTest, FixedCellsWhenNotProportional) {
  SelectFont(1, 0, 0);  // triplex: cells of 18 x 27 font units
  SetFontScale(1, 50, 100, 200, 100, 0);
  FontEntry e{};
  GetFontEntry(1, e);
  e.Proportional = 0;
  // Position 2 holds font 1. The entry is edited in place, and the font is selected again
  // afterwards so that the fixed cells come into use.
  auto* stored = static_cast<FontEntry*>(util::ListGet(FontTable, 2));
  stored->Proportional = 0;
  SelectFont(1, 0, 0);
  // Four cells of 18 units at 50/100 make 36 pixels, and the height of 27 at 200/100 makes 54.
  EXPECT_EQ(MarkedTextWidth("~F~ile"), 4 * 18 * 50 / 100);
  EXPECT_DOUBLE_EQ(MarkedTextHeight("File").ToDouble(), 27.0 * 200 / 100);
  platform::MoveTo(0, 0);
  WriteText(10, 100, "~F~ile");
  EXPECT_EQ(platform::GetX(), 10 + 36);
  stored->Proportional = 1;
  SetFontScale(1, 100, 100, 100, 100, 0);
}

TEST_F(TextTest, MarkedTextHeightHonoursFontCodesAndRestoresTheState) {
  SelectFont(0, 0, 0);
  EXPECT_DOUBLE_EQ(MarkedTextHeight("~F~ile").ToDouble(), platform::TextHeight("File"));
  SelectFont(1, 0, 0);
  const int triplex = platform::TextHeight("File");
  // Back to font 0, so the triplex height can only come from the font code inside the measured
  // text.
  SelectFont(0, 0, 0);
  platform::SetColor(9);
  EXPECT_DOUBLE_EQ(MarkedTextHeight(Bytes("\x01\x02\x01"
                                          "File"))
                       .ToDouble(),
                   triplex);
  EXPECT_EQ(CurrentFont, 0);
  platform::TextSettingsType t;
  platform::GetTextSettings(t);
  EXPECT_EQ(t.font, platform::DefaultFont);
  EXPECT_EQ(platform::GetColor(), 9);
}

// --- Font table -----------------------------------------------------------------------------

TEST_F(TextTest, FontScalesKeepTheLowByteAndSkipZeros) {
  // 0x1FF keeps its low byte, 255, and the zeros leave both divisors at their former 100.
  SetFontScale(3, 0x1FF, 0, 50, 0, 4);
  std::uint16_t mx, dx, my, dy;
  GetFontScale(3, mx, dx, my, dy);
  EXPECT_EQ(mx, 0xFF);
  EXPECT_EQ(dx, 100);
  EXPECT_EQ(my, 50);
  EXPECT_EQ(dy, 100);
  FontEntry e{};
  GetFontEntry(3, e);
  EXPECT_EQ(+e.CharSize, 4);
  GetFontScale(99, mx, dx, my, dy);
  EXPECT_EQ(mx + dx + my + dy, 400) << "no entry: 100 each";
  SetFontScale(99, 1, 1, 1, 1, 1);  // no entry: nothing happens
  EXPECT_EQ(util::ListCount(FontTable), 11);
}

TEST_F(TextTest, FontScalesForASet) {
  FontSet set;
  set.set(2);
  set.set(4);
  set.set(15);  // no entry
  SetFontScales(set, 30, 40, 50, 60, 0);
  std::uint16_t mx, dx, my, dy;
  GetFontScale(4, mx, dx, my, dy);
  EXPECT_EQ(mx, 30);
  EXPECT_EQ(dy, 60);
  // Font 3 lies between the two chosen numbers and must keep its scale.
  GetFontScale(3, mx, dx, my, dy);
  EXPECT_EQ(mx, 100);
}

TEST_F(TextTest, SelectFontPassesTheEntryScale) {
  SetFontScale(3, 200, 100, 150, 100, 0);
  SelectFont(3, 0, 0);
  EXPECT_EQ(CurrentFont, 3);
  EXPECT_EQ(CharScale.MultX, 200);
  EXPECT_EQ(CharScale.MultY, 150);
  // Measured at double width, so the narrower W below proves that the scale reaches the platform
  // and not just CharScale.
  const int wide = platform::TextWidth("W");
  SetFontScale(3, 100, 100, 100, 100, 0);
  SelectFont(3, 0, 0);
  EXPECT_LT(platform::TextWidth("W"), wide);
  SelectFont(40, 0, 0);  // beyond the platform's fonts: still remembered
  EXPECT_EQ(CurrentFont, 40);
}

TEST_F(TextTest, AddDeleteAndUseFonts) {
  SetFontScale(2, 77, 0, 0, 0, 0);
  // Numbers 0 to 10 are taken, so the new entry gets 11; it copies the font id and the scale of
  // entry 2.
  const std::uint16_t added = AddFont(2);
  EXPECT_EQ(added, 11);
  FontEntry e{};
  GetFontEntry(11, e);
  EXPECT_EQ(+e.Number, 11);
  EXPECT_EQ(+e.FontId, 2);
  EXPECT_EQ(+e.MultX, 77);
  EXPECT_EQ(AddFont(50), 0) << "no source entry";

  SelectFont(0, 0, 0);
  // UseFont returns the font that was current before the call: 0 here, and 11 in the next call.
  EXPECT_EQ(UseFont(11), 0);
  EXPECT_EQ(CurrentFont, 11);
  platform::TextSettingsType t;
  platform::GetTextSettings(t);
  EXPECT_EQ(t.font, platform::SmallFont);
  EXPECT_EQ(CharScale.MultX, 77);
  EXPECT_EQ(UseFont(60), 11) << "no entry: nothing applied";
  EXPECT_EQ(CurrentFont, 11);

  DeleteFont(5);
  EXPECT_EQ(util::ListCount(FontTable), 11);
  // After the deletion this finds number 6, so GetFontEntry goes by place in the list and not by
  // the stored number.
  GetFontEntry(5, e);
  EXPECT_EQ(+e.Number, 6) << "later entries move down keeping their numbers";
  DeleteFont(30);
  EXPECT_EQ(util::ListCount(FontTable), 11);
}

TEST_F(TextTest, CaptureTextStyleTakesCellsFromTheDefaults) {
  auto* stored = static_cast<FontEntry*>(util::ListGet(FontTable, 2));
  // The odd width is planted in the table; capturing 18 instead shows that the cells are not read
  // from this entry.
  stored->CellWidth = 99;
  SelectFont(1, 0, 0);
  SetCharScale(10, 0, 20, 0);
  ProportionalFonts = false;
  FontEntry s{};
  CaptureTextStyle(s);
  EXPECT_EQ(+s.Number, 1);
  EXPECT_EQ(+s.FontId, 1);
  EXPECT_EQ(+s.CellWidth, 18);
  EXPECT_EQ(+s.CellHeight, 27);
  EXPECT_EQ(+s.MultX, 10);
  EXPECT_EQ(+s.DivX, 100);
  EXPECT_EQ(+s.DivY, 100);
  EXPECT_EQ(CharScale.DivX, 100);
  EXPECT_EQ(+s.Proportional, 0);
  ProportionalFonts = true;
  stored->CellWidth = 18;

  // Moves away from the captured style first, so that ApplyTextStyle has something to bring back.
  SelectFont(0, 0, 0);
  ApplyTextStyle(s);
  EXPECT_EQ(CurrentFont, 1);
  EXPECT_EQ(CharScale.MultX, 10);
  EXPECT_EQ(CharScale.MultY, 20);
}

}  // namespace
