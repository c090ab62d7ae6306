// The stacking discipline seen on the screen: what closing, activating and deactivating leave
// behind, compared pixel for pixel with the screen before or with the same scene built
// directly.
#include <gtest/gtest.h>

#include "WinTestSupport.h"
#include "gfx/Draw.h"
#include "gfx/SetGraph.h"
#include "memory/VMM.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "platform/video/Video.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"

namespace {

using namespace windows;
using wintest::OpenPainted;
using wintest::PaintLog;
using wintest::Screen;

struct Box {
  int x1, y1, x2, y2;
  std::uint8_t colour;
};
// The three overlap in pairs, and all of them share columns 300 to 350 of rows 150 to 200, so a
// wrong order of drawing shows there.
constexpr Box kA{100, 80, 350, 250, 2};
constexpr Box kB{200, 150, 450, 300, 4};
constexpr Box kC{300, 50, 550, 200, 5};

// Runs with saved backgrounds unless a test changes the switches. Expected screens come from an
// earlier Screen() copy or from Scene, which builds the same stack anew.
class StackingTest : public wintest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Careful();
  }
  // Each window saves what it covers; upper windows are taken off and put back.
  static void Careful() {
    gfx::SaveBack = true;
    gfx::ReDrawAll = false;
    gfx::UsePages = false;
  }
  static WindowHandle Open(const Box& b, std::uint32_t flags = WF_CLOSE) {
    return OpenPainted(b.x1, b.y1, b.x2, b.y2, b.colour, flags);
  }
  // The screen of a fresh run with the background and the windows opened in this order.
  std::vector<std::uint8_t> Scene(std::initializer_list<Box> boxes) {
    // Starts the machine over, so window handles taken before this are stale, and a test has to
    // copy its own Screen() before it calls Scene.
    Start(wintest::MachineSetup{});
    Careful();
    wintest::PaintBackground();
    for (const Box& b : boxes)
      Open(b);
    return Screen();
  }
  static WindowState StateOf(WindowHandle h) { return FindWindow(h)->Screen.State; }
};

TEST_F(StackingTest, ClosingTheTopWindowRestoresExactlyWhatWasUnderIt) {
  wintest::PaintBackground();
  const auto empty = Screen();
  const WindowHandle a = Open(kA);
  const auto with_a = Screen();
  const WindowHandle b = Open(kB);
  ASSERT_NE(Screen(), with_a);
  CloseWindow(b);
  EXPECT_EQ(Screen(), with_a);
  CloseWindow(a);
  EXPECT_EQ(Screen(), empty);
  EXPECT_EQ(WindowCount(), 0);
  EXPECT_EQ(wintest::Tones(), 0);
}

WindowHandle g_c = WindowHandle::None;
std::vector<WindowState> g_c_states;

// Called through OnPaint with the window being painted; it notes the state of C instead, which
// tells whether C was off the screen at that moment.
void NoteStateOfC(WindowHandle) {
  g_c_states.push_back(FindWindow(g_c)->Screen.State);
}

TEST_F(StackingTest, ClosingALowerWindowTakesTheUpperOnesOffAndPutsThemBack) {
  wintest::PaintBackground();
  const WindowHandle a = Open(kA);
  const WindowHandle b = Open(kB);
  const WindowHandle c = Open(kC);
  DeactivateWindow(b);
  ASSERT_EQ(StateOf(b), WindowState::Inactive);
  PaintLog.clear();
  g_c = c;
  g_c_states.clear();
  wintest::OnPaint = NoteStateOfC;
  CloseWindow(a);
  // Taken off before Scene paints again, since g_c means nothing after the restart.
  wintest::OnPaint = nullptr;
  // B is drawn once while the windows come off, after C (the top one) is already off; then B
  // and C come back bottom first.
  EXPECT_EQ(PaintLog, (std::vector<WindowHandle>{b, b, c}));
  // Three entries for three paints. The last one is the painting of C itself, so a window is still
  // Hidden while it paints and turns Active afterwards.
  EXPECT_EQ(g_c_states,
            (std::vector<WindowState>{WindowState::Hidden, WindowState::Hidden, WindowState::Hidden}));
  EXPECT_EQ(StateOf(b), WindowState::Active);  // was Inactive
  EXPECT_EQ(StateOf(c), WindowState::Active);
  EXPECT_EQ(WindowHandleAt(1), b);
  EXPECT_EQ(WindowHandleAt(2), c);
  const auto after = Screen();
  EXPECT_EQ(after, Scene({kB, kC}));
}

