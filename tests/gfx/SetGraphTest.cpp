// Graphics start-up: the adapter switches, the mode replacements, colours, button colours,
// background switches, the mouse, and where driver files are looked for.
#include "gfx/SetGraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/Graphics.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "input/KeyMouse.h"
#include "platform/console/Console.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "platform/mouse/Mouse.h"
#include "util/FilesPaths.h"

namespace {

namespace fs = std::filesystem;
using namespace gfx;

// Starts graphics under chosen adapters and switches, then checks the globals that start-up leaves
// behind: driver, areas, colours, fonts, redraw flags, mouse state and BgiDir. The mode table
// feeds a parameterised suite, while several other tests first set a global to a value the
// start-up must change or keep. The directory tests skip StartGraphics: they build a drive C on
// disk, free FontTable and call InitGraphSupport directly. These globals outlive a test, so
// ClearColor and FontExt are set again at the end where a test has changed them.
struct ModeCase {
  const char* adapter;
  std::vector<std::string> switches;
  int driver, width, height, colours;
};

// Written from the adapter table: what each combination of switches gives.
const ModeCase kModeCases[] = {
    {"VGA", {}, 9, 640, 350, 16},
    {"VGA", {"/HI"}, 9, 640, 350, 16},
    {"VGA", {"/VGA"}, 9, 640, 350, 16},
    {"VGA", {"/VGA", "/HI"}, 9, 640, 480, 16},
    {"VGA", {"/hi", "/vga"}, 9, 640, 480, 16},
    {"VGA", {"/EGA"}, 3, 640, 200, 16},
    {"VGA", {"/EGA", "/HI"}, 3, 640, 350, 16},
    {"VGA", {"/VGA", "/CGA"}, 1, 320, 200, 4},
    {"VGA", {"/CGA", "/VGA"}, 1, 320, 200, 4},
    {"VGA", {"/CGA", "/HI"}, 1, 640, 200, 2},
    {"VGA", {"/MCGA"}, 2, 640, 200, 2},
    {"VGA", {"/MCGA", "/HI"}, 2, 640, 480, 2},
    {"EGA", {}, 3, 640, 350, 16},
    {"CGA", {}, 1, 640, 200, 2},
    {"MCGA", {}, 2, 640, 480, 2},
    {"IBM8514", {"/IBM8514"}, 6, 640, 480, 256},
    {"IBM8514", {"/IBM8514", "/HI"}, 6, 1024, 768, 256},
};

class SetGraphModes : public gfxtest::GraphicsTestWithParam<ModeCase> {};

TEST_P(SetGraphModes, GivesTheTabledMode) {
  const ModeCase& c = GetParam();
  StartGraphics(c.switches, c.adapter);
  EXPECT_EQ(GraphDriver, c.driver);
  // GetMaxX gives the last coordinate, not the width: 639 + 1 = 640. The same holds for the rows
  // and for the highest colour, 15 + 1 = 16.
  EXPECT_EQ(platform::GetMaxX() + 1, c.width);
  EXPECT_EQ(platform::GetMaxY() + 1, c.height);
  EXPECT_EQ(platform::GetMaxColor() + 1, c.colours);
  // The rectangles and the viewport are the full screen.
  const std::int16_t mx = static_cast<std::int16_t>(c.width - 1),
                     my = static_cast<std::int16_t>(c.height - 1);
  for (const Area& a : {WorkArea, ClipArea, SavedClipArea}) {
    EXPECT_EQ(a.x1, 0);
    EXPECT_EQ(a.y1, 0);
    EXPECT_EQ(a.x2, mx);
    EXPECT_EQ(a.y2, my);
  }
  EXPECT_EQ(ViewRect.x2, mx);
  EXPECT_EQ(ViewRect.y2, my);
  EXPECT_EQ(BgiDir.Last(), '\\');
}

INSTANTIATE_TEST_SUITE_P(Adapters, SetGraphModes, testing::ValuesIn(kModeCases));

class SetGraphTest : public gfxtest::GraphicsTest {};
class InitGraphicsTest : public gfxtest::GraphicsTest {};

// The fonts start at 1 and the flags at false, so the expected values can only come from the
// start-up itself.
TEST_F(SetGraphTest, DetectedCgaForcesTheBitmapFontAndSavesBackgrounds) {
  MenuFont = 1;
  DialogFont = 1;
  UsePages = false;
  SaveBack = false;
  ReDrawAll = false;
  StartGraphics({}, "CGA");
  EXPECT_EQ(MenuFont, 0);
  EXPECT_EQ(DialogFont, 0);
  EXPECT_TRUE(SaveBack);
  EXPECT_TRUE(ReDrawAll);
  EXPECT_FALSE(UsePages) << "200 lines leave UsePages alone";
  EXPECT_EQ(ButtonColors, kMonoButtons);
}

// These switches give the same 640 x 200 mode in two colours as a detected CGA, so the font reset
// depends on how the adapter was chosen and not on the mode.
TEST_F(SetGraphTest, SwitchedCgaKeepsTheFonts) {
  MenuFont = 1;
  DialogFont = 1;
  StartGraphics({"/CGA", "/HI"}, "VGA");
  EXPECT_EQ(MenuFont, 1);
  EXPECT_EQ(DialogFont, 1);
}

TEST_F(SetGraphTest, TallScreensUsePages) {
  SaveBack = true;
  ReDrawAll = false;
  UsePages = false;
  StartGraphics({});
  EXPECT_FALSE(SaveBack);
  EXPECT_TRUE(ReDrawAll);
  EXPECT_TRUE(UsePages);
}

TEST_F(SetGraphTest, ButtonColoursFollowColoursAndPcSwitch) {
  struct Case {
    std::vector<std::string> switches;
    ButtonColorSet expected;
  };
  // The two-colour /MCGA keeps its own button set although /pc is given as well, and the
  // four-colour /CGA gets the same set.
  const Case cases[] = {
      {{}, {14, 8, 15, 0}},
      {{"/PC"}, {15, 8, 15, 0}},
      {{"/MCGA", "/pc"}, {0, 1, 1, 0}},
      {{"/CGA"}, {0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    StartGraphics(c.switches);
    EXPECT_EQ(ButtonColors, c.expected) << (c.switches.empty() ? "" : c.switches[0]);
  }
}

TEST_F(SetGraphTest, ColourVariablesForTheMode) {
  // Both variables are set beforehand: 16 colours must leave MarkColor at 10, while two colours
  // must force it to 1 and ClearColor to 0.
  ClearColor = 7;
  MarkColor = 10;
  StartGraphics({});
  EXPECT_EQ(ListColor, 8);
  EXPECT_EQ(TextColor, 8);
  EXPECT_EQ(MarkColor, 10);
  EXPECT_EQ(HotColor, 12);
  EXPECT_EQ(platform::TextAttr(), 15);
  StartGraphics({"/CGA", "/HI"});
  EXPECT_EQ(ListColor, 1);
  EXPECT_EQ(TextColor, 1);
  EXPECT_EQ(MarkColor, 1);
  EXPECT_EQ(ClearColor, 0);
  EXPECT_EQ(platform::TextAttr(), 1);
  ClearColor = 7;
}

TEST_F(SetGraphTest, FitColorAvoidsTheClearColourAndTheTop) {
  StartGraphics({"/CGA"});  // four colours
  ClearColor = 2;
  struct Case {
    std::int16_t colour, expected;
  };
  // With ClearColor 2 and top colour 3, a 2 hits the clear colour and becomes 0, a 12 is cut to 3,
  // and 1, 3 and 0 pass unchanged.
  const Case cases[] = {{2, 0}, {1, 1}, {3, 3}, {12, 3}, {0, 0}};
  for (const Case& c : cases) {
    // No case expects 99, so a FitColor that left the variable unwritten would show up even for
    // colours that pass unchanged.
    std::int16_t v = 99;
    FitColor(v, c.colour);
    EXPECT_EQ(v, c.expected) << c.colour;
  }
  ClearColor = 7;
}

TEST_F(SetGraphTest, MouseTakesTheHandAndIsShown) {
  unsetenv("PLOTIX_MOUSE");
  platform::MouseDriverStart();
  input::MousePresent = false;
  // Counting from zero lets the test below tell one show from none or from two.
  input::MouseDriver.show_count = 0;
  StartGraphics({});
  EXPECT_TRUE(input::MousePresent);
  EXPECT_EQ(input::MouseDriver.shape, 1);
  EXPECT_EQ(input::MouseDriver.show_count, 1);
  EXPECT_EQ(platform::MouseDriver().hot_x, 12);
  EXPECT_EQ(platform::MouseDriver().hot_y, 1);
  EXPECT_EQ(platform::MouseDriver().show_level, 0);
}

TEST_F(SetGraphTest, NoMouseLeavesTheDriverAlone) {
  unsetenv("PLOTIX_MOUSE");
  platform::MouseDriverStart();
  input::MousePresent = false;
  input::MouseDriver.show_count = 0;
  input::MouseDriver.shape = 0;
  StartGraphics({"/NoMouse"});
  EXPECT_FALSE(input::MousePresent);
  // The switch must keep start-up from even resetting the driver, not just from showing the
  // pointer.
  EXPECT_FALSE(platform::MouseDriver().was_reset);
  EXPECT_EQ(input::MouseDriver.show_count, 0);
  EXPECT_EQ(input::MouseDriver.shape, 0);
}

TEST(GraphSupport, FontTableHoldsTheDefaults) {
  platform::InitHeap();
  util::ListFree(FontTable);
  InitGraphSupport();
  // The assertion ends the test here on a wrong count, before the loop reads entries by position.
  ASSERT_EQ(util::ListCount(FontTable), 11);
  struct Row {
    std::uint16_t cw, ch;
  };
  // Cell sizes of the numbers 0..10.
  const Row rows[11] = {{8, 8},   {18, 27}, {8, 8},   {32, 32}, {32, 32}, {32, 32},
                        {32, 32}, {32, 32}, {32, 32}, {32, 32}, {32, 32}};
  for (int n = 0; n <= 10; ++n) {
    // List positions start at one and font numbers at zero, so font 10 sits at position 11.
    const auto* e = static_cast<const FontEntry*>(util::ListGet(FontTable, n + 1));
    ASSERT_NE(e, nullptr);
    // The plus makes a temporary value of the field, so the reference EXPECT_EQ takes does not
    // bind to the field itself.
    EXPECT_EQ(+e->Number, n);
    EXPECT_EQ(+e->FontId, n);
    EXPECT_EQ(+e->CharSize, 0);
    EXPECT_EQ(+e->Direction, 0);
    EXPECT_EQ(+e->Proportional, 1);
    EXPECT_EQ(+e->CellWidth, rows[n].cw);
    EXPECT_EQ(+e->CellHeight, rows[n].ch);
    EXPECT_EQ(+e->MultX, 100);
    EXPECT_EQ(+e->DivX, 100);
    EXPECT_EQ(+e->MultY, 100);
    EXPECT_EQ(+e->DivY, 100);
  }
  EXPECT_EQ(GraphDriver, 0);
  EXPECT_EQ(CurrentFont, 0);
  EXPECT_EQ(WorkArea.x2, 0);
}

// "C:\BGI\" inside a drive C of our own, with the files the case names.
class BgiDirTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each case in a directory of its own: the cases may run at the same time.
    root_ = fs::path(testing::TempDir()) /
            (std::string("gfx_bgidir_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run may have left, since a stray driver file would change the
    // outcome.
    fs::remove_all(root_);
    fs::create_directories(root_ / "BGI");
    setenv("PLOTIX_DRIVE_C", root_.c_str(), 1);
    platform::InitHeap();
    util::InitFilesPaths();
  }
  void TearDown() override {
    unsetenv("PLOTIX_DRIVE_C");
    fs::remove_all(root_);
  }
  // One byte of content is enough, because the directory check is satisfied by files that hold no
  // real driver or font.
  void Touch(const char* name) { std::ofstream(root_ / "BGI" / name) << "x"; }
  // Builds the table anew and repeats the directory search on each call, so a test can add a file
  // and ask again.
  ShortString Start() {
    util::ListFree(FontTable);
    InitGraphSupport();
    return BgiDir;
  }
  fs::path root_;
};

TEST_F(BgiDirTest, KeptWhenDriversAndFontsAreThere) {
  Touch("EGAVGA.ZUL");
  Touch("TRIP.ZUL");
  EXPECT_EQ(Start(), "C:\\BGI\\");
}

TEST_F(BgiDirTest, FallsBackWithoutAFontFile) {
  // With one extension for both kinds of file a driver file counts as a font file too; fonts
  // of their own extension show the check.
  FontExt = ".FNT";
  Touch("EGAVGA.ZUL");
  Touch("CGA.ZUL");
  Touch("TRIP.ZUL");
  EXPECT_EQ(Start(), util::ProgramDir);
  // If both directories were the same, the fallback could not be told from keeping BgiDir.
  EXPECT_NE(util::ProgramDir, "C:\\BGI\\");
  Touch("TRIP.FNT");
  EXPECT_EQ(Start(), "C:\\BGI\\");
  // EXPECT failures do not end the test, so this line is reached even when a check above fails.
  FontExt = ".ZUL";
}

// Two other files with the right extension do not suffice: the EGAVGA driver is required by name.
TEST_F(BgiDirTest, FallsBackWithoutTheEgaVgaDriver) {
  Touch("CGA.ZUL");
  Touch("TRIP.ZUL");
  EXPECT_EQ(Start(), util::ProgramDir);
}

TEST_F(BgiDirTest, FallsBackWhenEmpty) {
  EXPECT_EQ(Start(), util::ProgramDir);
}

TEST_F(BgiDirTest, DriverNamesKnowNoCase) {
  Touch("egavga.zul");
  Touch("litt.zul");
  EXPECT_EQ(Start(), "C:\\BGI\\");
}

TEST_F(InitGraphicsTest, GivenDirectoryReplacesBgiDirWithBackslash) {
  StartGraphics({});
  const ShortString zul = platform::DosPathOf(ZUL_DIR);
  ShortString without = zul;
  // Takes the backslash off, so that InitGraphics has to add it again.
  if (without.Last() == '\\') without.SetLength(without.Length() - 1);
  int driver = platform::VGA, mode = platform::VGAHi;
  InitGraphics(driver, mode, without);
  EXPECT_EQ(BgiDir, util::AddBackslash(without));
  // StartGraphics left 350 lines, so 479 as the last row proves that the second call really
  // changed the mode.
  EXPECT_EQ(platform::GetMaxY(), 479);
  EXPECT_EQ(GraphDriver, platform::VGA);
}

}  // namespace
