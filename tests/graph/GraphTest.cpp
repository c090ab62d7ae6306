// Behaviour of the rasterizer: drivers and modes, result codes, images, clipping, lines,
// text metrics and the font files.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include "GraphFixture.h"
#include "platform/graph/private/StrokeFont.h"
#include "support/Run.h"

using namespace platform;

namespace {

using graph_test::GraphTest;
using graph_test::StartGraph;

// Returns the page by value, so later drawing doesn't change a copy taken earlier. It reads the
// page being drawn to, not the one shown.
std::vector<std::uint8_t> PageCopy() {
  const VideoMemory& v = Video();
  return v.pages[v.active_page];
}

// Compares pixel by pixel over the length of a and indexes b with the same i, so b must be at
// least as long. Two copies taken in one mode meet this.
int CountDifferent(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    n += a[i] != b[i];
  return n;
}

// One seed gives one picture in a given mode, so a failing comparison can be repeated. The
// remainder keeps values inside the mode's colours: with 4 colours the pixels are 0 to 3. It
// writes straight to the page, so the viewport and its clipping play no part.
void FillRandom(std::uint32_t seed) {
  std::mt19937 rng(seed);
  VideoMemory& v = Video();
  for (auto& p : v.pages[v.active_page])
    p = static_cast<std::uint8_t>(rng() % v.colors);
}

// Sets the adapter choice for one scope. It must be constructed before the graphics start, because
// detection reads the variable then. The destructor removes the variable and doesn't bring back an
// earlier value, so the next test starts with it unset.
class AdapterEnv {
 public:
  // Null means the variable is absent, which differs from a variable holding some name and lets
  // the default be tested.
  explicit AdapterEnv(const char* name) {
    if (name)
      setenv("PLOTIX_ADAPTER", name, 1);
    else
      unsetenv("PLOTIX_ADAPTER");
  }
  ~AdapterEnv() { unsetenv("PLOTIX_ADAPTER"); }
};

// --- Drivers and modes ------------------------------------------------------------------------

TEST(GraphStart, DetectionFollowsTheAdapterSetting) {
  struct Case {
    const char* adapter;
    int driver, mode;
  };
  // The lower-case name shows that the setting is compared without regard to case. The unset case
  // must give the same result as VGA. The unknown name gives an error code in place of a driver,
  // and its mode column is only a filler.
  const Case cases[] = {{nullptr, VGA, VGAHi},     {"VGA", VGA, VGAHi},    {"ega", EGA, EGAHi},
                        {"CGA", CGA, CGAHi},       {"MCGA", MCGA, MCGAHi}, {"IBM8514", IBM8514, IBM8514Hi},
                        {"HERC", grNotDetected, 0}};
  for (const Case& c : cases) {
    AdapterEnv env(c.adapter);
    // Both start at -1, so an untouched variable can't pass for one of the drivers or modes in the
    // table.
    int driver = -1, mode = -1;
    DetectGraph(driver, mode);
    EXPECT_EQ(driver, c.driver) << (c.adapter ? c.adapter : "unset");
    // A mode has a meaning only together with a driver. When detection fails, driver holds a
    // negative code and the mode is left unchecked.
    if (driver > 0) {
      EXPECT_EQ(mode, c.mode);
    }
    // Reading the result clears it. Without this the failed last case would leave its code for
    // whichever test runs next.
    GraphResult();
  }
}

TEST(GraphStart, EveryModeHasItsSizeColoursAndPages) {
  struct Case {
    const char* adapter;
    int driver, mode, max_x, max_y, max_color, pages;
  };
  // The page counts in the sixteen-colour modes follow from 256 KB of memory at half a byte a
  // pixel. A 640x200 page takes 64000 bytes, so four fit; 640x350 takes 112000, so two fit;
  // 640x480 takes 153600, so only one does.
  const Case cases[] = {
      {"VGA", VGA, VGALo, 639, 199, 15, 4},
      {"VGA", VGA, VGAMed, 639, 349, 15, 2},
      {"VGA", VGA, VGAHi, 639, 479, 15, 1},
      {"EGA", EGA, EGALo, 639, 199, 15, 4},
      {"EGA", EGA, EGAHi, 639, 349, 15, 2},
      {"CGA", CGA, CGAC0, 319, 199, 3, 1},
      {"CGA", CGA, CGAHi, 639, 199, 1, 1},
      {"MCGA", MCGA, MCGAMed, 639, 199, 1, 1},
      {"MCGA", MCGA, MCGAHi, 639, 479, 1, 1},
      {"IBM8514", IBM8514, IBM8514Lo, 639, 479, 255, 1},
      {"IBM8514", IBM8514, IBM8514Hi, 1023, 767, 255, 1},
  };
  for (const Case& c : cases) {
    AdapterEnv env(c.adapter);
    // An assertion, since the size checks below mean nothing without an open mode. Leaving the
    // test here still runs the destructor of env.
    ASSERT_EQ(StartGraph(c.driver, c.mode), grOk) << c.driver << " " << c.mode;
    EXPECT_EQ(GetMaxX(), c.max_x);
    EXPECT_EQ(GetMaxY(), c.max_y);
    EXPECT_EQ(GetMaxColor(), c.max_color);
    const VideoMemory& v = Video();
    EXPECT_EQ(static_cast<int>(v.pages.size()), c.pages);
    // The maximum coordinates and colour are the last valid values, while the video memory holds
    // counts: 639 goes with a width of 640, and colour 15 with 16 colours.
    EXPECT_EQ(v.width, c.max_x + 1);
    EXPECT_EQ(v.height, c.max_y + 1);
    EXPECT_EQ(v.colors, c.max_color + 1);
    EXPECT_FALSE(v.text_mode);
    // Each mode is closed before the next one starts, and the return to text mode is checked for
    // every mode, not just the last.
    CloseGraph();
    EXPECT_TRUE(Video().text_mode);
  }
}

TEST(GraphStart, DetectPicksTheHighestModeAndReportsItBack) {
  AdapterEnv env(nullptr);
  graph_test::RegisterLinkedIn();
  // InitGraph is called directly here because it writes the chosen driver and mode back through
  // its arguments, which the calls to StartGraph can't show. The Detect value must be gone
  // afterwards.
  int driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHi);
  EXPECT_EQ(GetMaxY(), 479);
  CloseGraph();
}