TEST_F(StackingTest, ActivatingALowerWindowOverlappingNothingRepaintsOnlyIt) {
  wintest::PaintBackground();
  // Columns 20 to 200 and 300 to 600 share nothing, so the change of order leaves the screen as it
  // was.
  const WindowHandle a = Open({20, 20, 200, 150, 2});
  const WindowHandle b = Open({300, 100, 600, 300, 4});
  const auto before = Screen();
  PaintLog.clear();
  ActivateWindow(a);
  EXPECT_EQ(WindowHandleAt(2), a);
  EXPECT_EQ(PaintLog, (std::vector<WindowHandle>{a}));
  EXPECT_EQ(Screen(), before);
  // More than one window can be Active: the state tells how a window is displayed, not that it is
  // on top.
  EXPECT_EQ(StateOf(b), WindowState::Active);
}

TEST_F(StackingTest, ActivatingACoveredWindowBringsItOnTop) {
  wintest::PaintBackground();
  const WindowHandle a = Open(kA);
  Open(kB);
  ActivateWindow(a);
  EXPECT_EQ(WindowHandleAt(2), a);
  const auto on_top = Screen();
  CloseWindow(a);
  const auto closed = Screen();
  EXPECT_EQ(on_top, Scene({kB, kA}));
  EXPECT_EQ(closed, Scene({kB}));
}

TEST_F(StackingTest, ClickingACoveredWindowBringsItOnTopWithTheCode) {
  wintest::PaintBackground();
  const WindowHandle a = Open(kA);
  Open(kB);
  // A point of A that B does not cover, in its client area.
  const HitResult r = DispatchClick(wintest::LeftAt(150, 200));
  EXPECT_EQ(r.code, kHitToTop);
  EXPECT_EQ(WindowHandleAt(2), a);
  EXPECT_EQ(Screen(), Scene({kB, kA}));
}

TEST_F(StackingTest, DeactivatingTwiceHidesAndActivatingShowsAgain) {
  wintest::PaintBackground();
  const auto empty = Screen();
  const WindowHandle a = Open(kA);
  const auto shown = Screen();
  // The first call changes the state and leaves the pixels; the second takes the window off the
  // screen.
  DeactivateWindow(a);
  EXPECT_EQ(StateOf(a), WindowState::Inactive);
  EXPECT_EQ(Screen(), shown);
  DeactivateWindow(a);
  EXPECT_EQ(StateOf(a), WindowState::Hidden);
  EXPECT_EQ(Screen(), empty);
  DeactivateWindow(a);  // below Inactive: nothing
  EXPECT_EQ(StateOf(a), WindowState::Hidden);
  ActivateWindow(a);
  EXPECT_EQ(StateOf(a), WindowState::Active);
  EXPECT_EQ(Screen(), shown);
  EXPECT_EQ(wintest::Tones(), 0);
}

// A picture drawn into the client area of the current window, not by a paint procedure.
void Scribble() {
  // Twelve strips across the view in colours 1 to 12, each reaching 3 rows further down than the
  // one before. The uneven lower edge keeps a shifted or cut picture from passing for the right
  // one.
  const int w = gfx::ViewWidth(), h = gfx::ViewHeight();
  for (int i = 0; i < 12; ++i) {
    platform::SetFillStyle(platform::SolidFill, i % 15 + 1);
    gfx::FillBox(static_cast<std::int16_t>(i * w / 12), 0, static_cast<std::int16_t>((i + 1) * w / 12),
                 static_cast<std::int16_t>(h / 2 + i * 3));
  }
}

TEST_F(StackingTest, AWindowWithoutPaintProceduresKeepsItsPictureWhileHidden) {
  wintest::PaintBackground();
  const auto empty = Screen();
  const WindowHandle w = CreateWindow(60, 40, 330, 220, "Picture", "", WF_TITLE);
  OpenWindow(w);
  // No paint procedure can draw this again, so the pixels themselves must be kept when the window
  // hides.
  Scribble();
  const auto shown = Screen();
  DeactivateWindow(w);
  DeactivateWindow(w);
  ASSERT_EQ(StateOf(w), WindowState::Hidden);
  EXPECT_EQ(Screen(), empty);
  ActivateWindow(w);
  EXPECT_EQ(Screen(), shown);
  CloseWindow(w);
  EXPECT_EQ(Screen(), empty);
}

