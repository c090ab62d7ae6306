// Window drawing seen from outside: scroll bar ranges, thumbs and regions, the title bar's
// boxes, moving by the title bar, maximising and restoring.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "WinTestSupport.h"
#include "gfx/Draw.h"
#include "gfx/SetGraph.h"
#include "platform/mouse/Mouse.h"
#include "platform/types/Real.h"
#include "platform/video/Video.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"

namespace {

using namespace windows;
using wintest::LeftAt;
using wintest::Screen;

class WindowsLTest : public wintest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Careful();
    wintest::PaintBackground();
  }
  static void Careful() {
    gfx::SaveBack = true;
    gfx::ReDrawAll = false;
    gfx::UsePages = false;
  }
  WindowRec& OpenFull(int x1 = 100, int y1 = 50, int x2 = 400, int y2 = 300) {
    handle_ = wintest::OpenPainted(x1, y1, x2, y2, 2, WF_FULL, "Full");
    return *FindWindow(handle_);
  }
  WindowHandle handle_{};
};

TEST_F(WindowsLTest, NewScrollBarsKeepTheirRangeInOrder) {
  struct Case {
    std::array<std::int16_t, 4> in, out;  // min, max, step, pos
  };
  const Case cases[] = {
      {{1, 100, 1, 1}, {1, 100, 1, 1}},
      {{1, 100, 5, 0}, {1, 100, 5, 1}},   // pos raised to min
      {{1, 10, 50, 20}, {1, 10, 9, 10}},  // step at most the range, pos at most max
      {{10, 5, 3, 1}, {5, 5, 0, 5}},      // min lowered to max
      {{-20, -10, 2, -15}, {-20, -10, 2, -15}},
  };
  for (const Case& c : cases) {
    ScrollBar* bar = NewScrollBar(c.in[0], c.in[1], c.in[2], c.in[3]);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ((std::array<std::int16_t, 4>{bar->Min, bar->Max, bar->Step, bar->Pos}), c.out) << c.in[0];
    EXPECT_TRUE(bar->Valid);
    EXPECT_FALSE(bar->Placed);
    EXPECT_FALSE(bar->Drawn);
    FreeScrollBar(bar);
    EXPECT_EQ(bar, nullptr);
  }
}

TEST_F(WindowsLTest, PlacingABarAbsoluteOrByOffset) {
  ScrollBar* bar = NewScrollBar(1, 10, 1, 1);
  PlaceScrollBar(10, 20, 30, 40, *bar);
  EXPECT_EQ((Rect{bar->X1, bar->Y1, bar->X2, bar->Y2}), (Rect{10, 20, 30, 40}));
  PlaceScrollBar(-1, -1, 5, -3, *bar);
  EXPECT_EQ((Rect{bar->X1, bar->Y1, bar->X2, bar->Y2}), (Rect{15, 17, 35, 37}));
  EXPECT_TRUE(bar->Placed);
  FreeScrollBar(bar);
}

