// The window list: handles, lookups and their status codes, creation, overlap, the click
// dispatch rules and the paint slots.
#include <gtest/gtest.h>

#include <array>

#include "WinTestSupport.h"
#include "gfx/SetGraph.h"
#include "platform/heap/Heap.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"

namespace {

using namespace windows;
using wintest::LeftAt;

// Starts the standard machine, then fixes the three drawing switches, so the tests here share one
// way of saving and redrawing backgrounds. The base SetUp has to run first, because it starts the
// graphics these switches belong to.
class WinsManTest : public wintest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    gfx::SaveBack = true;
    gfx::ReDrawAll = false;
    gfx::UsePages = false;
  }
};

// Gives a handle as a plain number, so it can be compared with the expected count.
std::uint32_t N(WindowHandle h) {
  return static_cast<std::uint32_t>(h);
}

// Closing the newest window (3) and later the oldest (1) must not free their numbers: the next
// windows get 4 and 5.
TEST_F(WinsManTest, HandlesCountFromOneAndAreNeverReused) {
  const WindowHandle a = CreateWindow(10, 10, 100, 100, "a", "", WF_FRAME);
  const WindowHandle b = CreateWindow(20, 20, 110, 110, "b", "", WF_FRAME);
  const WindowHandle c = CreateWindow(30, 30, 120, 120, "c", "", WF_FRAME);
  EXPECT_EQ(N(a), 1u);
  EXPECT_EQ(N(b), 2u);
  EXPECT_EQ(N(c), 3u);
  // Opened first because closing a window that was never opened leaves it in the list.
  OpenWindow(c);
  CloseWindow(c);
  EXPECT_EQ(FindWindow(c), nullptr);
  EXPECT_EQ(N(CreateWindow(0, 0, 50, 50, "", "", WF_PLAIN)), 4u);
  OpenWindow(a);
  CloseWindow(a);
  EXPECT_EQ(N(CreateWindow(0, 0, 50, 50, "", "", WF_PLAIN)), 5u);
  // Five windows created and two closed leave three.
  EXPECT_EQ(WindowCount(), 3);
}

// Creation appends, so the list starts as a, b. Opening a moves it to the end and gives b, a, with
// the top window at the highest position.
TEST_F(WinsManTest, ListIsBottomFirstAndOpeningMovesToTheTop) {
  const WindowHandle a = CreateWindow(10, 10, 100, 100, "", "", WF_FRAME);
  const WindowHandle b = CreateWindow(200, 10, 300, 100, "", "", WF_FRAME);
  EXPECT_EQ(WindowHandleAt(1), a);
  EXPECT_EQ(WindowHandleAt(2), b);
  OpenWindow(a);
  EXPECT_EQ(WindowHandleAt(2), a);
  EXPECT_EQ(WindowPos(a), 2);
  EXPECT_TRUE(IsWindowOpen(a));
  EXPECT_FALSE(IsWindowOpen(b));
  // Opening an open window does nothing.
  OpenWindow(b);
  // b was opened last and lies on top; if this second call raised a again, position 2 would hold
  // a.
  OpenWindow(a);
  EXPECT_EQ(WindowHandleAt(2), b);
}

TEST_F(WinsManTest, MissingHandlesSetTheListStatus) {
  CreateWindow(10, 10, 100, 100, "", "", WF_FRAME);
  // Set back to Ok before each lookup, so that the code read afterwards comes from that lookup and
  // not from the one before. WindowPos and FindWindow report a missing handle with different
  // codes.
  WindowList->status = ErrorCode::Ok;
  EXPECT_EQ(WindowPos(static_cast<WindowHandle>(99)), 0);
  EXPECT_EQ(WindowList->status, ErrorCode::ListPastEnd);
  WindowList->status = ErrorCode::Ok;
  EXPECT_EQ(WindowPos(WindowHandle::None), 0);
  EXPECT_EQ(WindowList->status, ErrorCode::ListPastEnd);
  WindowList->status = ErrorCode::Ok;
  EXPECT_EQ(FindWindow(static_cast<WindowHandle>(99)), nullptr);
  EXPECT_EQ(WindowList->status, ErrorCode::WinsManNoWindow);
  // With one window in the list, 0 and 2 are the positions just outside the valid range.
  EXPECT_EQ(WindowHandleAt(0), WindowHandle::None);
  EXPECT_EQ(WindowHandleAt(2), WindowHandle::None);
  EXPECT_EQ(WindowAt(2), nullptr);
  // Every operation ignores them.
  const auto before = wintest::Screen();
  OpenWindow(static_cast<WindowHandle>(99));
  ActivateWindow(static_cast<WindowHandle>(99));
  DeactivateWindow(static_cast<WindowHandle>(99));
  CloseWindow(static_cast<WindowHandle>(99));
  MaximiseWindow(static_cast<WindowHandle>(99));
  // Slots count from 1, so 0 says that no slot was given.
  EXPECT_EQ(AddPaintProc(static_cast<WindowHandle>(99), wintest::PaintSolid), 0);
  EXPECT_EQ(wintest::Screen(), before);
  EXPECT_EQ(WindowCount(), 1);
}

