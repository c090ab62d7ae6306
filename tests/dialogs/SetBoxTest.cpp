// The message text format, the line tops, the box layout and the left-aligned line.
#include <gtest/gtest.h>

#include "support/Graphics.h"
#include "dialogs/SetBox.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "windows/WindowsL.h"

namespace {

using namespace dialogs;

// Every occurrence is replaced, so a test text cannot hold these three characters themselves.
ShortString Lines(const char* s) {
  // "|" stands for a line break, "#" for a button break, "<" for the left-align mark.
  ShortString t = s;
  // Indexing counts characters from 0, while Copy in the tests below counts from 1.
  for (int i = 0; i < t.Length(); ++i) {
    if (t[i] == '|') t[i] = 13;
    if (t[i] == '#') t[i] = 14;
    if (t[i] == '<') t[i] = 8;
  }
  return t;
}

// One call of BoxLine: line n of the text, counted from 1, and what it must return. For
// LineKind::None only the kind is compared; line and centred are placeholders.
struct LineCase {
  const char* text;
  int n;
  const char* line;
  LineKind kind;
  bool centred;
};

const LineCase kLineCases[] = {
    {"one", 1, "one", LineKind::Text, true},
    {"one|two", 2, "two", LineKind::Text, true},
    {"ask#~Y~es#~N~o", 2, "~Y~es", LineKind::Button, true},
    {"ask#~Y~es#~N~o", 3, "~N~o", LineKind::Button, true},
    {"ask#~Y~es#~N~o", 4, "", LineKind::None, true},
    {"a<b|c", 1, "ab", LineKind::Text, false},
    {"<le<ft", 1, "left", LineKind::Text, false},
    {"text|", 2, "", LineKind::None, true},
    {"|first", 1, "", LineKind::Text, true},
    {"a||b", 2, "", LineKind::Text, true},
    {"a#", 2, "", LineKind::None, true},
    {"a", 0, "", LineKind::None, true},
};

TEST(BoxLine, SplitsTheTextIntoKindsOfLines) {
  for (const LineCase& c : kLineCases) {
    const BoxLineInfo info = BoxLine(Lines(c.text), c.n);
    EXPECT_EQ(info.kind, c.kind) << c.text << " line " << c.n;
    // A line that does not exist has no text or alignment to compare.
    if (c.kind == LineKind::None) continue;
    EXPECT_EQ(info.line, ShortString(c.line)) << c.text << " line " << c.n;
    EXPECT_EQ(info.centred, c.centred) << c.text << " line " << c.n;
  }
}

// The second line is the mark and 95 letters. Cutting before the mark is removed would leave 89
// letters instead of 90. The cut-off rest does not become a line of its own, so the count stays 2.
TEST(BoxLine, CutsLinesAtNinetyCharacters) {
  const ShortString longer = ShortString::Chars('x', 120) + Lines("|<") + ShortString::Chars('y', 95);
  EXPECT_EQ(BoxLine(longer, 1).line, ShortString::Chars('x', 90));
  EXPECT_EQ(BoxLine(longer, 2).line, ShortString::Chars('y', 90)) << "the 8 goes before the cut";
  EXPECT_EQ(BoxLineCount(longer), 2);
}

// Fixes the font and its size, because the expected heights and widths below are worked out from 8
// by 8 pixel characters. Tests that need the stroked font change DialogFont themselves.
class BoxLayout : public gfxtest::GraphicsTest {
 protected:
  void SetUp() override {
    StartGraphics({});
    gfx::DialogFont = 0;
    BoxLook.font_size = 1;
    gfx::SelectFont(0, 0, 1);
  }
  void TearDown() override { gfx::DialogFont = 1; }
  // On 350 lines each line adds 349 div 220 = 1; bitmap text is 8 high.
  static constexpr int kText = 8 + 2 + 1;
  // A button line takes 17 pixels against 11 for a text line.
  static constexpr int kButton = 8 + 8 + 1;
};

// LineTop(t, n) is where the line after the first n begins, starting from 2: here 2, 13, 24 and,
// after both buttons, 58. A count beyond the last line adds nothing, so 255 gives the bottom of
// the whole text.
TEST_F(BoxLayout, LineTopAddsTextAndButtonLines) {
  const ShortString t = Lines("a|b#~Y~es#~N~o");
  EXPECT_EQ(LineTop(t, 0), 2);
  EXPECT_EQ(LineTop(t, 1), 2 + kText);
  EXPECT_EQ(LineTop(t, 2), 2 + 2 * kText);
  EXPECT_EQ(LineTop(t, 4), 2 + 2 * kText + 2 * kButton);
  EXPECT_EQ(LineTop(t, 255), LineTop(t, 4));
}

// The final break makes BoxLineCount report a third line, but BoxLine calls that line None, so it
// adds no height. Both texts end at 24 and their boxes come out equally high.
TEST_F(BoxLayout, TextEndingWithALineBreakStopsBeforeTheMissingLine) {
  const ShortString with = Lines("a|b|");
  const ShortString without = Lines("a|b");
  EXPECT_EQ(BoxLineCount(with), 3);
  EXPECT_EQ(LineTop(with, 255), LineTop(without, 255));
  // A missing line in the middle stops the sum: nothing after it counts.
  MessageBox* box = platform::NewRec<MessageBox>();
  box->text = with;
  box->style = kButtonStyle;
  SizeBox(*box);
  LayoutBox(*box);
  EXPECT_EQ(box->button_count, 0);
  MessageBox* other = platform::NewRec<MessageBox>();
  other->text = without;
  other->style = kButtonStyle;
  SizeBox(*other);
  EXPECT_EQ(box->height, other->height);
  platform::DisposeRec(box);
  platform::DisposeRec(other);
}

TEST_F(BoxLayout, ErrorTextHasAnEmptyLineBeforeItsButton) {
  // What ErrorBox makes of its message.
  const ShortString t = Lines("|No help yet|") + Lines("|#O'kay");
  const int n = BoxLineCount(t);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(BoxLine(t, 4).kind, LineKind::Text);
  EXPECT_TRUE(BoxLine(t, 4).line.Empty());
  EXPECT_EQ(BoxLine(t, 5).kind, LineKind::Button);
  EXPECT_EQ(BoxLine(t, 5).line, ShortString("O'kay"));
}

// SizeBox must run before LayoutBox, whose button zones take their width from the box. The lines
// end at 2 + 11 + 2 * 17 = 47, and the zones start at 13 and 30.
TEST_F(BoxLayout, ZonesAndFacesSpanTheBoxUnderTheText) {
  MessageBox* box = platform::NewRec<MessageBox>();
  box->text = Lines("Question?#~Y~es#~N~o");
  box->style = kButtonStyle;
  SizeBox(*box);
  LayoutBox(*box);
  ASSERT_EQ(box->button_count, 2);
  // The widest line is 9 characters of 8 pixels.
  EXPECT_EQ(box->width, 72 + 60);
  // Centred on the screen with integer division: 507 / 2 + 1 = 254.
  EXPECT_EQ(box->left, (639 - 132) / 2 + 1);
  // 349 div 150 + 2 frames + the lines + 14 + the title bar (14 high on 350 lines).
  EXPECT_EQ(box->height, 349 / 150 + 2 * windows::FrameHeight + (2 + kText + 2 * kButton) + 14 + 14);
  std::int16_t x, y, w, h;
  input::ZoneRect(box->zones, 1, x, y, w, h);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 2 + kText);
  EXPECT_EQ(w, box->width - 2 * 4 - 20 + 1);
  EXPECT_EQ(h, 8 + 4 + 1);
  input::ZoneRect(box->zones, 2, x, y, w, h);
  EXPECT_EQ(y, 2 + kText + kButton);
  // The hot key is the letter between the tildes of the label. Zones are counted from 1 and faces
  // from 0, so zone 2 belongs to faces[1].
  EXPECT_EQ(static_cast<input::ChoiceZone*>(util::ListGet(box->zones, 2))->hot, 'N');
  EXPECT_EQ(box->faces[1].label, ShortString("~N~o"));
  EXPECT_EQ(box->faces[1].y, y);
  // The list goes first, since its pointer is held in the record disposed of next.
  util::ListFree(box->zones);
  platform::DisposeRec(box);
}