TEST(GraphStart, FailuresGiveTheirResultCodes) {
  struct Case {
    const char* adapter;
    int driver, mode;
    const char* dir;
    bool register_linked;
    int result;
  };
  // Rows differ in what is wrong: hardware the adapter lacks, a mode number beyond the driver's
  // last, an unknown driver number, or a missing file. The last two rows differ only in the
  // directory, which shows that the IBM8514 driver isn't among the linked ones and has to be read
  // from disk.
  const Case cases[] = {
      {"CGA", VGA, VGAMed, PLOTIX_ZUL_DIR, true, grNotDetected},  // no such hardware
      {"EGA", MCGA, MCGAHi, PLOTIX_ZUL_DIR, true, grNotDetected},
      {"VGA", IBM8514, IBM8514Lo, PLOTIX_ZUL_DIR, true, grNotDetected},
      {"VGA", VGA, 3, PLOTIX_ZUL_DIR, true, grInvalidMode},
      {"VGA", 11, 0, PLOTIX_ZUL_DIR, true, grInvalidDriver},
      {"IBM8514", IBM8514, IBM8514Lo, "/nonexistent/dir/", true, grFileNotFound},
      {"IBM8514", IBM8514, IBM8514Lo, PLOTIX_ZUL_DIR, true, grOk},  // IBM8514.ZUL from the directory
  };
  for (const Case& c : cases) {
    AdapterEnv env(c.adapter);
    if (c.register_linked) graph_test::RegisterLinkedIn();
    // Copies are needed because InitGraph overwrites driver on failure. After the first row it
    // holds grNotDetected instead of VGA.
    int driver = c.driver, mode = c.mode;
    InitGraph(driver, mode, c.dir);
    EXPECT_EQ(GraphResult(), c.result) << c.adapter << " driver " << c.driver;
    EXPECT_EQ(GraphResult(), grOk) << "reading the result resets it";
    // A failed start reports its code twice, in the driver argument and as the result, and must
    // leave the screen in text mode.
    if (c.result != grOk) {
      EXPECT_EQ(driver, c.result);
      EXPECT_TRUE(Video().text_mode);
    }
    CloseGraph();
  }
}

TEST(GraphStart, DriverFilesAreCheckedAndFoundInAnyCase) {
  AdapterEnv env("IBM8514");
  const std::string dir = testing::TempDir() + "plotix_drv/";
  std::filesystem::create_directories(dir);
  {
    // The name is in lower case while the real file is IBM8514.ZUL. Getting grInvalidDriver
    // instead of grFileNotFound therefore proves that the file was found and its contents read.
    // The inner block closes the stream, so the text is on disk before InitGraph opens it.
    std::ofstream bad(dir + "ibm8514.zul", std::ios::binary);
    bad << "not a driver";
  }
  int driver = IBM8514, mode = IBM8514Lo;
  InitGraph(driver, mode, ShortString::FromUtf8(dir));
  EXPECT_EQ(GraphResult(), grInvalidDriver);
  // A driver file for other drivers is not this one either.
  const std::string data = e2e::Slurp(std::string(PLOTIX_ZUL_DIR) + "EGAVGA.ZUL");
  // The temporary stream truncates the earlier text and is closed at the end of this statement, so
  // the next InitGraph sees the complete new file. Its contents are a well-formed driver, but for
  // the wrong hardware.
  std::ofstream(dir + "ibm8514.zul", std::ios::binary)
      .write(data.data(), static_cast<std::streamsize>(data.size()));
  // The failed call above replaced driver with its error code, so the number has to be set again.
  driver = IBM8514;
  InitGraph(driver, mode, ShortString::FromUtf8(dir));
  EXPECT_EQ(GraphResult(), grInvalidDriver);
  std::filesystem::remove_all(dir);
}

TEST(GraphStart, RegistrationRejectsBadData) {
  // The remaining 18 bytes are zero. The same block is offered as a driver and as a font, and each
  // function must answer with its own error code.
  const std::uint8_t junk[20] = {'P', 'X'};
  EXPECT_EQ(RegisterBGIdriver(junk), grInvalidDriver);
  EXPECT_EQ(RegisterBGIfont(junk), grInvalidFont);
  // Success returns the number of the driver or font found in the data, not grOk. The data shared
  // by EGA and VGA answers with EGA.
  EXPECT_EQ(RegisterBGIdriver(EGAVGADriverData()), EGA);
  EXPECT_EQ(RegisterBGIdriver(CGADriverData()), CGA);
  EXPECT_EQ(RegisterBGIfont(SmallFontData()), SmallFont);
  EXPECT_EQ(RegisterBGIfont(TriplexFontData()), TriplexFont);
  // Drops the code left by the rejected data, so that it doesn't reach another test.
  GraphResult();
}

TEST(GraphStart, ScreenThatCannotOpenIsNotDetected) {
  // Static, so that the lambda below can set it without a capture.
  static bool closed = false;
  ScreenOpen = [](VideoMemory&) { return false; };
  ScreenClose = [] { closed = true; };
  EXPECT_EQ(StartGraph(), grNotDetected);
  EXPECT_TRUE(Video().text_mode);
  // Accepts only if the video memory already describes the 640x350 graphics mode when the hook is
  // called. If the hook ran before the mode was set up, it would return false and StartGraph would
  // fail.
  ScreenOpen = [](VideoMemory& v) { return !v.text_mode && v.width == 640 && v.height == 350; };
  EXPECT_EQ(StartGraph(), grOk);
  CloseGraph();
  EXPECT_TRUE(closed);
  // The hooks are global. Left in place, they would be called by every later test that starts or
  // closes graphics.
  ScreenOpen = nullptr;
  ScreenClose = nullptr;
}