TEST_F(WinsManTest, CreationClampsIntoTheWorkAreaAndCutsTexts) {
  // A work area smaller than the screen at top and bottom. Each corner coordinate is cut on its
  // own: -10 becomes 0, 0 becomes 20, 700 becomes 639 and 400 becomes 330.
  gfx::WorkArea = {0, 20, 639, 330};
  // 200 characters exceed both limits, so the title is cut to 108 and the status text to 120.
  const ShortString long_text = ShortString::Chars('x', 200);
  const WindowHandle h = CreateWindow(-10, 0, 700, 400, long_text, long_text, WF_FRAME);
  const WindowRec* rec = FindWindow(h);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(WindowRect(*rec), (Rect{0, 20, 639, 330}));
  EXPECT_EQ(rec->RestoreRect, (Rect{0, 20, 639, 330}));
  EXPECT_EQ(rec->Screen.WindowView, (Rect{0, 20, 639, 330}));
  EXPECT_EQ(rec->Screen.Title.Length(), 108);
  EXPECT_EQ(rec->StatusText.Length(), 120);
  EXPECT_EQ(rec->Screen.State, WindowState::Closed);
  EXPECT_EQ(rec->Screen.SaveBack, 1);
  EXPECT_EQ(rec->Flags, WF_FRAME);
  EXPECT_EQ(rec->Colors[2], 15);  // frame lines of the colour set
  EXPECT_EQ(rec->Colors[4], 1);   // title bar
}

TEST_F(WinsManTest, StyleFlagsChooseTheDecorations) {
  struct Case {
    std::uint32_t flags;
    bool frame, title, close, size, bars;
  };
  // In the mixed rows, WF_SCROLL with WF_BUTTONS takes its close and size buttons from the second
  // style and its bars from the first.
  const Case cases[] = {
      {0, false, false, false, false, false},
      {WF_PLAIN, false, false, false, false, false},
      {WF_FRAME, true, false, false, false, false},
      {WF_TITLE, true, true, false, false, false},
      {WF_CLOSE, true, true, true, false, false},
      {WF_SCROLL, true, true, false, false, true},
      {WF_FULL, true, true, true, true, true},
      {WF_BUTTONS, true, true, true, true, false},
      {WF_NOCLICK | WF_PLAIN, false, false, false, false, false},
      {WF_MODAL | WF_CLOSE, true, true, true, false, false},
      // Several styles: the highest decides the flags; bars come with any style that has them.
      {WF_CLOSE | WF_FRAME, true, true, true, false, false},
      {WF_FULL | WF_TITLE, true, true, true, true, true},
      {WF_SCROLL | WF_BUTTONS, true, true, true, true, true},
      {WF_PLAIN | WF_FRAME, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    // The window is not opened, as the decorations are already settled in the record at creation.
    // The flags printed with a failure tell which row it was.
    const WindowRec* rec = FindWindow(CreateWindow(10, 10, 300, 200, "t", "", c.flags));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->HasFrame != 0, c.frame) << c.flags;
    EXPECT_EQ(rec->HasTitle != 0, c.title) << c.flags;
    EXPECT_EQ(rec->HasCloseButton != 0, c.close) << c.flags;
    EXPECT_EQ(rec->HasSizeButtons != 0, c.size) << c.flags;
    EXPECT_EQ(rec->VertBar != nullptr, c.bars) << c.flags;
    EXPECT_EQ(rec->HorBar != nullptr, c.bars) << c.flags;
  }
}