TEST_F(StackingTest, ACoveredWindowWithoutPaintProceduresComesBackWhole) {
  wintest::PaintBackground();
  const WindowHandle w = CreateWindow(60, 40, 330, 220, "Picture", "", WF_TITLE);
  OpenWindow(w);
  Scribble();
  const auto alone = Screen();
  Open(kB);
  const auto covered = Screen();
  // Inactive first, then Hidden, while B lies over columns 200 to 330 of rows 150 to 220. Those
  // pixels of w must come back although they were not on the screen when it was hidden.
  DeactivateWindow(w);
  DeactivateWindow(w);
  ASSERT_EQ(StateOf(w), WindowState::Hidden);
  ActivateWindow(w);
  ASSERT_EQ(WindowHandleAt(2), w);
  const auto now = Screen();
  const int width = platform::Video().width;
  for (int y = 0; y < platform::Video().height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool in_w = x >= 60 && x <= 330 && y >= 40 && y <= 220;
      // Inside w its own picture, whole; outside, the screen as it was, with the rest of B.
      // Screen() holds one element per pixel, row after row, hence y * width + x.
      const auto expected = in_w ? alone[y * width + x] : covered[y * width + x];
      ASSERT_EQ(now[y * width + x], expected) << x << "," << y;
    }
}

TEST_F(StackingTest, WithSaveBackOffAClosedWindowLeavesClearColor) {
  gfx::SaveBack = false;
  wintest::PaintBackground();
  const auto empty = Screen();
  const WindowHandle a = Open(kA);
  EXPECT_EQ(FindWindow(a)->Screen.BackImage, 0u);
  CloseWindow(a);
  const int area = (kA.x2 - kA.x1 + 1) * (kA.y2 - kA.y1 + 1);
  EXPECT_EQ(wintest::CountColor(kA.x1, kA.y1, kA.x2, kA.y2, 7), area);
  const auto after = Screen();
  // Equal counts for the screen and for A's rectangle mean that no pixel outside it changed. The
  // count is not compared with area, since a background pixel may have had colour 7 already.
  EXPECT_EQ(wintest::CountDiff(after, empty, 0, 0, 639, 349),
            wintest::CountDiff(after, empty, kA.x1, kA.y1, kA.x2, kA.y2));
}

TEST_F(StackingTest, RepaintingAllWindowsOnTheHiddenPage) {
  gfx::SaveBack = false;
  gfx::ReDrawAll = true;
  gfx::UsePages = true;
  const WindowHandle desk = CreateWindow(0, 0, 639, 349, "", "", WF_NOCLICK | WF_PLAIN);
  AddPaintProc(desk, wintest::PaintSolid);
  // The 3 is kept in the pointer itself; it is a number, not an address to follow.
  SetSlotObject(desk, 1, reinterpret_cast<void*>(std::uintptr_t{3}), 3);
  OpenWindow(desk);
  RefreshAllWindows();
  // Noted before A and B open, to see that the later repaints end on another page.
  const int shown = gfx::ShownPage();
  const WindowHandle a = Open(kA);
  Open(kB);
  CloseWindow(a);
  EXPECT_NE(gfx::ShownPage(), shown);
  EXPECT_EQ(platform::Video().visual_page, platform::Video().active_page);
  const auto after = Screen();
  // The same scene drawn straight: the desktop, then B.
  Start(wintest::MachineSetup{});
  // Drawn without pages and without full repaints, so that the comparison does not rest on the
  // path under test.
  gfx::SaveBack = false;
  gfx::ReDrawAll = false;
  gfx::UsePages = false;
  const WindowHandle desk2 = CreateWindow(0, 0, 639, 349, "", "", WF_NOCLICK | WF_PLAIN);
  AddPaintProc(desk2, wintest::PaintSolid);
  SetSlotObject(desk2, 1, reinterpret_cast<void*>(std::uintptr_t{3}), 3);
  OpenWindow(desk2);
  RefreshAllWindows();
  Open(kB);
  EXPECT_EQ(after, Screen());
}

TEST_F(StackingTest, AfterAMemoryShortageNothingIsRepaintedOrClosedAll) {
  wintest::PaintBackground();
  Open(kA);
  Open(kB);
  const auto shown = Screen();
  // With this error set, RefreshAllWindows paints nothing and CloseAllWindows closes nothing; once
  // it is Ok again, a refresh paints both windows.
  memory::VMMError = ErrorCode::VmmShortage;
  PaintLog.clear();
  RefreshAllWindows();
  CloseAllWindows();
  EXPECT_TRUE(PaintLog.empty());
  EXPECT_EQ(WindowCount(), 2);
  EXPECT_EQ(Screen(), shown);
  memory::VMMError = ErrorCode::Ok;
  RefreshAllWindows();
  EXPECT_EQ(PaintLog.size(), 2u);
}