TEST(GraphStart, DrawingBeforeInitIsReported) {
  // Makes the starting state certain whatever ran before: no mode is open, and no older code is
  // waiting to be mistaken for the one Line sets.
  CloseGraph();
  GraphResult();
  Line(0, 0, 10, 10);
  EXPECT_EQ(GraphResult(), grNoInitGraph);
}

TEST(GraphStart, EveryResultCodeHasAMessage) {
  for (int code : {grOk, grNoInitGraph, grNotDetected, grFileNotFound, grInvalidDriver, grNoLoadMem,
                   grFontNotFound, grInvalidMode, grError, grInvalidFont, grInvalidFontNum}) {
    EXPECT_FALSE(GraphErrorMsg(code).Empty()) << code;
  }
  EXPECT_NE(GraphErrorMsg(grNotDetected), GraphErrorMsg(grFileNotFound));
}

// The fixture starts in 640x350 with 16 colours, which the viewport limits and the loop over the
// palette rely on.
TEST_F(GraphTest, DefaultsAndPalette) {
  EXPECT_EQ(GetColor(), 15);
  ViewPortType vp;
  GetViewSettings(vp);
  EXPECT_EQ(vp.x2, 639);
  EXPECT_EQ(vp.y2, 349);
  EXPECT_TRUE(vp.clip);
  for (int c = 0; c < 16; ++c)
    EXPECT_EQ(Video().palette[c], kEgaPalette[c]) << c;
  // The counter has to grow on a palette change as well, although no pixel is written, because a
  // picture on display depends on both.
  const auto before = Video().generation;
  SetBkColor(Blue);
  // The background colour is a change of palette entry 0. Pixels of value 0 take the new colour
  // without being redrawn.
  EXPECT_EQ(Video().palette[0], kEgaPalette[Blue]);
  EXPECT_GT(Video().generation, before);
  SetPalette(1, 63);  // white for colour 1
  EXPECT_EQ(Video().palette[1], 0xFFFFFFu);
  // The first argument names the palette register, not the colour. Colour 1 was pointed at 63 just
  // above, so it's the one that turns red; without that call this check would fail. Components run
  // from 0 to 63, and 63 becomes 0xFF.
  SetRGBPalette(63, 63, 0, 0);
  EXPECT_EQ(Video().palette[1], 0xFF0000u);
}

TEST_F(GraphTest, PagesSwitchWhereDrawingGoesAndWhatIsShown) {
  SetActivePage(1);
  PutPixel(5, 5, 9);
  // Pages are stored a byte to a pixel, row after row: (5, 5) lies at 5 * 640 + 5 = 3205. Page 0
  // is checked at the same index to show that only the active page was written.
  EXPECT_EQ(Video().pages[1][5 * 640 + 5], 9);
  EXPECT_EQ(Video().pages[0][5 * 640 + 5], 0);
  SetVisualPage(1);
  // Drawing and showing are separate settings: page 1 was drawn to before it became visible.
  EXPECT_EQ(Video().visual_page, 1);
  SetActivePage(2);  // 640x350 has two pages only
  EXPECT_EQ(Video().active_page, 1);
}

// --- Images -------------------------------------------------------------------------------------

TEST(ImageSizeTest, PlanarSizesAndTheLimit) {
  struct Case {
    const char* adapter;
    int driver, mode, x1, y1, x2, y2;
    unsigned size;
  };
  // A size is 4 header bytes, the rows, and 2 closing bytes. Planar rows take 4 planes of whole
  // bytes: 640 pixels need 80 bytes a plane, so 195 rows give 4 + 320 * 195 + 2 = 62406. At 205
  // rows the sum is 65606, over 16 bits, and the answer is 0xFFFF. CGA packs 8 or 4 pixels into a
  // byte, and the 256-colour mode stores one.
  const Case cases[] = {
      {"VGA", VGA, VGAMed, 0, 0, 639, 349, 0xFFFF},  // 112006 bytes: above 64 KB
      {"VGA", VGA, VGAMed, 0, 0, 639, 194, 62406},   // the first slice of a full screen
      {"VGA", VGA, VGAMed, 0, 0, 639, 204, 65606 > 0xFFFF ? 0xFFFF : 65606},
      {"VGA", VGA, VGAMed, 0, 0, 0, 0, 4 + 4 + 2},
      {"VGA", VGA, VGAMed, 10, 10, 18, 10, 4 + 4 * 2 + 2},      // 9 pixels need 2 bytes a plane
      {"VGA", VGA, VGAMed, 18, 12, 10, 10, 4 + 4 * 2 * 3 + 2},  // corners in any order
      {"CGA", CGA, CGAHi, 0, 0, 639, 199, 4 + 80 * 200 + 2},
      {"CGA", CGA, CGAC1, 0, 0, 319, 199, 4 + 80 * 200 + 2},
      {"IBM8514", IBM8514, IBM8514Lo, 0, 0, 99, 99, 4 + 100 * 100 + 2},
  };
  for (const Case& c : cases) {
    AdapterEnv env(c.adapter);
    ASSERT_EQ(StartGraph(c.driver, c.mode), grOk);
    EXPECT_EQ(ImageSize(c.x1, c.y1, c.x2, c.y2), c.size) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    CloseGraph();
  }
  // The whole 640x350 screen, counted without the limit: 4 planes of 80 bytes, 350 rows.
  EXPECT_EQ(4 + 4 * 80 * 350 + 2, 112006);
}