// Sixty lines of 11 pixels need more than 660, so the height stops at 349, the last row of the
// screen.
TEST_F(BoxLayout, TallTextIsCutToTheScreen) {
  ShortString t;
  for (int i = 0; i < 60; ++i)
    t += Lines("x|");
  MessageBox* box = platform::NewRec<MessageBox>();
  box->text = t;
  box->style = kInfoStyle;
  SizeBox(*box);
  EXPECT_EQ(box->height, 349);
  platform::DisposeRec(box);
}

// The long first line makes the box 18 * 8 + 60 = 204 wide. A centred L would then start near 98,
// so finding it at 10 shows that the mark took effect.
TEST_F(BoxLayout, LeftAlignedLineStartsAtIndentTen) {
  MessageBox* box = platform::NewRec<MessageBox>();
  box->text = Lines("a much longer line|<L");
  box->style = kInfoStyle;
  SizeBox(*box);
  LayoutBox(*box);
  gfx::SetView(100, 50, 100 + box->width, 50 + box->height, true);
  DrawBox(*box);
  // Line 2 in the box text colour: its leftmost pixel is at indent 10 (the bitmap L has no
  // side bearing).
  const int top = LineTop(box->text, 1);
  // Starts beyond any column of the box, so an L that was not drawn fails the comparison.
  int leftmost = 1000;
  for (int y = top; y < top + 8; ++y)
    for (int x = 0; x < box->width; ++x)
      if (platform::GetPixel(x, y) == BoxLook.text_color) leftmost = std::min(leftmost, x);
  EXPECT_EQ(leftmost, 10);
  platform::DisposeRec(box);
}

}  // namespace