TEST_F(WinsManTest, ScrollBarsArePlacedAtCreation) {
  // 640x350: buttons 14 high; before the first Open the frame is 2 high.
  const WindowRec* rec = FindWindow(CreateWindow(100, 50, 400, 300, "t", "", WF_FULL));
  ASSERT_NE(rec, nullptr);
  const ScrollBar& h = *rec->HorBar;
  const ScrollBar& v = *rec->VertBar;
  // w = 300, h = 250, FW 4, FH 2, BW 16, BH 14.
  EXPECT_EQ((Rect{h.X1, h.Y1, h.X2, h.Y2}), (Rect{5, 250 - 2 - 14 - 1, 300 - 4 - 1, 250 - 2 - 1}));
  // In numbers, the horizontal bar is 5, 233, 295, 247 and the vertical one 279, 18, 295, 233,
  // counted from the window's corner and not the screen's. They share the right edge 295 and meet
  // on row 233, so the horizontal bar runs on beneath the vertical one.
  EXPECT_EQ((Rect{v.X1, v.Y1, v.X2, v.Y2}),
            (Rect{300 - 4 - 16 - 1, 14 + 2 + 2, 300 - 4 - 1, 250 - 14 - 2 - 1}));
  // The ranges a new window starts with: 1 to 100 across and 1 to 70 down, both with step 1 and
  // the thumb at the start.
  EXPECT_EQ((std::array<int, 4>{h.Min, h.Max, h.Step, h.Pos}), (std::array<int, 4>{1, 100, 1, 1}));
  EXPECT_EQ((std::array<int, 4>{v.Min, v.Max, v.Step, v.Pos}), (std::array<int, 4>{1, 70, 1, 1}));
}

TEST_F(WinsManTest, WindowsOverlapWithEdgesIncluded) {
  struct Case {
    Rect a, b;
    bool overlap;
  };
  const Case cases[] = {
      {{10, 10, 100, 100}, {100, 10, 200, 100}, true},   // touching along a vertical edge
      {{10, 10, 100, 100}, {101, 10, 200, 100}, false},  // one pixel apart
      {{10, 10, 100, 100}, {10, 100, 100, 200}, true},   // touching along a horizontal edge
      {{10, 10, 100, 100}, {100, 100, 200, 200}, true},  // touching at a corner
      {{10, 10, 100, 100}, {10, 101, 100, 200}, false},
      {{10, 40, 300, 60}, {100, 10, 120, 200}, true},  // a cross: no corner inside the other
      {{10, 10, 300, 300}, {50, 50, 60, 60}, true},    // contained
      {{50, 50, 60, 60}, {10, 10, 300, 300}, true},
      {{10, 10, 100, 100}, {200, 200, 300, 300}, false},
  };
  for (const Case& c : cases) {
    // WindowsOverlap takes list positions, not handles. Emptying the list puts each new pair at
    // positions 1 and 2, although the handles go on counting.
    util::ListFreeAll(WindowList);
    CreateWindow(c.a.x1, c.a.y1, c.a.x2, c.a.y2, "", "", WF_PLAIN);
    CreateWindow(c.b.x1, c.b.y1, c.b.x2, c.b.y2, "", "", WF_PLAIN);
    EXPECT_EQ(WindowsOverlap(1, 2), c.overlap) << c.b.x1 << "," << c.b.y1;
    // The answer must not depend on which window is named first.
    EXPECT_EQ(WindowsOverlap(2, 1), c.overlap) << c.b.x1 << "," << c.b.y1;
    // A window does not overlap itself, and position 3 does not exist.
    EXPECT_FALSE(WindowsOverlap(1, 1));
    EXPECT_FALSE(WindowsOverlap(1, 3));
  }
}

TEST_F(WinsManTest, NoClickWindowsAreNeverChosen) {
  // Covers the whole 640x350 screen, so the click at (100, 200) hits this window and misses the
  // one at 400 to 600.
  const WindowHandle desk = CreateWindow(0, 0, 639, 349, "", "", WF_NOCLICK | WF_PLAIN);
  OpenWindow(desk);
  const WindowHandle w = wintest::OpenPainted(400, 50, 600, 150, 2);
  // The viewport is compared as well: a click that chooses no window must leave the drawing state
  // as it found it.
  Rect view_before;
  gfx::GetView(view_before);
  wintest::PaintLog.clear();
  const HitResult r = DispatchClick(LeftAt(100, 200));
  EXPECT_EQ(r.code, kHitNone);
  // Had the desk been chosen, it would have moved to position 2 in place of w.
  EXPECT_EQ(WindowHandleAt(2), w);
  EXPECT_TRUE(wintest::PaintLog.empty());
  Rect view_after;
  gfx::GetView(view_after);
  EXPECT_EQ(view_after, view_before);
}