TEST(ImageTest, HeaderAndPlanarLayout) {
  ASSERT_EQ(StartGraph(), grOk);
  // Colour 5 (planes 0 and 2) in the first pixel, colour 8 (plane 3) in the ninth.
  PutPixel(0, 0, 5);
  // The ninth pixel is the first one in the second byte of a plane, so both pixels appear as 0x80,
  // the highest bit. This fixes the bit order and the byte order at once.
  PutPixel(8, 0, 8);
  // Ten pixels need 2 bytes a plane, so the buffer has 4 + 2 * 4 * 2 + 2 = 22 bytes. They start as
  // zero, which makes the comparison of the empty row and the closing bytes definite.
  std::vector<std::uint8_t> img(ImageSize(0, 0, 9, 1));
  GetImage(0, 0, 9, 1, img.data());
  const std::vector<std::uint8_t> expected = {9,    0,    1, 0,                       // width - 1, height - 1
                                              0x80, 0x00, 0, 0, 0x80, 0x00, 0, 0x80,  // row 0: planes 0..3
                                              0,    0,    0, 0, 0,    0,    0, 0,     // row 1
                                              0,    0};
  EXPECT_EQ(img, expected);
  CloseGraph();
}

TEST(ImageTest, GetPutRoundTripsInEveryModeAndPutOperation) {
  struct Mode {
    const char* adapter;
    int driver, mode;
  };
  // One mode for each way of packing pixels: four planes, two bits a pixel, one bit a pixel and a
  // whole byte a pixel.
  const Mode modes[] = {
      {"VGA", VGA, VGAMed}, {"CGA", CGA, CGAC2}, {"CGA", CGA, CGAHi}, {"IBM8514", IBM8514, IBM8514Lo}};
  struct Rect {
    int x1, y1, x2, y2;
  };
  // Widths are 1, 7, 8, 9, 17, 101 and 601 pixels, so rows end just before, at and just after a
  // byte boundary, and start at different bits. In the 320-pixel mode the last one also runs past
  // the right edge, both when read and when put.
  const Rect rects[] = {{0, 0, 0, 0},     {3, 7, 3 + 6, 7},     {5, 2, 5 + 7, 9},
                        {1, 1, 1 + 8, 4}, {13, 5, 13 + 16, 30}, {100, 50, 100 + 100, 50 + 60},
                        {2, 3, 2 + 600, 3 + 4}};  // rows of 256 pixels a step and a rest
  // Runs on through all cases, so the source and the destination never share a picture. If they
  // did, a put that changed nothing could pass.
  std::uint32_t seed = 1;
  for (const Mode& m : modes) {
    AdapterEnv env(m.adapter);
    ASSERT_EQ(StartGraph(m.driver, m.mode), grOk);
    // Limits the inverted value for NotPut, since ~s sets all the higher bits of an int. In 16
    // colours 5 becomes ~5 & 15 = 10.
    const int mask = GetMaxColor();
    for (const Rect& r : rects) {
      // Counts on the five operations having consecutive values from CopyPut to NotPut.
      for (int op = CopyPut; op <= NotPut; ++op) {
        FillRandom(seed++);
        std::vector<std::uint8_t> img(ImageSize(r.x1, r.y1, r.x2, r.y2));
        GetImage(r.x1, r.y1, r.x2, r.y2, img.data());
        // Taken before the second fill wipes the source, as the expected values are computed from
        // it.
        const auto src = PageCopy();
        FillRandom(seed++);
        const auto dst = PageCopy();
        const int tx = 37, ty = 21;  // somewhere else, at an odd offset
        PutImage(tx, ty, img.data(), op);
        const auto after = PageCopy();
        const int w = Video().width;
        for (int y = 0; y < Video().height; ++y)
          for (int x = 0; x < w; ++x) {
            // Maps a screen pixel back to its source: x = 37 gives r.x1 and x = 38 the pixel after
            // it. Going over the whole page, not just the target rectangle, also catches writes
            // beside it.
            const int sx = x - tx + r.x1, sy = y - ty + r.y1;
            const bool inside = sx >= r.x1 && sx <= r.x2 && sy >= r.y1 && sy <= r.y2;
            const int d = dst[y * w + x];
            int want = d;
            if (inside) {
              const int s = src[sy * w + sx];
              want = op == CopyPut  ? s
                     : op == XORPut ? (d ^ s)
                     : op == OrPut  ? (d | s)
                     : op == AndPut ? (d & s)
                                    : (~s & mask);
            }
            ASSERT_EQ(after[y * w + x], want) << m.adapter << " op " << op << " at " << x << "," << y;
          }
      }
    }
    CloseGraph();
  }
}

TEST_F(GraphTest, FullScreenInSlicesRoundTrips) {
  FillRandom(42);
  const auto original = PageCopy();
  // The full screen does not fit one image: save it as two slices of rows as windows do.
  ASSERT_EQ(ImageSize(0, 0, 639, 349), 0xFFFF);
  // The slices meet without overlap: rows 0 to 194 take 62406 bytes and the 155 rows from 195 take
  // 4 + 320 * 155 + 2 = 49606, both below the limit.
  std::vector<std::uint8_t> top(ImageSize(0, 0, 639, 194)), bottom(ImageSize(0, 195, 639, 349));
  GetImage(0, 0, 639, 194, top.data());
  GetImage(0, 195, 639, 349, bottom.data());
  // Empties the page between saving and restoring, so that pixels a put left out can't match by
  // having stayed there.
  ClearDevice();
  PutImage(0, 0, top.data(), CopyPut);
  PutImage(0, 195, bottom.data(), CopyPut);
  EXPECT_EQ(PageCopy(), original);
}

