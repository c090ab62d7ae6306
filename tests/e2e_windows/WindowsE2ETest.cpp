// End-to-end runs of the window demonstration program (WindowsDemo.cpp), headless with input
// scripts: the screenshots after closing, activating, moving, maximising and restoring are
// compared byte for byte with the screen before, or with the screen of a run that built the
// same scene directly.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;

using e2e::RunResult;

using e2e::Slurp;

// Each run needs its own name, since tests hold several results and read their screenshots side by
// side. Both env and args are one string with blanks between the words: "PLOTIX_HEAP=160000
// PLOTIX_XMS=0" sets two variables. Left out, they stand for the program's default mode.
RunResult RunDemo(const std::string& name, const std::string& script, const std::string& env = "",
                  const std::string& args = "") {
  e2e::RunOptions o;
  o.name = name;
  o.args = e2e::Words(args);
  o.env = e2e::Words(env);
  return e2e::Run(WINDOWS_DEMO, script, o);
}

using e2e::SamePixels;

TEST(WindowsE2E, ClosingWindowsRestoresEveryBackground) {
  const RunResult r = RunDemo("close", e2e::Script()
                                           .Shot("s0.png")
                                           .Key("1")
                                           .Shot("s1.png")
                                           .Key("2")
                                           .Key("3")
                                           .Shot("s3.png")
                                           .Key("x")
                                           .Key("c")
                                           .Shot("s5.png")
                                           .Key("z")
                                           .Shot("s6.png")
                                           .Key("Esc"));
  // ASSERT leaves the test here, so a run that ended badly is reported with its error output and
  // no screenshots are compared.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // These two inequalities give the equalities below their weight: if the keys opened nothing,
  // every screenshot would be alike and the comparisons would still pass.
  EXPECT_FALSE(SamePixels(r.Shot("s0.png"), r.Shot("s1.png")));
  EXPECT_FALSE(SamePixels(r.Shot("s1.png"), r.Shot("s3.png")));
  // The second window went from under the third; then the third; only the first is left.
  EXPECT_TRUE(SamePixels(r.Shot("s1.png"), r.Shot("s5.png")));
  // With the last window closed the screen must be the one from before the first key, so each
  // saved background went back whole and to its place.
  EXPECT_TRUE(SamePixels(r.Shot("s0.png"), r.Shot("s6.png")));
  // Closing the lower window left the same picture as never opening it.
  const RunResult direct = RunDemo("close_direct", e2e::Script().Key("1").Key("3").Shot("s.png").Key("Esc"));
  const RunResult lower =
      RunDemo("close_lower", e2e::Script().Key("1").Key("2").Key("3").Key("x").Shot("s.png").Key("Esc"));
  EXPECT_TRUE(SamePixels(direct.Shot("s.png"), lower.Shot("s.png")));
}