TEST_F(WinsManTest, WindowsNotOpenAreNotClicked) {
  const WindowHandle open = wintest::OpenPainted(50, 50, 300, 300, 2);
  // Created later, so it lies above the open window in the list and covers the whole screen
  // without being opened.
  const WindowHandle never = CreateWindow(0, 0, 639, 349, "", "", WF_CLOSE);
  ASSERT_EQ(WindowHandleAt(2), never);
  wintest::PaintLog.clear();
  // This point lies in the unopened window alone. The next click, at (100, 200), lies in both and
  // must pass through to the open one.
  EXPECT_EQ(DispatchClick(LeftAt(500, 320)).code, kHitNone);
  EXPECT_EQ(WindowHandleAt(2), never);
  EXPECT_EQ(DispatchClick(LeftAt(100, 200)).code, kHitToTop);
  EXPECT_EQ(WindowHandleAt(2), open);
  // Cleared before the clicks, so a single entry shows that raising the window painted it once.
  EXPECT_EQ(wintest::PaintLog, (std::vector<WindowHandle>{open}));
}

TEST_F(WinsManTest, ClicksOutsideAModalWindowReachNothingBelow) {
  const WindowHandle lower = wintest::OpenPainted(50, 50, 300, 300, 2);
  // Lies clear of the lower window, so the click at (100, 200) is inside the lower one and outside
  // this one.
  const WindowHandle modal = CreateWindow(400, 100, 600, 200, "", "", WF_MODAL | WF_CLOSE);
  OpenWindow(modal);
  wintest::PaintLog.clear();
  EXPECT_EQ(DispatchClick(LeftAt(100, 200)).code, kHitNone);
  EXPECT_EQ(WindowHandleAt(2), modal);
  EXPECT_TRUE(wintest::PaintLog.empty());
  // Without the flag the lower window comes to the top.
  FindWindow(modal)->Flags = WF_CLOSE;
  // The same click at the same point; the changed flags alone make the difference.
  EXPECT_EQ(DispatchClick(LeftAt(100, 200)).code, kHitToTop);
  EXPECT_EQ(WindowHandleAt(2), lower);
}

TEST_F(WinsManTest, ClicksNeedTheLeftButtonAndAWindow) {
  wintest::OpenPainted(50, 50, 300, 300, 2);
  input::MouseState right;
  right.x = 100;
  right.y = 100;
  // The point is inside the window, so the button is the one reason for no hit; the next click
  // uses the left button but misses the window.
  right.right = true;
  EXPECT_EQ(DispatchClick(right).code, kHitNone);
  EXPECT_EQ(DispatchClick(LeftAt(500, 320)).code, kHitNone);
  // A click in the close box of the top window.
  const WindowRec* rec = FindWindow(WindowHandleAt(1));
  // Two pixels in from the frame, inside the close box. The frame sizes are read here, after
  // opening, since the frame height can change with the first Open.
  EXPECT_EQ(DispatchClick(LeftAt(rec->X1 + FrameWidth + 2, rec->Y1 + FrameHeight + 2)).code, kHitClose);
}

// Empty procedures that differ in N alone: the slots identify a procedure by its address, so the
// test needs ten separate ones.
template <int N>
void Proc(ScreenState&, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}

TEST_F(WinsManTest, PaintSlotsHoldNineProcedures) {
  const WindowHandle h = CreateWindow(10, 10, 100, 100, "", "", WF_FRAME);
  const PaintProc procs[] = {Proc<1>, Proc<2>, Proc<3>, Proc<4>, Proc<5>, Proc<6>, Proc<7>, Proc<8>, Proc<9>};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(AddPaintProc(h, procs[i]), i + 1);
  // Registering a procedure a second time returns the slot it has and takes no new one, even when
  // the table is full.
  EXPECT_EQ(AddPaintProc(h, Proc<4>), 4);   // already there
  EXPECT_EQ(AddPaintProc(h, Proc<10>), 0);  // all nine used
  ScreenState& s = FindWindow(h)->Screen;
  EXPECT_EQ(s.SlotCount, 9);
  EXPECT_EQ(FindPaintProc(s, Proc<7>), 7);
  EXPECT_EQ(FindPaintProc(s, Proc<10>), 0);
}