TEST_F(GraphTest, ImagesAreClippedAtTheScreenNotTheViewport) {
  FillRandom(7);
  const auto src = PageCopy();
  // Half of it lies left of the screen: those pixels read as 0.
  std::vector<std::uint8_t> half(ImageSize(0, 0, 19, 9));
  // The buffer was measured for 0 to 19 but fits, because -10 to 9 is also 20 pixels wide. Image
  // column 10 holds screen column 0.
  GetImage(-10, 0, 9, 9, half.data());
  ClearDevice();
  PutImage(200, 200, half.data(), CopyPut);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(GetPixel(200 + x, 200 + y), x < 10 ? 0 : src[y * 640 + x - 10]) << x << "," << y;
  // Put across the bottom-right corner of the screen from inside a small viewport: only the
  // screen cuts it.
  std::vector<std::uint8_t> whole(ImageSize(0, 0, 19, 9));
  FillRandom(8);
  const auto src2 = PageCopy();
  GetImage(0, 0, 19, 9, whole.data());
  // Gives the page one known colour after the image was taken, so that any stray pixel shows up in
  // the later count.
  SetFillStyle(SolidFill, 0);
  Bar(0, 0, 639, 349);
  const auto before = PageCopy();
  // Image positions are still relative to the viewport: 530 + 100 = 630 and 245 + 100 = 345. The
  // target lies far outside this small viewport, so clipping to it would draw nothing at all.
  SetViewPort(100, 100, 120, 110, true);
  PutImage(530, 245, whole.data(), CopyPut);  // screen (630, 345)
  // GetPixel also counts from the viewport's corner. The full viewport makes its coordinates equal
  // to those of the screen again.
  SetViewPort(0, 0, 639, 349, true);
  for (int y = 345; y < 350; ++y)
    for (int x = 630; x < 640; ++x)
      EXPECT_EQ(GetPixel(x, y), src2[(y - 345) * 640 + x - 630]);
  // Of the 20x10 image only 10x5 pixels lie on the screen. A row that wrapped past the right edge
  // would land at the left and be counted here.
  int changed_outside = 0;
  const auto after = PageCopy();
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      if (!(x >= 630 && y >= 345)) changed_outside += after[y * 640 + x] != before[y * 640 + x];
  EXPECT_EQ(changed_outside, 0);
}

TEST_F(GraphTest, CopyAreaMovesOverlappingRectanglesWithinTheClip) {
  struct Case {
    int vx1, vy1, vx2, vy2;  // viewport, clipping on
    int x1, y1, x2, y2, x, y;
  };
  const Case cases[] = {
      {0, 0, 639, 349, 10, 20, 300, 200, 10, 12},     // up by 8 rows, overlapping
      {0, 0, 639, 349, 10, 20, 300, 200, 10, 31},     // down, overlapping
      {0, 0, 639, 349, 10, 20, 300, 200, 3, 20},      // left within rows
      {0, 0, 639, 349, 10, 20, 300, 200, 17, 20},     // right within rows
      {100, 50, 400, 250, 0, 10, 300, 200, 0, 0},     // a page moved up inside its view
      {100, 50, 400, 250, 200, 150, 290, 199, 250, 180},  // destination sticks out of the view
      {100, 50, 400, 250, -20, -5, 40, 30, 10, 10},   // source partly outside the view
  };
  for (const Case& c : cases) {
    SetViewPort(0, 0, 639, 349, true);
    FillRandom(11);
    // The untouched page is the reference for overlapping moves. A copy made in the wrong
    // direction would read rows it had already overwritten and differ from it.
    const auto before = PageCopy();
    SetViewPort(c.vx1, c.vy1, c.vx2, c.vy2, true);
    // Both rectangles are given relative to the viewport. In the fifth case view row 10 goes to
    // view row 0, which is screen row 60 going to row 50.
    CopyArea(c.x1, c.y1, c.x2, c.y2, c.x, c.y);
    const auto after = PageCopy();
    int copied = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        // Screen pixel (x, y) as a destination, and where its source is.
        const int sx = x - (c.x - c.x1), sy = y - (c.y - c.y1);
        // A pixel moves only if its source and its destination both lie in the viewport. Otherwise
        // the destination must keep what it had.
        auto inside = [&](int px, int py) { return px >= c.vx1 && px <= c.vx2 && py >= c.vy1 && py <= c.vy2; };
        const bool in_rect = sx >= c.vx1 + c.x1 && sx <= c.vx1 + c.x2 && sy >= c.vy1 + c.y1 && sy <= c.vy1 + c.y2;
        const bool moved = in_rect && inside(x, y) && inside(sx, sy);
        copied += moved;
        ASSERT_EQ(after[y * 640 + x], moved ? before[sy * 640 + sx] : before[y * 640 + x])
            << "case " << (&c - cases) << " at " << x << "," << y;
      }
    // Guards against a case in which nothing qualifies to move and the loop above would prove
    // nothing.
    EXPECT_GT(copied, 0);
  }
}

// --- Lines, bars, clipping ----------------------------------------------------------------------

TEST_F(GraphTest, BarChangesExactlyItsPixelsInAnyCornerOrder) {
  // Includes swapped corners, a single pixel, a full row and a bar past the screen's corner. The
  // last is cut to 630..639 by 340..349, which is 100 pixels.
  const int cases[][4] = {
      {10, 10, 20, 15}, {20, 15, 10, 10}, {5, 5, 5, 5}, {0, 0, 639, 0}, {630, 340, 700, 400}};
  SetFillStyle(SolidFill, 9);
  for (const auto& c : cases) {
    ClearDevice();
    const auto before = PageCopy();
    Bar(c[0], c[1], c[2], c[3]);
    const int x1 = std::min(c[0], c[2]), x2 = std::min(std::max(c[0], c[2]), 639);
    const int y1 = std::min(c[1], c[3]), y2 = std::min(std::max(c[1], c[3]), 349);
    // The page was cleared and the bar is colour 9, so each painted pixel counts as a difference.
    // An equal count with both corners set leaves no room for extra or missing pixels.
    EXPECT_EQ(CountDifferent(before, PageCopy()), (x2 - x1 + 1) * (y2 - y1 + 1));
    EXPECT_EQ(GetPixel(x1, y1), 9);
    EXPECT_EQ(GetPixel(x2, y2), 9);
  }
}

