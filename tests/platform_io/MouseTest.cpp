// The int 33h driver: presence, show level, position, buttons, cursor shape, and the reads
// that mean "the program waits for input".
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/keyboard/Keyboard.h"
#include "platform/mouse/Mouse.h"
#include "platform/video/Video.h"

namespace {

using namespace platform;

MouseRegs Call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0,
               const std::uint16_t* masks = nullptr) {
  MouseRegs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.es_dx = masks;
  Int33(r);
  return r;
}

class MouseTest : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("PLOTIX_MOUSE");
    Video().width = 640;
    Video().height = 350;
    Video().visual_page = 0;
    MouseDriverStart();
    InputIdle = nullptr;
  }
  void TearDown() override { InputIdle = nullptr; }
};

TEST_F(MouseTest, ResetAnswersPresentAndHidesTheCursor) {
  const MouseRegs r = Call(0x00);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(MouseDriver().show_level, -1);
  EXPECT_EQ(MouseDriver().hot_x, 0);
  EXPECT_EQ(MouseDriver().hot_y, 0);
  EXPECT_EQ(Call(0x21).ax, 0xFFFF);
}

TEST_F(MouseTest, ShowLevelStopsAtZeroAndHideNests) {
  Call(0x00);
  // (function, level after it)
  const std::pair<std::uint16_t, int> steps[] = {{1, 0}, {1, 0}, {2, -1}, {2, -2}, {1, -1}, {1, 0}, {2, -1}};
  for (auto [fn, level] : steps) {
    Call(fn);
    EXPECT_EQ(MouseDriver().show_level, level) << "after function " << fn;
  }
  // A software reset hides; two hides after it leave the level two below hidden.
  Call(0x01);
  Call(0x21);
  EXPECT_EQ(MouseDriver().show_level, -1);
  Call(0x02);
  Call(0x02);
  EXPECT_EQ(MouseDriver().show_level, -3);
}

TEST_F(MouseTest, PositionIsClampedToTheModeAndButtonsReadAsBits) {
  Call(0x00);
  Call(0x04, 0, 700, static_cast<std::uint16_t>(-5));
  MouseRegs r = Call(0x03);
  EXPECT_EQ(r.cx, 639);
  EXPECT_EQ(r.dx, 0);
  MouseMoveTo(100, 200);
  MouseSetButton(kMouseLeft, true);
  MouseSetButton(kMouseMiddle, true);
  r = Call(0x03);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 200);
  EXPECT_EQ(r.bx, 0b101);
  MouseSetButton(kMouseLeft, false);
  MouseSetButton(kMouseRight, true);
  EXPECT_EQ(Call(0x03).bx, 0b110);
}

TEST_F(MouseTest, GraphicsCursorStoresMasksAndSignedHotSpot) {
  Call(0x00);
  std::uint16_t masks[32];
  for (int i = 0; i < 32; ++i)
    masks[i] = static_cast<std::uint16_t>(0x1000 + i);
  Call(0x09, static_cast<std::uint16_t>(-1), 7, 0, masks);
  EXPECT_EQ(MouseDriver().hot_x, -1);
  EXPECT_EQ(MouseDriver().hot_y, 7);
  EXPECT_EQ(MouseDriver().screen_mask[0], 0x1000);
  EXPECT_EQ(MouseDriver().screen_mask[15], 0x100F);
  EXPECT_EQ(MouseDriver().cursor_mask[0], 0x1010);
  EXPECT_EQ(MouseDriver().cursor_mask[15], 0x101F);
  Call(0x0F, 0, 8, 16);
  Call(0x1D, 1);
  EXPECT_EQ(MouseDriver().mickeys_x, 8);
  EXPECT_EQ(MouseDriver().mickeys_y, 16);
  EXPECT_EQ(MouseDriver().page, 1);
  Call(0x00);
  EXPECT_EQ(MouseDriver().hot_x, 0) << "a reset restores the driver's own cursor";
  EXPECT_EQ(MouseDriver().page, 0);
}

TEST_F(MouseTest, WithoutADriverNothingAnswers) {
  setenv("PLOTIX_MOUSE", "0", 1);
  MouseDriverStart();
  EXPECT_EQ(Call(0x00).ax, 0x0000);
  MouseMoveTo(10, 10);
  MouseSetButton(kMouseLeft, true);
  const MouseRegs r = Call(0x03);
  EXPECT_EQ(r.bx, 0);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);
  EXPECT_FALSE(MouseChangePending());
  unsetenv("PLOTIX_MOUSE");
}

int idles = 0;
void CountIdle() {
  ++idles;
}

TEST_F(MouseTest, ReadingWithNothingNewIsAWaitForInput) {
  Call(0x00);
  idles = 0;
  InputIdle = CountIdle;
  MouseMoveTo(5, 5);
  EXPECT_TRUE(MouseChangePending());
  Call(0x03);
  EXPECT_EQ(idles, 0) << "a change was there to read";
  EXPECT_FALSE(MouseChangePending());
  Call(0x03);
  EXPECT_EQ(idles, 1);
  MouseMoveTo(5, 5);
  EXPECT_FALSE(MouseChangePending()) << "no movement is no change";
}

TEST_F(MouseTest, ChangesAreNotPendingForAProgramThatNeverResetTheDriver) {
  MouseMoveTo(50, 50);
  EXPECT_FALSE(MouseChangePending());
}

}  // namespace

namespace {

// Functions 05h and 06h: presses and releases of each button counted between two calls,
// with the place of the last one, even when the button is down and up again before any
// read of function 03h (a quick click).
TEST_F(MouseTest, PressAndReleaseInformationCountsEachButtonBetweenCalls) {
  Call(0x00);
  MouseMoveTo(10, 20);
  MouseSetButton(kMouseLeft, true);
  MouseSetButton(kMouseLeft, false);
  MouseMoveTo(30, 40);
  MouseSetButton(kMouseLeft, true);
  MouseSetButton(kMouseLeft, true);  // already down: no second press
  MouseSetButton(kMouseRight, true);
  MouseSetButton(kMouseRight, false);
  struct Case {
    std::uint16_t function, button;
    std::uint16_t buttons_now, count, x, y;
  } cases[] = {
      {0x05, 0, kMouseLeft, 2, 30, 40},  // two presses of the left button, the last at 30, 40
      {0x05, 0, kMouseLeft, 0, 30, 40},  // counted again from nothing; the place stays
      {0x06, 0, kMouseLeft, 1, 10, 20},  // its one release
      {0x05, 1, kMouseLeft, 1, 30, 40},  // the right button on its own count
      {0x06, 1, kMouseLeft, 1, 30, 40}, {0x05, 2, kMouseLeft, 0, 0, 0},  // the middle one was never pressed
      {0x05, 7, kMouseLeft, 0, 0, 0},                                    // no such button
  };
  for (const Case& c : cases) {
    const MouseRegs r = Call(c.function, c.button);
    EXPECT_EQ(r.ax, c.buttons_now) << c.function << " " << c.button;
    EXPECT_EQ(r.bx, c.count) << c.function << " " << c.button;
    EXPECT_EQ(r.cx, c.x) << c.function << " " << c.button;
    EXPECT_EQ(r.dx, c.y) << c.function << " " << c.button;
  }
  // Every call is a read of the buttons; a reset forgets the counts.
  const std::uint32_t reads = MouseDriver().reads;
  Call(0x03);
  EXPECT_EQ(MouseDriver().reads, reads + 1);
  MouseSetButton(kMouseLeft, false);
  Call(0x00);
  EXPECT_EQ(Call(0x06, 0).bx, 0);
}

}  // namespace