// The heap all but used up, so that no picture of the screen can be saved; given back on
// destruction, with the memory manager's shortage cleared.
class HeapSqueeze {
 public:
  explicit HeapSqueeze(std::uint32_t leave) {
    // A failed save has to return to the test, without a message or a halt.
    memory::MsgOnMemError = false;
    memory::HaltOnMemError = false;
    const std::uint32_t free = platform::MaxAvail();
    // With 100000 bytes free and 3000 to leave, 97000 are taken. The comparison keeps the unsigned
    // difference from wrapping when less than leave is free; then nothing is taken and Holds is
    // false.
    size_ = free > leave ? free - leave : 0;
    block_ = size_ > 0 ? platform::GetMem(size_) : nullptr;
  }
  ~HeapSqueeze() {
    platform::FreeMem(block_, size_);
    memory::VMMError = ErrorCode::Ok;
  }
  bool Holds() const { return block_ != nullptr; }

 private:
  std::uint32_t size_ = 0;
  void* block_ = nullptr;
};

enum class TakeOff { Close, Deactivate };

class LostBackgroundTest : public StackingTest, public testing::WithParamInterface<TakeOff> {};

TEST_P(LostBackgroundTest, TheWindowsBelowArePaintedAgainWhereTheBackgroundWasNotSaved) {
  wintest::PaintBackground();
  // The windows below keep no picture of what they cover; one of them lies apart.
  gfx::SaveBack = false;
  // The window top, columns 150 to 300 and rows 120 to 220, lies wholly within A, and apart starts
  // at column 450, so painting A alone has to mend the screen.
  const WindowHandle a = Open(kA);
  const WindowHandle apart = OpenPainted(450, 230, 600, 330, 6);
  const auto before = Screen();
  const WindowState state_a = StateOf(a), state_apart = StateOf(apart);
  gfx::SaveBack = true;
  const WindowHandle top = CreateWindow(150, 120, 300, 220, "", "", WF_CLOSE);
  {
    // Too little heap for even one row of the area: the save fails.
    HeapSqueeze squeeze(3000);
    ASSERT_TRUE(squeeze.Holds());
    // The squeeze ends with this block, so the memory is back and the shortage cleared before top
    // is taken off.
    OpenWindow(top);
  }
  // These two checks belong together: the window wanted its background saved, yet has no picture
  // of it.
  ASSERT_TRUE(FindWindow(top)->Screen.SaveBack);
  ASSERT_EQ(FindWindow(top)->Screen.BackImage, 0u);
  ASSERT_NE(Screen(), before);
  PaintLog.clear();
  if (GetParam() == TakeOff::Close) {
    CloseWindow(top);
  } else {
    DeactivateWindow(top);  // still on the screen, only no longer the drawing target
    EXPECT_TRUE(PaintLog.empty());
    DeactivateWindow(top);
    EXPECT_EQ(StateOf(top), WindowState::Hidden);
  }
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(PaintLog, std::vector<WindowHandle>{a});  // the window apart is left alone
  EXPECT_EQ(StateOf(a), state_a);
  EXPECT_EQ(StateOf(apart), state_apart);
  EXPECT_EQ(wintest::Tones(), 0);
}

INSTANTIATE_TEST_SUITE_P(TakeOff, LostBackgroundTest, testing::Values(TakeOff::Close, TakeOff::Deactivate),
                         [](const testing::TestParamInfo<TakeOff>& i) {
                           return std::string(i.param == TakeOff::Close ? "Close" : "Deactivate");
                         });

TEST_F(StackingTest, ClosingAllWindowsAtTheEnd) {
  wintest::PaintBackground();
  const auto empty = Screen();
  Open(kA);
  Open(kB);
  Open(kC);
  CreateWindow(10, 10, 50, 50, "", "", WF_FRAME);  // never opened: stays listed
  CloseAllWindows();
  // The window that was created but not opened has put nothing on the screen, so the empty
  // background must come back although one window is still listed.
  EXPECT_EQ(Screen(), empty);
  EXPECT_EQ(WindowCount(), 1);
}

}  // namespace