TEST_F(WindowsLTest, ScrollBarRegions) {
  WindowRec& rec = OpenFull();
  SetVertRange(1, 100, 3, 1, rec);
  const ScrollBar& v = *rec.VertBar;
  const ScrollBar& h = *rec.HorBar;
  const int bw = ButtonWidth, bh = ButtonHeight;
  const int vx = rec.X1 + v.X1 + 8, top = rec.Y1 + v.Y1, bottom = rec.Y1 + v.Y2;
  const int vmid = rec.Y1 + (v.Y2 - v.Y1) / 2;
  const int hy = rec.Y1 + h.Y2, left = rec.X1 + h.X1, right = rec.X1 + h.X2;
  const int hmid = rec.X1 + (h.X2 - h.X1) / 2;
  struct Case {
    int x, y;
    std::int16_t dx, dy;
  };
  const Case cases[] = {
      {vx, top, 0, -3},
      {vx, top + bh - 1, 0, -3},  // up arrow: one step
      {vx, top + bh, 0, -30},
      {vx, vmid - 1, 0, -30},  // above the middle: ten
      {vx, vmid, 0, 30},
      {vx, bottom - bh - 1, 0, 30},  // below it
      {vx, bottom - bh, 0, 3},
      {vx, bottom, 0, 3},  // down arrow
      {left, hy, -1, 0},
      {left + bw - 1, hy, -1, 0},  // left arrow
      {left + bw, hy, -10, 0},
      {hmid - 1, hy, -10, 0},
      {hmid, hy, 10, 0},
      {right - 2 * bw - 1, hy, 10, 0},
      {right - 2 * bw, hy, 1, 0},
      {right - bw, hy, 1, 0},  // right arrow
      {right - bw + 1, hy, -1, 0},
      {right, hy, -1, 0},  // under the vertical bar
  };
  for (const Case& c : cases) {
    const HitResult r = WindowHit(rec, LeftAt(c.x, c.y));
    EXPECT_EQ(r.code, kHitScroll) << c.x << "," << c.y;
    EXPECT_EQ(r.dx, c.dx) << c.x << "," << c.y;
    EXPECT_EQ(r.dy, c.dy) << c.x << "," << c.y;
  }
  // The client area and a right-button click are no hits.
  EXPECT_EQ(WindowHit(rec, LeftAt(200, 150)).code, kHitNone);
  input::MouseState right_button;
  right_button.x = static_cast<std::int16_t>(vx);
  right_button.y = static_cast<std::int16_t>(top);
  right_button.right = true;
  EXPECT_EQ(WindowHit(rec, right_button).code, kHitNone);
  // Hit tests never move the thumb themselves.
  EXPECT_EQ(v.Pos, 1);
}

TEST_F(WindowsLTest, ThumbPlacesFollowTheArithmetic) {
  WindowRec& rec = OpenFull();
  ScrollBar& h = *rec.HorBar;
  ScrollBar& v = *rec.VertBar;
  const int bw = ButtonWidth, bh = ButtonHeight;
  for (std::int16_t p : {1, 2, 37, 50, 99, 100}) {
    SetHorPos(p, rec);
    EXPECT_EQ(h.Pos, p);
    const int track = (h.X2 - h.X1) - 4 * bw;
    EXPECT_EQ(HorThumbX(h), h.X1 + bw + track * (p - 1) / 99) << p;
  }
  for (std::int16_t p : {1, 2, 23, 35, 69, 70}) {
    SetVertPos(p, rec);
    EXPECT_EQ(v.Pos, p);
    const int track = (v.Y2 - v.Y1 + 1) - 3 * bh;
    EXPECT_EQ(VertThumbY(v), v.Y1 + bh + std::lround(track * (p - 1) / 69.0)) << p;
  }
}