TEST_F(GraphTest, NothingIsDrawnOutsideTheViewport) {
  SetFillStyle(SolidFill, 6);  // sentinel colour everywhere
  Bar(0, 0, 639, 349);
  SetViewPort(100, 50, 199, 149, true);
  ClearViewPort();
  SetColor(15);
  SetFillStyle(XHatchFill, 14);
  // The range begins and ends beyond the 100-pixel viewport, so shapes fall wholly outside, across
  // each edge and inside.
  for (int i = -200; i <= 300; i += 37) {
    Line(-150, i, 250, 200 - i);
    Rectangle(i, i / 2, i + 80, i / 2 + 60);
    Bar(i, -20, i + 30, 160);
    Circle(i, 50, 70);
  }
  SetLineStyle(SolidLn, 0, ThickWidth);
  // A thick line covers one row on either side. At y = -1 its lowest row is row 0, which may be
  // drawn, while the two above it must be cut.
  Line(-5, -1, 100, -1);
  Rectangle(-1, -1, 100, 100);
  OutTextXY(90, 90, "Text");
  SetTextStyle(TriplexFont, HorizDir, 0);
  OutTextXY(60, 80, "Triplex");
  // The nearest pixels beyond the left and right edges: a viewport 100 wide ends at x = 99.
  PutPixel(-1, 0, 15);
  PutPixel(100, 0, 15);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 100 && x <= 199 && y >= 50 && y <= 149;
      if (!inside) {
        // Reads the page directly, because the small viewport is still set and GetPixel would
        // count from its corner.
        ASSERT_EQ(Video().pages[0][y * 640 + x], 6) << x << "," << y;
      }
    }
}

TEST_F(GraphTest, XorDrawnTwiceRestoresThePage) {
  FillRandom(3);
  const auto original = PageCopy();
  SetWriteMode(XORPut);
  SetColor(11);
  // Both thicknesses run on the same random page. A shape that stored its colour instead of
  // combining it, or that hit other pixels the second time, would leave a mark.
  for (int thick : {NormWidth, ThickWidth}) {
    SetLineStyle(DashedLn, 0, thick);
    for (int pass = 0; pass < 2; ++pass) {
      Rectangle(10, 10, 200, 100);
      Rectangle(300, 30, 300, 90);  // one pixel wide
      Line(5, 300, 600, 20);
      Line(600, 20, 5, 300);  // the same line from its other end
      Line(400, 5, 400, 340);
      // LineRel moves the pen, so the start is set again in each pass. Otherwise the second line
      // would begin at (120, 230) and not cancel the first.
      MoveTo(20, 200);
      LineRel(100, 30);
    }
    EXPECT_EQ(PageCopy(), original) << "thickness " << thick;
  }
  // With the copy mode back, the corner must be exactly 11. XOR would give 11 combined with
  // whatever the random page holds there.
  SetWriteMode(CopyPut);
  SetLineStyle(SolidLn, 0, NormWidth);
  Rectangle(10, 10, 200, 100);
  EXPECT_EQ(GetPixel(10, 10), 11);
}

TEST_F(GraphTest, LinePatternsAndThickness) {
  struct Case {
    int style;
    std::uint16_t user;
  };
  const Case cases[] = {{SolidLn, 0}, {DottedLn, 0}, {CenterLn, 0}, {DashedLn, 0}, {UserBitLn, 0xA5C3}};
  for (const Case& c : cases) {
    ClearDevice();
    SetLineStyle(c.style, c.user, NormWidth);
    // 32 pixels show the 16-bit pattern twice, so its repetition is checked too.
    Line(0, 10, 31, 10);
    LineSettingsType ls;
    GetLineSettings(ls);
    // Bit 15 belongs to the first pixel. 0xA5C3 starts 1010, so x = 0 and x = 2 are set and x = 1
    // and x = 3 are not; x = 16 uses bit 15 again.
    for (int x = 0; x < 32; ++x)
      EXPECT_EQ(GetPixel(x, 10) != 0, (ls.pattern >> (15 - x % 16) & 1) != 0) << c.style << " x " << x;
  }
  LineSettingsType ls;
  // The loop ended with the user pattern, which must be reported as it was given.
  GetLineSettings(ls);
  EXPECT_EQ(ls.pattern, 0xA5C3);
  ClearDevice();
  SetLineStyle(SolidLn, 0, ThickWidth);
  Line(10, 20, 50, 20);
  Line(100, 10, 100, 60);
  // Thickness is spread around the given line: rows 19 to 21 are set for y = 20, and row 22 stays
  // empty. An upright line widens sideways in the same way.
  for (int dy = -1; dy <= 1; ++dy)
    EXPECT_EQ(GetPixel(30, 20 + dy), 15);
  EXPECT_EQ(GetPixel(30, 22), 0);
  for (int dx = -1; dx <= 1; ++dx)
    EXPECT_EQ(GetPixel(100 + dx, 30), 15);
}

TEST_F(GraphTest, LinesIncludeBothEndsAndAreTheSameBothWays) {
  std::mt19937 rng(5);
  for (int i = 0; i < 200; ++i) {
    const int x1 = rng() % 640, y1 = rng() % 350, x2 = rng() % 640, y2 = rng() % 350;
    ClearDevice();
    Line(x1, y1, x2, y2);
    const auto forward = PageCopy();
    ClearDevice();
    Line(x2, y2, x1, y1);
    // Where the ideal line runs midway between two pixels, the choice must not depend on the
    // direction of drawing. Comparing whole pages shows a single pixel chosen differently.
    ASSERT_EQ(PageCopy(), forward);
    ASSERT_EQ(GetPixel(x1, y1), 15);
    ASSERT_EQ(GetPixel(x2, y2), 15);
    // One pixel per step along the longer axis.
    int n = 0;
    for (std::uint8_t p : forward)
      n += p != 0;
    // For a distance of 10 across and 4 down, 11 pixels are expected. More would mean doubled
    // steps, fewer would mean gaps.
    ASSERT_EQ(n, std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1);
  }
}