TEST(WindowsE2E, ClickingACoveredWindowBringsItOnTop) {
  const RunResult r =
      RunDemo("activate", e2e::Script().Key("1").Key("2").Click(100, 100).Shot("s.png").Key("Esc"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The rectangle is left, top, right, bottom. The click at (100, 100) lies within 60..330 by
  // 40..220, so the hit must name the first window although the second was opened after it.
  EXPECT_TRUE(r.Says("hit 32 0 0 rect 60 40 330 220")) << r.out;
  // Opening 2 and then 1 puts the first window on top from the start, which is the stacking the
  // click has to reach.
  const RunResult direct =
      RunDemo("activate_direct", e2e::Script().Key("2").Key("1").Shot("s.png").Key("Esc"));
  EXPECT_TRUE(SamePixels(r.Shot("s.png"), direct.Shot("s.png")));
  // The same by key, through the window manager alone.
  const RunResult by_key =
      RunDemo("activate_key", e2e::Script().Key("1").Key("2").Key("q").Shot("s.png").Key("Esc"));
  EXPECT_TRUE(SamePixels(by_key.Shot("s.png"), direct.Shot("s.png")));
}

TEST(WindowsE2E, DraggingByTheTitleBarStopsAtTheScreenEdge) {
  // The pointer goes from (200, 48) to (600, 63), which is 400 right and 15 down. The window at 60
  // 40 330 220 follows down to 55 and 235, but its right edge would reach 730. It stops at 639,
  // and the width of 270 puts the left edge at 369.
  const RunResult r = RunDemo("drag", e2e::Script()
                                          .Shot("s0.png")
                                          .Key("1")
                                          .Mouse(200, 48)
                                          .Press("left")
                                          .Mouse(400, 55)
                                          .Mouse(600, 63)
                                          .Release("left")
                                          .Shot("moved.png")
                                          .Key("z")
                                          .Shot("s1.png")
                                          .Key("Esc"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.Says("hit 34 0 0 rect 369 55 639 235")) << r.out;
  const platform::IndexedImage moved = r.Shot("moved.png");
  // The pixel indexes below use 640 as the row length, so a picture of another width must end the
  // test first.
  ASSERT_EQ(moved.width, 640);
  // The frame's outer line now runs down the last column of the screen; the title bar is
  // blue where the window came to lie.
  for (int y = 56; y < 235; ++y)
    ASSERT_EQ(moved.pixels[y * 640 + 639], 15) << y;
  EXPECT_EQ(moved.pixels[66 * 640 + 420], 1);
  // The window is closed where it was dragged to, so this covers both the background given back at
  // the old place and the one saved at the new place.
  EXPECT_TRUE(SamePixels(r.Shot("s0.png"), r.Shot("s1.png")));
}

TEST(WindowsE2E, MaximiseRestoreAndScrollClicks) {
  // The buttons keep their distance from the top right corner: (318, 48) is 12 left of and 8 below
  // (330, 40), and (627, 8) is the same spot once that corner is (639, 0). The click at (611, 8),
  // 28 left of the corner, restores. The last three clicks use the restored window's coordinates
  // again.
  const RunResult r = RunDemo("maximise", e2e::Script()
                                              .Shot("s0.png")
                                              .Key("1")
                                              .Shot("s1.png")
                                              .Click(318, 48)
                                              .Shot("max.png")
                                              .Click(627, 8)
                                              .Click(611, 8)
                                              .Shot("s2.png")
                                              .Click(300, 48)
                                              .Click(318, 195)
                                              .Click(318, 212)
                                              .Key("z")
                                              .Shot("s3.png")
                                              .Key("Esc"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.Says("hit 68 0 0 rect 0 0 639 349")) << r.out;
  // The hit is 0 and the rectangle stays full, so a second maximise changes nothing. The rectangle
  // tells this line from the other zero hit below.
  EXPECT_TRUE(r.Says("hit 0 0 0 rect 0 0 639 349")) << r.out;  // the maximise button again
  EXPECT_TRUE(r.Says("hit 164 0 0 rect 60 40 330 220")) << r.out;
  EXPECT_TRUE(r.Says("hit 0 0 0 rect 60 40 330 220")) << r.out;   // restore when not maximised
  EXPECT_TRUE(r.Says("hit 1 0 1 rect 60 40 330 220")) << r.out;   // the down arrow
  EXPECT_TRUE(r.Says("hit 1 -1 0 rect 60 40 330 220")) << r.out;  // the bottom bar under the side bar
  const platform::IndexedImage max = r.Shot("max.png");
  EXPECT_EQ(max.pixels[5 * 640 + 320], 1);  // the title bar across the top of the screen
  // Taken before maximising and after restoring: the window must return to its place with
  // everything around it as it was.
  EXPECT_TRUE(SamePixels(r.Shot("s1.png"), r.Shot("s2.png")));
  EXPECT_TRUE(SamePixels(r.Shot("s0.png"), r.Shot("s3.png")));
}

struct Memory {
  // Ends both the run's name and the test's name, so it must be unique and hold only characters
  // googletest accepts there.
  const char* name;
  const char* env;
  const char* blocks;  // the desktop's background and the first window's, and now the full one's
  // The same report after the full-screen window has closed: the count falls from 5 to 3, so its
  // two blocks were given back.
  const char* after;
};

// Holds no state of its own; it only carries the parameter.
class FullScreenE2E : public testing::TestWithParam<Memory> {};

// The first screenshot already shows window 1, so closing the full-screen window must bring back a
// screen with a window on it. The m key is pressed once with that window open and once after v,
// giving the two block reports.
TEST_P(FullScreenE2E, AFullScreenWindowComesAndGoesExactly) {
  const RunResult r = RunDemo(std::string("full_") + GetParam().name,
                              e2e::Script()
                                  .Key("1")
                                  .Shot("s0.png")
                                  .Key("4")
                                  .Key("m")
                                  .Shot("s4.png")
                                  .Key("v")
                                  .Key("m")
                                  .Shot("s1.png")
                                  .Key("Esc"),
                              GetParam().env);
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  EXPECT_TRUE(r.Says(GetParam().blocks)) << r.out;
  EXPECT_TRUE(r.Says(GetParam().after)) << r.out;
  EXPECT_FALSE(SamePixels(r.Shot("s0.png"), r.Shot("s4.png")));
  EXPECT_TRUE(SamePixels(r.Shot("s0.png"), r.Shot("s1.png")));
}

// Each case expects all blocks in one store and zeros in the other two. The smaller heap moves
// them from conv to xms, and PLOTIX_XMS=0 on top of it moves them to disk. The lambda makes the
// names readable, as in Memory/FullScreenE2E.AFullScreenWindowComesAndGoesExactly/Extended.
INSTANTIATE_TEST_SUITE_P(Memory, FullScreenE2E,
                         testing::Values(Memory{"Conventional", "", "blocks conv 5 xms 0 disk 0",
                                                "blocks conv 3 xms 0 disk 0"},
                                         Memory{"Extended", "PLOTIX_HEAP=160000",
                                                "blocks conv 0 xms 5 disk 0", "blocks conv 0 xms 3 disk 0"},
                                         Memory{"SwapFiles", "PLOTIX_HEAP=160000 PLOTIX_XMS=0",
                                                "blocks conv 0 xms 0 disk 5", "blocks conv 0 xms 0 disk 3"}),
                         [](const testing::TestParamInfo<Memory>& i) { return std::string(i.param.name); });

TEST(WindowsE2E, RepaintingEverythingOnTheHiddenPage) {
  // Window 2 is closed from under window 3, as in the closing test, but here with /REDRAW.
  const RunResult r = RunDemo(
      "redraw", e2e::Script().Key("1").Key("2").Key("3").Key("x").Shot("s.png").Key("Esc"), "", "/REDRAW");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const RunResult direct =
      RunDemo("redraw_direct", e2e::Script().Key("1").Key("3").Shot("s.png").Key("Esc"), "", "/REDRAW");
  EXPECT_TRUE(SamePixels(r.Shot("s.png"), direct.Shot("s.png")));
  // Run without /REDRAW: both ways of updating the screen must end in the same pixels, so a change
  // to one that alters the picture shows up here.
  const RunResult careful =
      RunDemo("redraw_careful", e2e::Script().Key("1").Key("3").Shot("s.png").Key("Esc"));
  EXPECT_TRUE(SamePixels(r.Shot("s.png"), careful.Shot("s.png")));
}

}  // namespace