// The vertical thumb's place is the track times the position's share, rounded in the 6-byte
// real: the same for every bar height, range and position, the halves included.
TEST_F(WindowsLTest, VerticalThumbPlaceIsTheRealRoundingForEveryBar) {
  ScrollBar b{};
  const int bh = ButtonHeight;
  int checked = 0;
  for (int height : {3 * bh, 3 * bh + 1, 3 * bh + 7, 200, 333, 479, 1000}) {
    b.Y1 = 5;
    b.Y2 = static_cast<std::int16_t>(b.Y1 + height - 1);
    const int track = height - 3 * bh;
    for (int range : {1, 2, 3, 4, 7, 8, 69, 100, 127, 640, 1000, 9999, 32767}) {
      for (int min : {0, 1, -5}) {
        if (min + range > 32767) continue;
        b.Min = static_cast<std::int16_t>(min);
        b.Max = static_cast<std::int16_t>(min + range);
        const int step = range > 2000 ? range / 997 : 1;
        for (int along = 0; along <= range; along += step) {
          b.Pos = static_cast<std::int16_t>(min + along);
          const Real offset = Real(track) * Real(along) / Real(range);
          ASSERT_EQ(VertThumbY(b), b.Y1 + bh + Round(offset)) << height << " " << range << " " << along;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 10000);
}

// True when the rectangle (window-relative) shows a button face: all of its inner part in
// colour 7, where the trough has its checkerboard of 7 and 0.
bool FaceAt(const WindowRec& rec, int x, int y) {
  const int bw = ButtonWidth, bh = ButtonHeight;
  const int n = (bw - 6) * (bh - 6);
  return wintest::CountColor(rec.X1 + x + 3, rec.Y1 + y + 3, rec.X1 + x + bw - 4, rec.Y1 + y + bh - 4, 7) ==
         n;
}

TEST_F(WindowsLTest, MovingTheThumbPutsBackTheTroughBehindIt) {
  WindowRec& rec = OpenFull();
  const ScrollBar& h = *rec.HorBar;
  const int first = HorThumbX(h);
  EXPECT_TRUE(FaceAt(rec, first, h.Y1));
  SetHorPos(60, rec);
  EXPECT_TRUE(FaceAt(rec, HorThumbX(h), h.Y1));
  EXPECT_FALSE(FaceAt(rec, first, h.Y1));
  SetHorPos(1, rec);
  EXPECT_TRUE(FaceAt(rec, first, h.Y1));
  const auto there_and_back = Screen();
  // Painting the window afresh gives the same picture.
  Display(rec.Screen, false);
  EXPECT_EQ(Screen(), there_and_back);
}

TEST_F(WindowsLTest, ThumbMovesAreCutToWholeStepsInsideTheRange) {
  WindowRec& rec = OpenFull();
  SetHorRange(1, 95, 10, 1, rec);
  SetHorPos(3, rec);  // two steps of 10
  EXPECT_EQ(rec.HorBar->Pos, 21);
  SetHorPos(200, rec);
  EXPECT_EQ(rec.HorBar->Pos, 91);
  SetHorPos(200, rec);  // cannot go on: nothing
  EXPECT_EQ(rec.HorBar->Pos, 91);
  SetHorPos(-50, rec);
  EXPECT_EQ(rec.HorBar->Pos, 1);
  SetVertRange(1, 95, 10, 1, rec);
  SetVertPos(200, rec);
  EXPECT_EQ(rec.VertBar->Pos, 91);
  SetVertPos(-50, rec);
  EXPECT_EQ(rec.VertBar->Pos, 1);
}

TEST_F(WindowsLTest, AVerticalBarWithMinEqualToMaxKeepsItsThumbAtTheTop) {
  WindowRec& rec = OpenFull();
  ScrollBar& v = *rec.VertBar;
  SetVertPos(35, rec);
  const int middle = VertThumbY(v);
  ASSERT_TRUE(FaceAt(rec, v.X1 + 1, middle));
  SetVertRange(5, 5, 1, 5, rec);
  EXPECT_EQ(VertThumbY(v), v.Y1 + ButtonHeight);
  EXPECT_TRUE(FaceAt(rec, v.X1 + 1, v.Y1 + ButtonHeight));
  EXPECT_FALSE(FaceAt(rec, v.X1 + 1, middle));
  const auto at_top = Screen();
  SetVertPos(9, rec);
  SetVertPos(1, rec);
  EXPECT_EQ(v.Pos, 5);
  EXPECT_EQ(Screen(), at_top);
}

TEST_F(WindowsLTest, TheCloseBoxWithoutACloseButton) {
  const WindowHandle h = wintest::OpenPainted(100, 50, 400, 300, 2, WF_TITLE);
  const WindowRec& rec = *FindWindow(h);
  EXPECT_EQ(DispatchClick(LeftAt(rec.X1 + FrameWidth, rec.Y1 + FrameHeight)).code, kHitClose);
  EXPECT_EQ(
      DispatchClick(LeftAt(rec.X1 + FrameWidth + ButtonWidth, rec.Y1 + FrameHeight + ButtonHeight)).code,
      kHitClose);
  // A window with no title bar has no boxes.
  const WindowHandle f = wintest::OpenPainted(450, 50, 600, 300, 2, WF_FRAME);
  const WindowRec& fr = *FindWindow(f);
  EXPECT_EQ(DispatchClick(LeftAt(fr.X1 + FrameWidth, fr.Y1 + FrameHeight)).code, kHitNone);
}

TEST_F(WindowsLTest, MaximiseAndRestoreCodes) {
  WindowRec& rec = OpenFull();
  const Rect normal = WindowRect(rec);
  const int fw = FrameWidth, fh = FrameHeight, bw = ButtonWidth;
  auto maximise_button = [&] { return LeftAt(rec.X2 - fw - bw / 2, rec.Y1 + fh + 3); };
  auto restore_button = [&] { return LeftAt(rec.X2 - fw - bw - bw / 2, rec.Y1 + fh + 3); };
  EXPECT_EQ(DispatchClick(restore_button()).code, kHitNone);  // not maximised
  EXPECT_EQ(WindowRect(rec), normal);
  EXPECT_EQ(DispatchClick(maximise_button()).code, kHitMaximised);
  const gfx::Area& wa = gfx::WorkArea;
  EXPECT_EQ(WindowRect(rec), (Rect{wa.x1, wa.y1, wa.x2, wa.y2}));
  EXPECT_EQ(rec.Screen.WindowView, WindowRect(rec));
  EXPECT_EQ(rec.RestoreRect, normal);
  EXPECT_EQ(rec.Maximised, 1);
  // The bars went along with the size: still at the right and at the bottom.
  EXPECT_EQ(rec.VertBar->X2, (wa.x2 - wa.x1) - fw - 1);
  EXPECT_EQ(rec.HorBar->Y2, (wa.y2 - wa.y1) - 2 - 1);
  const auto maximised = Screen();
  EXPECT_EQ(DispatchClick(maximise_button()).code, kHitNone);  // already maximised
  EXPECT_EQ(Screen(), maximised);
  EXPECT_EQ(DispatchClick(restore_button()).code, kHitRestored);
  EXPECT_EQ(WindowRect(rec), normal);
  EXPECT_EQ(rec.Maximised, 0);
  EXPECT_EQ(DispatchClick(restore_button()).code, kHitNone);
  const auto restored = Screen();
  // The same as opening the window there in the first place.
  Start(wintest::MachineSetup{});
  Careful();
  wintest::PaintBackground();
  OpenFull();
  EXPECT_EQ(restored, Screen());
}

TEST_F(WindowsLTest, ALowerWindowsCodesKeepTheirFlagsAndGainTheTopFlag) {
  // Each click goes to the full window while another window lies on top of it (elsewhere).
  // The top flag joins the code as a flag: a move (34) and a restore (164) have it already
  // and keep their value, the others gain it.
  WindowRec& rec = OpenFull();
  const int fw = FrameWidth, fh = FrameHeight, bw = ButtonWidth;
  const int title_y = rec.Y1 + fh + 3;
  struct Case {
    const char* what;
    int x, y;
    std::int16_t code;
  };
  const Case cases[] = {
      {"title bar", 250, title_y, kHitMoved},
      {"close box", rec.X1 + fw + 3, title_y, kHitClose | kHitToTop},
      {"scroll bar", rec.X2 - fw - 3, rec.Y2 - 60, kHitScroll | kHitToTop},
      {"maximise", rec.X2 - fw - bw / 2, title_y, kHitMaximised | kHitToTop},
      {"restore", 0, 0, kHitRestored},
  };
  for (const Case& c : cases) {
    const WindowHandle other = wintest::OpenPainted(500, 300, 600, 340, 4, WF_CLOSE);
    ASSERT_NE(WindowHandleAt(WindowCount()), rec.Screen.Handle) << c.what;
    // The restore button of the maximised window, where it is now.
    const int x = c.x != 0 ? c.x : rec.X2 - fw - bw - bw / 2;
    const int y = c.y != 0 ? c.y : rec.Y1 + fh + 3;
    platform::MouseMoveTo(x, y);
    platform::MouseSetButton(platform::kMouseLeft, false);
    const HitResult r = DispatchClick(LeftAt(x, y));
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_TRUE(r.code & kHitToTop) << c.what;
    EXPECT_EQ(WindowHandleAt(WindowCount()), rec.Screen.Handle) << c.what;
    CloseWindow(other);
  }
}

TEST_F(WindowsLTest, RepaintsAreCountedOnlyWhenAWindowIsDrawnAgain) {
  WindowRec& rec = OpenFull();
  const int title_y = rec.Y1 + FrameHeight + 3;
  // Pressed and released on the spot: nothing is drawn again.
  std::uint32_t before = RepaintCount;
  platform::MouseMoveTo(250, title_y);
  platform::MouseSetButton(platform::kMouseLeft, false);
  EXPECT_EQ(DispatchClick(LeftAt(250, title_y)).code, kHitMoved);
  EXPECT_EQ(RepaintCount, before);
  // Moved: the window is drawn at its new place.
  platform::MouseMoveTo(270, title_y + 20);
  EXPECT_EQ(DispatchClick(LeftAt(250, title_y)).code, kHitMoved);
  EXPECT_NE(RepaintCount, before);
  // Activating the window on top draws nothing; a lower one is drawn again.
  const WindowHandle other = wintest::OpenPainted(500, 300, 600, 340, 4, WF_CLOSE);
  before = RepaintCount;
  ActivateWindow(other);
  EXPECT_EQ(RepaintCount, before);
  ActivateWindow(rec.Screen.Handle);
  EXPECT_NE(RepaintCount, before);
}

TEST_F(WindowsLTest, DraggingPastTheWorkAreaEdgeStopsAtIt) {
  const WindowHandle h = wintest::OpenPainted(400, 100, 600, 200, 4, WF_CLOSE);
  const WindowRec& rec = *FindWindow(h);
  const int sx = 500, sy = rec.Y1 + FrameHeight + 3;
  // Where the mouse is when the button comes up.
  platform::MouseMoveTo(sx + 100, sy + 14);
  platform::MouseSetButton(platform::kMouseLeft, false);
  EXPECT_EQ(DispatchClick(LeftAt(sx, sy)).code, kHitMoved);
  EXPECT_EQ(WindowRect(rec), (Rect{439, 114, 639, 214}));
  EXPECT_EQ(rec.Screen.WindowView, WindowRect(rec));
  const auto moved = Screen();
  Start(wintest::MachineSetup{});
  Careful();
  wintest::PaintBackground();
  wintest::OpenPainted(439, 114, 639, 214, 4, WF_CLOSE);
  EXPECT_EQ(moved, Screen());
}

TEST_F(WindowsLTest, MoveWindowKeepsTheWindowInsideTheWorkArea) {
  const WindowHandle h = wintest::OpenPainted(100, 100, 300, 200, 4, WF_CLOSE);
  WindowRec& rec = *FindWindow(h);
  gfx::WorkArea = {0, 15, 639, 330};
  MoveWindow(-50, 0, rec);
  EXPECT_EQ(WindowRect(rec), (Rect{0, 15, 200, 115}));
  MoveWindow(600, 300, rec);
  EXPECT_EQ(WindowRect(rec), (Rect{439, 230, 639, 330}));
  // A window below Inactive does not move.
  DeactivateWindow(h);
  DeactivateWindow(h);
  MoveWindow(10, 20, rec);
  EXPECT_EQ(WindowRect(rec), (Rect{439, 230, 639, 330}));
}

TEST_F(WindowsLTest, ClickingTheTitleBarWithoutMovingKeepsTheWindow) {
  const WindowHandle h = wintest::OpenPainted(100, 100, 300, 200, 4, WF_CLOSE);
  const WindowRec& rec = *FindWindow(h);
  const auto before = Screen();
  platform::MouseMoveTo(200, 105);
  platform::MouseSetButton(platform::kMouseLeft, false);
  EXPECT_EQ(DispatchClick(LeftAt(200, 105)).code, kHitMoved);
  EXPECT_EQ(WindowRect(rec), (Rect{100, 100, 300, 200}));
  EXPECT_EQ(Screen(), before);
}

}  // namespace