TEST(CircleTest, RadiusFollowsTheAspectRatio) {
  struct Case {
    const char* adapter;
    int driver, mode, r, ry;
  };
  // The radius is measured across, and the upright one is scaled to keep the circle round on a 4:3
  // screen. At 640x350 the ratio is about 0.729 and 40 gives 29; at 640x200 it's about 0.417 and
  // 48 gives 20.
  const Case cases[] = {
      {"VGA", VGA, VGAHi, 40, 40}, {"VGA", VGA, VGAMed, 40, 29}, {"VGA", VGA, VGALo, 48, 20}};
  for (const Case& c : cases) {
    AdapterEnv env(c.adapter);
    ASSERT_EQ(StartGraph(c.driver, c.mode), grOk);
    Circle(100, 100, c.r);
    EXPECT_EQ(GetPixel(100 + c.r, 100), 15);
    EXPECT_EQ(GetPixel(100 - c.r, 100), 15);
    EXPECT_EQ(GetPixel(100, 100 - c.ry), 15);
    EXPECT_EQ(GetPixel(100, 100 + c.ry), 15);
    // The pixel just beyond the top and right must be empty, which catches a radius that is too
    // large by one.
    EXPECT_EQ(GetPixel(100, 100 - c.ry - 1), 0);
    EXPECT_EQ(GetPixel(100 + c.r + 1, 100), 0);
    CloseGraph();
  }
}

// --- Text -----------------------------------------------------------------------------------------

TEST_F(GraphTest, TextMetricsFollowFontSizeAndUserScale) {
  SetTextStyle(DefaultFont, HorizDir, 1);
  // The bitmap font has 8x8 cells: five characters give 40. At size 3 two characters give 2 * 8 *
  // 3 = 48.
  EXPECT_EQ(TextWidth("Hello"), 40);
  EXPECT_EQ(TextHeight("Hello"), 8);
  SetTextStyle(DefaultFont, HorizDir, 3);
  EXPECT_EQ(TextWidth("Hi"), 48);
  EXPECT_EQ(TextHeight("Hi"), 24);
  struct Case {
    int font, height;
  };
  for (const Case& c : {Case{TriplexFont, 27}, Case{SmallFont, 8}, Case{SansSerifFont, 32},
                        Case{GothicFont, 32}, Case{BoldFont, 32}}) {
    // A scale of 1:1 makes the height equal to the font's own units, which is what the table
    // lists. The scale is set first and then selected by UserCharSize.
    SetUserCharSize(1, 1, 1, 1);
    SetTextStyle(c.font, HorizDir, UserCharSize);
    EXPECT_EQ(GraphResult(), grOk);
    EXPECT_EQ(TextHeight("A"), c.height) << c.font;
    const int w = TextWidth("Привет, мир");
    // Widths add up character by character, so text may be split and drawn in parts without a
    // shift.
    EXPECT_EQ(w, TextWidth("Привет") + TextWidth(", мир"));
    SetUserCharSize(2, 1, 3, 1);
    SetTextStyle(c.font, HorizDir, UserCharSize);
    EXPECT_EQ(TextHeight("A"), c.height * 3);
    // The scale is 2 across and 3 down. The tolerance amounts to one pixel of rounding for each of
    // the 11 characters.
    EXPECT_NEAR(TextWidth("Привет, мир"), 2 * w, 11);
  }
}

TEST_F(GraphTest, OutTextMovesThePenOnlyForLeftJustifiedText) {
  MoveTo(10, 20);
  OutText("abc");
  EXPECT_EQ(GetX(), 10 + 24);
  EXPECT_EQ(GetY(), 20);
  // Centred text has no end for the pen to move to, so x stays at the 34 reached by the first
  // call.
  SetTextJustify(CenterText, TopText);
  OutText("abc");
  EXPECT_EQ(GetX(), 34);
  OutTextXY(100, 100, "abc");
  EXPECT_EQ(GetX(), 34);
}

TEST_F(GraphTest, BitmapCharactersThatDoNotFitTheViewportAreLeftOut) {
  SetViewPort(0, 0, 19, 19, true);
  OutTextXY(0, 0, ShortString::Chars(0xDB, 3));  // full blocks; the third would cross x = 19
  EXPECT_EQ(GetPixel(15, 3), 15);
  // A character is dropped whole: columns 16 to 19 lie inside the viewport and still stay empty.
  for (int x = 16; x < 24; ++x)
    EXPECT_EQ(GetPixel(x, 3), 0) << x;
  // Without clipping the same viewport limits nothing, and the third block covers columns 16 to
  // 23.
  SetViewPort(0, 0, 19, 19, false);
  OutTextXY(0, 0, ShortString::Chars(0xDB, 3));
  EXPECT_EQ(GetPixel(20, 3), 15);
}

TEST_F(GraphTest, EveryCodeOfEveryStrokedFontDrawsSomething) {
  for (int font = TriplexFont; font <= BoldFont; ++font) {
    SetUserCharSize(1, 1, 1, 1);
    SetTextStyle(font, HorizDir, UserCharSize);
    ASSERT_EQ(GraphResult(), grOk) << font;
    // The space at code 32 is outside the range, as it has nothing to draw.
    for (int c = 33; c < 255; ++c) {
      ClearDevice();
      OutTextXY(50, 50, ShortString::Chars(static_cast<std::uint8_t>(c), 1));
      int n = 0;
      for (std::uint8_t p : Video().pages[0])
        n += p != 0;
      EXPECT_GT(n, 0) << "font " << font << " code " << c;
      EXPECT_GT(TextWidth(ShortString::Chars(static_cast<std::uint8_t>(c), 1)), 0);
    }
  }
}