TEST_F(WinsManTest, SlotObjectsOnlyForSlotsInUse) {
  const WindowHandle h = CreateWindow(10, 10, 100, 100, "", "", WF_FRAME);
  int a = 0, b = 0;
  AddPaintProc(h, Proc<1>);
  AddPaintProc(h, Proc<2>);
  SetSlotObject(h, 2, &a, 4);
  // Slots 1 and 2 are in use, so 0 and 3 lie just outside on either side and must be ignored. Slot
  // 2 is index 1 in the arrays below.
  SetSlotObject(h, 0, &b, 8);
  SetSlotObject(h, 3, &b, 8);
  const ScreenState& s = FindWindow(h)->Screen;
  EXPECT_EQ(s.SlotObject[0], nullptr);
  EXPECT_EQ(s.SlotObject[1], &a);
  EXPECT_EQ(s.SlotKind[1], 4);
  EXPECT_EQ(s.SlotObject[2], nullptr);
  EXPECT_EQ(s.SlotKind[2], 0);
}

TEST_F(WinsManTest, ClosingFreesListsOwnedByTheWindow) {
  // The first drawing allocates the screen-state slot of the drawing helpers for good.
  const WindowHandle warm = CreateWindow(10, 10, 100, 100, "", "", WF_FRAME);
  OpenWindow(warm);
  CloseWindow(warm);
  // The same steps with two slot kinds: closing frees a kSlotOwnedList object along with the
  // window, while an object of kind 3 is left alone.
  for (std::uint8_t kind : {kSlotOwnedList, std::uint8_t{3}}) {
    const std::uint32_t before = platform::MemAvail();
    const WindowHandle h = CreateWindow(10, 10, 100, 100, "", "", WF_FRAME);
    util::LinkList* list = nullptr;
    // Measured after the window exists, so the difference taken below is the size of the list and
    // its one string.
    const std::uint32_t without_list = platform::MemAvail();
    util::ListNew(list);
    util::ListAddStr(list, "line");
    const std::uint32_t list_size = without_list - platform::MemAvail();
    AddPaintProc(h, Proc<1>);
    SetSlotObject(h, 1, list, kind);
    // Opening is needed for the close to free anything; an unopened window would stay in the list.
    OpenWindow(h);
    CloseWindow(h);
    if (kind == kSlotOwnedList) {
      EXPECT_EQ(platform::MemAvail(), before);  // record, drawing state and list all back
    } else {
      EXPECT_EQ(platform::MemAvail(), before - list_size);  // the list stays its owner's
      // Closing left this list to the test, which gives it back here.
      util::ListFree(list);
    }
  }
}

TEST_F(WinsManTest, ClosingAWindowNeverOpenedDoesNothing) {
  const WindowHandle top = wintest::OpenPainted(100, 100, 300, 300, 2);
  const WindowHandle never = CreateWindow(150, 150, 250, 250, "", "", WF_FRAME);
  util::ListMoveToEnd(WindowList, 2);
  // The list was top, never; moving entry 1 to the end makes it never, top.
  util::ListMoveToEnd(WindowList, 1);  // the unopened one below the open one
  ASSERT_EQ(WindowHandleAt(2), top);
  const auto before = wintest::Screen();
  CloseWindow(never);
  // Neither call may touch the record, the state of the open window or the screen. The unopened
  // window lies wholly inside the open one, so any background put back for it would show in the
  // picture.
  FreeWindow(never);
  EXPECT_NE(FindWindow(never), nullptr);
  EXPECT_EQ(FindWindow(top)->Screen.State, WindowState::Active);
  EXPECT_EQ(wintest::Screen(), before);
}

TEST_F(WinsManTest, TitleChangesAreDrawnAtOnce) {
  const WindowHandle h = CreateWindow(100, 100, 400, 200, "", "", WF_TITLE);
  // The limit of 108 holds for later changes as it does at creation, and also while the window is
  // still closed.
  SetWindowTitle(ShortString::Chars('W', 150), h);
  EXPECT_EQ(FindWindow(h)->Screen.Title.Length(), 108);
  OpenWindow(h);
  Rect inner;
  gfx::GetView(inner);
  // Colour 7 is counted in the strip across the title bar. Going from 108 letters to 4 must lower
  // the count, which shows that the old text was wiped, and it must not fall to zero.
  const int text_before = wintest::CountColor(100, 100, 400, 120, 7);
  SetWindowTitle("WWWW", h);
  const int text_after = wintest::CountColor(100, 100, 400, 120, 7);
  EXPECT_LT(text_after, text_before);
  EXPECT_GT(text_after, 0);
  Rect view;
  gfx::GetView(view);
  EXPECT_EQ(view, inner);  // the drawing state is kept around the redraw
}

}  // namespace