namespace {

// Paths in a box line after "Файл ": in the bitmap font 72 characters of 8 pixels fit a box
// on 640 pixels, so 67 are left for the path.
TEST_F(BoxLayout, APathTooLongForItsLineGivesUpTheDirectoryFirst) {
  // The name built from these is 80 characters with its extension, more than the 67 available. It
  // is cut in the middle with equal parts kept: after "...\" there are 60 left, 30 at the front
  // and 30 at the end including ".txt".
  const std::string a40(40, 'a'), b36(36, 'b');
  struct Case {
    const char* what;
    std::string path, shown;
  } cases[] = {
      {"short", "c:\\data\\table.txt", "c:\\data\\table.txt"},
      {"exactly the room", "c:\\" + std::string(54, 'd') + "\\table.txt", "c:\\" + std::string(54, 'd') + "\\table.txt"},
      {"drive and root stay",
       "C:\\PROJECTS\\PLOTIX\\REPORTS\\2026\\DECEMBER\\WEEK52\\FINAL\\VERSION2\\CHECKED\\table.txt",
       "C:\\...\\2026\\DECEMBER\\WEEK52\\FINAL\\VERSION2\\CHECKED\\table.txt"},
      {"root stays", "/home/anna/projects/plotix/results/2026/december/week52/final/table.txt",
       "/.../projects/plotix/results/2026/december/week52/final/table.txt"},
      {"relative", "projects/plotix/results/2026/december/week52/final/checked/table.txt",
       ".../plotix/results/2026/december/week52/final/checked/table.txt"},
      {"a name too long itself", "C:\\DIR\\" + a40 + b36 + ".txt",
       "...\\" + std::string(30, 'a') + "..." + std::string(26, 'b') + ".txt"},
      {"a name without a directory", a40 + b36 + ".txt",
       std::string(32, 'a') + "..." + std::string(28, 'b') + ".txt"},
  };
  // Whole directories go, from the left, until the rest fits. In the drive case the result has 60
  // characters; keeping "REPORTS\" as well would make 68, one too many.
  for (const Case& c : cases) {
    const ShortString shown = FitPathInLine("Файл "_s, ShortString(c.path.c_str()));
    EXPECT_EQ(shown.Bytes(), c.shown) << c.what;
    EXPECT_LE(shown.Length(), 67) << c.what;
  }
}

// A font that differs from the box font is selected first, so the check on CurrentFont can tell
// whether it was restored. The path grows to 204 characters, too long for the line.
TEST_F(BoxLayout, APathFitsTheBoxInTheStrokedBoxFontAndTheFontStays) {
  gfx::DialogFont = 1;
  gfx::SelectFont(2, 0, 4);
  std::string path = "C:";
  while (path.size() < 190)
    path += "\\directory";
  path += "\\results.txt";
  const ShortString shown = FitPathInLine("Файл "_s, ShortString(path.c_str()));
  EXPECT_EQ(gfx::CurrentFont, 2) << "the caller's font is given back";
  EXPECT_EQ(shown.Copy(1, 7), "C:\\...\\"_s);
  EXPECT_EQ(shown.Copy(shown.Length() - 11, 12), "\\results.txt"_s);
  // The caller's font is current again here, so the box font has to be selected before measuring.
  gfx::SelectFont(1, 0, BoxLook.font_size);
  const int width = gfx::MarkedTextWidth("Файл "_s + shown);
  EXPECT_LE(width + 60, platform::GetMaxX());
  // One directory more would not have fitted.
  EXPECT_GT(gfx::MarkedTextWidth("Файл "_s + shown + "directory\\"), platform::GetMaxX() - 60);
}

// The lines of a wrapped text: each fits the box, they hold every word in order, and the
// blanks dropped are only those at the breaks.
TEST_F(BoxLayout, AMessageWiderThanTheBoxWrapsAtBlanksAndKeepsEveryWord) {
  // min_lines is a lower bound, except that 1 also demands the text come back unchanged.
  struct Case {
    const char* name;
    int font;
    std::string text;
    int min_lines;
  };
  // Eighty characters of 8 pixels are 640 wide, while 576 is the most that fits beside the 60
  // pixels of margin, so at least one break is needed. The length check confirms that characters
  // are counted, not UTF-8 bytes.
  const std::string eighty = "Совещание переносится на четверг, на десять утра; приходите в большой зал! Ждем.";
  ASSERT_EQ(ShortString(eighty.c_str()).Length(), 80);
  const Case cases[] = {
      {"short", 0, "Обед в два?", 1},
      {"eighty_bitmap", 0, eighty, 2},
      {"eighty_stroked", 1, eighty, 2},
      {"one_long_word", 0, std::string(100, 'W'), 2},
      {"empty", 0, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::DialogFont = static_cast<std::uint8_t>(c.font);
    const ShortString text(c.text.c_str());
    const ShortString wrapped = WrapForBox(text);
    // Measures in the font the box uses, whatever font WrapForBox left selected.
    gfx::SelectFont(gfx::DialogFont, 0, BoxLook.font_size);
    int lines = 1;
    ShortString joined, line;
    // Runs one step past the end so that the last line, which no break follows, is checked too.
    // The length test comes first in the condition, so no character is read there.
    for (int i = 0; i <= wrapped.Length(); ++i) {
      if (i < wrapped.Length() && wrapped[i] != 13) {
        line += wrapped.Copy(i + 1, 1);
        continue;
      }
      EXPECT_LE(gfx::MarkedTextWidth(line) + 60, platform::GetMaxX()) << line.ToUtf8();
      // An empty line would mean a break was put where no text stood; only the empty text may have
      // one.
      EXPECT_FALSE(line.Empty() && !text.Empty());
      joined += line;
      line = ShortString();
      if (i < wrapped.Length()) ++lines;
    }
    EXPECT_GE(lines, c.min_lines);
    if (c.min_lines == 1) {
      EXPECT_EQ(wrapped, text);
    }
    // Every character but the blanks at the breaks.
    ShortString no_blanks, no_blanks_joined;
    // Compared without blanks because those at the breaks are gone from the joined lines. A lost,
    // doubled or reordered letter still shows, also in the long word, which must be split without
    // any blank.
    for (int i = 0; i < text.Length(); ++i)
      if (text[i] != ' ') no_blanks += text.Copy(i + 1, 1);
    for (int i = 0; i < joined.Length(); ++i)
      if (joined[i] != ' ') no_blanks_joined += joined.Copy(i + 1, 1);
    EXPECT_EQ(no_blanks_joined, no_blanks);
  }
  gfx::DialogFont = 0;
}

}  // namespace