TEST_F(GraphTest, FontErrors) {
  SetTextStyle(11, HorizDir, 1);
  EXPECT_EQ(GraphResult(), grInvalidFontNum);
  // Graphics must be closed and started again, because the directory searched for font files is
  // given to InitGraph.
  CloseGraph();
  // A directory without font files: the stroked font is not found and the bitmap font is used.
  graph_test::RegisterLinkedIn();
  int driver = VGA, mode = VGAMed;
  InitGraph(driver, mode, "/nonexistent/");
  ASSERT_EQ(GraphResult(), grOk);
  SetTextStyle(GothicFont, HorizDir, 1);
  TextSettingsType ts;
  // Reading the settings doesn't clear the result, so the code from SetTextStyle is still there
  // for the next check.
  GetTextSettings(ts);
  EXPECT_EQ(GraphResult(), grFontNotFound);
  EXPECT_EQ(ts.font, DefaultFont);
  SetTextStyle(TriplexFont, HorizDir, 1);  // linked in
  GetTextSettings(ts);
  EXPECT_EQ(ts.font, TriplexFont);
}

TEST(StrokeFontTest, DamagedFontDataIsRejectedOrDrawsSafely) {
  ASSERT_EQ(StartGraph(), grOk);
  const auto good = SmallFontData();
  ASSERT_NE(graph_detail::ParseStrokeFont(good), nullptr);
  std::vector<std::uint8_t> data(good.begin(), good.end());
  EXPECT_EQ(graph_detail::ParseStrokeFont(std::span(data.data(), 100)), nullptr);
  // One missing byte at the end is enough for rejection, so the parser has to compare the lengths
  // in the data with the size it was given.
  EXPECT_EQ(graph_detail::ParseStrokeFont(std::span(data.data(), data.size() - 1)), nullptr);
  std::mt19937 rng(11);
  // Eight random bytes are replaced in each of 300 copies. Damage to the strokes may leave a font
  // that is still accepted, and that is the case worth drawing.
  for (int i = 0; i < 300; ++i) {
    std::vector<std::uint8_t> bad = data;
    for (int k = 0; k < 8; ++k)
      bad[rng() % bad.size()] = static_cast<std::uint8_t>(rng());
    // Nothing is compared after acceptance. The demand is that measuring and drawing return
    // without reading or writing out of bounds.
    if (RegisterBGIfont(bad) == SmallFont) {
      SetTextStyle(SmallFont, HorizDir, 4);
      ShortString all;
      // 255 codes fill the string to its maximum length and use every character but code 0, so
      // damage anywhere in their strokes is reached.
      for (int c = 1; c < 256; ++c)
        all.Append(static_cast<std::uint8_t>(c));
      OutTextXY(-10, 100, all);
      TextWidth(all);
    }
    GraphResult();
  }
  // Puts the intact font in place of the last damaged one that was accepted.
  RegisterBGIfont(good);
  CloseGraph();
}

// A cell one font unit tall drawn hundreds of pixels high makes every unit that many pixels:
// the tallest cell the format allows must still measure and draw a line of the widest
// characters at the largest size; a taller one is not a font.
TEST(StrokeFontTest, CellHeightIsLimitedSoALineStaysMeasurable) {
  ASSERT_EQ(StartGraph(), grOk);
  const auto good = SmallFontData();
  std::vector<std::uint8_t> font(good.begin(), good.end());
  font[14] = 0xFF;  // top -1
  font[15] = 0;     // bottom 0: one unit
  // The widths are one byte for each of the 256 codes, and 255 is the largest such a byte can
  // hold.
  for (int c = 0; c < 256; ++c)
    font[532 + c] = 255;
  // Builds a fresh copy with the cell height stored low byte first: 1000 is written as 0xE8, 0x03.
  auto with_height = [&](int h) {
    std::vector<std::uint8_t> f = font;
    f[16] = static_cast<std::uint8_t>(h);
    f[17] = static_cast<std::uint8_t>(h >> 8);
    return f;
  };
  // 256 is the first height over the limit, and 65535 the largest that two bytes can state.
  for (int h : {256, 1000, 65535}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(graph_detail::ParseStrokeFont(with_height(h)), nullptr);
    EXPECT_EQ(RegisterBGIfont(with_height(h)), grInvalidFont);
    EXPECT_EQ(GraphResult(), grInvalidFont);
  }
  ASSERT_EQ(RegisterBGIfont(with_height(255)), SmallFont);
  SetTextStyle(SmallFont, HorizDir, 10);  // 4 times the font's own size
  // With this string the width is 66325500 pixels, far above 16 bits but within a 32-bit int. A
  // larger cell height would bring the sum nearer to overflow.
  ShortString all;
  for (int c = 1; c < 256; ++c)
    all.Append(static_cast<std::uint8_t>(c));
  // 255 units of 255 pixels each, four times over, for each of the 255 characters.
  EXPECT_EQ(TextWidth(all), 255 * 255 * 4 * 255);
  // The cell is one unit tall and a unit is 255 pixels, so four times the size gives 1020.
  EXPECT_EQ(TextHeight(all), 255 * 4);
  OutTextXY(-100, 0, all);
  // Turned text puts the huge width on the other axis, so the clipping of both coordinates is
  // exercised.
  SetTextStyle(SmallFont, VertDir, 10);
  OutTextXY(0, 300, all);
  EXPECT_EQ(GraphResult(), grOk);
  RegisterBGIfont(good);
  CloseGraph();
}

}  // namespace
