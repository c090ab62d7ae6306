// Key fetch, key clicks, lock keys, idle procedures and the mouse operations over the
// machine's BIOS keyboard and mouse driver.
#include "input/KeyMouse.h"
#include "input/Recording.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/heap/Heap.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/mouse/Mouse.h"
#include "platform/sound/Sound.h"
#include "errors/ExitChain.h"
#include "support/Machine.h"
#include "util/FilesPaths.h"

namespace {

using namespace input;

// Frequencies handed to the speaker hook, in order, with 0 for silence. SetUp empties it after the
// machine has started, so a test sees only its own sounds.
std::vector<unsigned> Tones;
void RecordTone(unsigned hz) {
  Tones.push_back(hz);
}
// A click leaves a tone and then a silence, here 360 and 0, so counting the nonzero entries gives
// 1 where counting calls would give 2.
int ClickCount() {
  int n = 0;
  for (unsigned hz : Tones)
    if (hz != 0) ++n;
  return n;
}

// The input modules and those below them, started and stopped by the machine fixture,
// without an input source: the tests put the keys into the buffer themselves.
class KeyMouseTest : public e2e::MachineTest {
 protected:
  void SetUp() override {
    unsetenv("PLOTIX_MOUSE");
    e2e::MachineOptions machine;
    machine.modules = {{"files", util::InitFilesPaths, util::StopFilesPaths},
                       {"exits", errors::InitExitChain, errors::StopExitChain},
                       {"mouse", InitMouse, StopMouse},
                       {"recording", InitRecording, nullptr},
                       {"keyboard", InitKeyboard, StopKeyboard}};
    machine.input = e2e::MachineInput::kNone;
    StartMachine(machine);
    Tones.clear();
    platform::SpeakerHook = RecordTone;
    KeyClickOn = true;
    KeyClickHz = 360;
    KeyClickMs = 3;
  }
};

// (scan << 8) | character as the BIOS buffer holds a key.
void Push(std::uint8_t scan, std::uint8_t ch) {
  // F10 becomes 0x4400 and a becomes 0x1E61. A failed ASSERT leaves only this helper, not the test
  // that called it.
  ASSERT_TRUE(platform::PushKeyWord(static_cast<std::uint16_t>(scan << 8 | ch)));
}

TEST_F(KeyMouseTest, ExtendedAndOrdinaryKeysWithOneClickEach) {
  struct Case {
    std::uint8_t scan, ch;
    KeyCode code;
  };
  // An ordinary key is reported as its character, an extended one as its negated scan code: 0x44
  // is 68, so F10 gives -68.
  const Case cases[] = {
      {0x44, 0, -68},     // F10
      {0x1E, 'a', 97},    // a
      {0x3B, 0, -59},     // F1
      {0x48, 0xE0, -72},  // Up from the grey cursor block
      {0x2D, 0, -45},     // Alt-X
      {0x01, 27, 27},     // Esc
      {0x1C, 13, 13},     // Enter
  };
  for (const Case& c : cases) {
    Tones.clear();
    Push(c.scan, c.ch);
    if (c.ch == 0xE0) {
      // A grey key's E0h is reported as 0 by ReadKey, as for any extended key.
      platform::ClearKeyBuffer();
      Push(c.scan, 0);
    }
    EXPECT_EQ(ReadKeyCode(), c.code) << "scan " << int(c.scan);
    EXPECT_EQ(ClickCount(), 1) << "scan " << int(c.scan);
    ASSERT_FALSE(Tones.empty());
    EXPECT_EQ(Tones.front(), 360u);
    EXPECT_EQ(Tones.back(), 0u) << "the click ends in silence";
  }
}

TEST_F(KeyMouseTest, NoClickWhenTurnedOff) {
  KeyClickOn = false;
  Push(0x44, 0);
  EXPECT_EQ(GetKey(), -68);
  EXPECT_EQ(ClickCount(), 0);
}

TEST_F(KeyMouseTest, ClickLastsItsDurationOnTheClock) {
  KeyClickMs = 5;
  const auto before = platform::MsNow();
  Push(0x1E, 'a');
  ReadKeyCode();
  // The key is in the buffer before the read, so no wait for input adds to the time; an exact 5
  // needs a clock that moves only with the click's own delay.
  EXPECT_EQ(platform::MsNow() - before, 5u);
}

KeyCode Doubling(KeyCode k) {
  return static_cast<KeyCode>(k == 'a' ? 'b' : k);
}
std::vector<KeyCode> Recorded;
void Record(KeyCode k) {
  Recorded.push_back(k);
}

TEST_F(KeyMouseTest, GetKeyFiltersAndRecordsTheFilteredKey) {
  KeyFilter = Doubling;
  Recorded.clear();
  DemoHooks.record = Record;
  Push(0x1E, 'a');
  EXPECT_EQ(GetKey(), 'b');
  EXPECT_TRUE(Recorded.empty()) << "normal mode records nothing";
  KeyMode = kKeysRecording;
  Push(0x1E, 'a');
  Push(0x44, 0);
  EXPECT_EQ(GetKey(), 'b');
  EXPECT_EQ(GetKey(), -68);
  EXPECT_EQ(Recorded, (std::vector<KeyCode>{'b', -68}));
}

int PlaybackLeft = 0;
int PlaybackEnds = 0;
// Has no check for zero; KeysLeft is what tells the caller when to stop asking.
KeyCode NextPlayed() {
  --PlaybackLeft;
  return 'p';
}
bool KeysLeft() {
  return PlaybackLeft > 0;
}
void CountEnd() {
  ++PlaybackEnds;
}

TEST_F(KeyMouseTest, PlaybackBypassesTheFilterAndEndsWhenKeysRunOut) {
  KeyFilter = Doubling;
  DemoHooks.playback = NextPlayed;
  DemoHooks.keys_left = KeysLeft;
  PlaybackEnd = CountEnd;
  PlaybackLeft = 1;
  PlaybackEnds = 0;
  KeyMode = kKeysPlayback;
  Push(0x1E, 'a');  // a real key does not count as a played one
  EXPECT_TRUE(KeyReady());
  EXPECT_EQ(GetKey(), 'p');
  EXPECT_EQ(PlaybackEnds, 0);
  EXPECT_FALSE(KeyReady());
  EXPECT_EQ(PlaybackEnds, 1);
  EXPECT_EQ(KeyMode, kKeysNormal);
  EXPECT_TRUE(KeyReady()) << "back in normal mode the waiting key shows";
  EXPECT_EQ(GetKey(), 'b');
}

TEST_F(KeyMouseTest, LockKeysReadTheirBits) {
  struct Case {
    std::uint8_t which, mask;
  };
  const Case cases[] = {{kLockInsert, 0x80}, {kLockCaps, 0x40}, {kLockNum, 0x20}, {kLockScroll, 0x10}};
  for (const Case& c : cases) {
    // All other bits are on, then only this one, so a look at the wrong bit fails one of the two
    // checks. For Caps the values are 0xBF and 0x40.
    platform::BiosKeyFlags() = static_cast<std::uint8_t>(0xFF & ~c.mask);
    EXPECT_FALSE(LockKeyOn(c.which)) << int(c.which);
    platform::BiosKeyFlags() = c.mask;
    EXPECT_TRUE(LockKeyOn(c.which)) << int(c.which);
  }
  // With all flags on, a false answer can only come from the selector 4 being refused, not from a
  // clear bit.
  platform::BiosKeyFlags() = 0xFF;
  EXPECT_FALSE(LockKeyOn(4));
  platform::BiosKeyFlags() = 0;
}

// --- Waiting: the idle procedures and the machine's event wait ----------------------------

int IdleRuns = 0;
int IdleWithKeyWaiting = 0;
int MachineWaits = 0;
int KeyAfterWaits = 3;
void CountingIdle() {
  ++IdleRuns;
  if (platform::KeysWaiting() > 0) ++IdleWithKeyWaiting;
}
// The machine's event wait: a key arrives at the third wait.
void MachineWait() {
  // 0x1E61 is the key a. The test for equality pushes it once, at wait number KeyAfterWaits;
  // further waits add nothing until a test resets MachineWaits.
  if (++MachineWaits == KeyAfterWaits) platform::PushKeyWord(0x1E61);
}
std::vector<int> Order;
void IdleOne() {
  Order.push_back(1);
}
void IdleTwo() {
  Order.push_back(2);
}

TEST_F(KeyMouseTest, IdleProceduresRunInOrderOfAddition) {
  Order.clear();
  AddIdleProc(IdleOne);
  AddIdleProc(IdleTwo);
  AddIdleProc(nullptr);
  RunIdleProcs();
  RunIdleProcs();
  EXPECT_EQ(Order, (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(KeyMouseTest, AKeyTypedWhileWaitingIsNotLost) {
  IdleRuns = IdleWithKeyWaiting = MachineWaits = 0;
  KeyAfterWaits = 3;
  AddIdleProc(CountingIdle);
  platform::InputIdle = MachineWait;
  EXPECT_EQ(ReadKeyCode(), 'a');
  EXPECT_EQ(MachineWaits, 3);
  // Three waits give two idle runs, because the third wait brings the key and no idle procedure
  // may run once it is there.
  EXPECT_EQ(IdleRuns, 2) << "once per pass without a key";
  EXPECT_EQ(IdleWithKeyWaiting, 0);
}

TEST_F(KeyMouseTest, IdleProceduresDoNotRunWhenAKeyIsWaiting) {
  IdleRuns = 0;
  AddIdleProc(CountingIdle);
  Push(0x1E, 'a');
  EXPECT_EQ(ReadKeyCode(), 'a');
  EXPECT_EQ(IdleRuns, 0);
}

TEST_F(KeyMouseTest, WaitInputConsumesNothing) {
  MachineWaits = 0;
  KeyAfterWaits = 2;
  platform::InputIdle = MachineWait;
  WaitInput();
  EXPECT_EQ(platform::KeysWaiting(), 1);
  EXPECT_EQ(GetKey(), 'a');
}

TEST_F(KeyMouseTest, FlushInputDrainsKeysAndReturnsAtOnceWithoutMouse) {
  Push(0x44, 0);
  Push(0x1E, 'a');
  Push(0x1F, 's');
  // Nothing in this test releases the button during FlushInput, so a flush that looked at it would
  // not return.
  platform::MouseSetButton(platform::kMouseLeft, true);  // no driver was reset: not seen
  FlushInput();
  EXPECT_EQ(platform::KeysWaiting(), 0);
  EXPECT_EQ(ClickCount(), 0) << "discarded keys do not click";
  platform::MouseSetButton(platform::kMouseLeft, false);
}

// Releases the button at the second wait for a mouse change.
int ReleaseAfter = 0;
void ReleaseLater() {
  // From 2 the first wait leaves 1, the second reaches 0 and releases the button. Later calls go
  // below 0 and do nothing, hence the LE check in the test.
  if (--ReleaseAfter == 0) platform::MouseSetButton(platform::kMouseLeft, false);
}

TEST_F(KeyMouseTest, FlushInputWaitsForTheButtonToGoUp) {
  ASSERT_TRUE(MouseInit());
  platform::MouseSetButton(platform::kMouseLeft, true);
  ReleaseAfter = 2;
  platform::InputIdle = ReleaseLater;
  FlushInput();
  EXPECT_FALSE(MouseButtonDown());
  EXPECT_LE(ReleaseAfter, 0);
}

// --- Mouse ----------------------------------------------------------------------------------

TEST_F(KeyMouseTest, NoDriverGivesZerosAndNoCalls) {
  setenv("PLOTIX_MOUSE", "0", 1);
  platform::MouseDriverStart();
  EXPECT_FALSE(MouseInit());
  EXPECT_FALSE(MousePresent);
  platform::MouseMoveTo(100, 50);
  platform::MouseSetButton(platform::kMouseRight, true);
  MouseState s;
  s.x = 7;
  s.left = true;
  MouseGetState(s);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_FALSE(s.left || s.right || s.middle);
  EXPECT_FALSE(MouseButtonDown());
  ShowMouse();
  HideMouse();
  HideMouse();
  EXPECT_EQ(MouseDriver.show_count, 0);
  std::uint16_t previous = 9;
  MouseCursor(1, previous);
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(MouseDriver.shape, 0);
  unsetenv("PLOTIX_MOUSE");
}

TEST_F(KeyMouseTest, ShowCounterNestsAndFollowsTheDriver) {
  ASSERT_TRUE(MouseInit());
  EXPECT_EQ(platform::MouseDriver().show_level, -1);
  ShowMouse();
  EXPECT_EQ(platform::MouseDriver().show_level, 0);
  HideMouse();
  HideMouse();
  EXPECT_EQ(MouseDriver.show_count, -1);
  EXPECT_EQ(platform::MouseDriver().show_level, -2);
  {
    MouseHidden guard;
    EXPECT_EQ(MouseDriver.show_count, -2);
  }
  EXPECT_EQ(MouseDriver.show_count, -1);
}

TEST_F(KeyMouseTest, DefaultCursorAfterTwoHidesKeepsTheLevel) {
  ASSERT_TRUE(MouseInit());
  std::uint16_t previous = 0;
  MouseCursor(2, previous);
  HideMouse();
  HideMouse();
  const int driver_level = platform::MouseDriver().show_level;
  MouseCursor(0, previous);
  EXPECT_EQ(previous, 2);
  EXPECT_EQ(MouseDriver.show_count, -2);
  EXPECT_EQ(platform::MouseDriver().show_level, driver_level);
  EXPECT_EQ(MouseDriver.shape, 0);
}

TEST_F(KeyMouseTest, DefaultCursorAfterShowsShowsAgain) {
  ASSERT_TRUE(MouseInit());
  ShowMouse();
  std::uint16_t previous = 0;
  MouseCursor(0, previous);
  EXPECT_EQ(MouseDriver.show_count, 1);
  EXPECT_EQ(platform::MouseDriver().show_level, 0) << "shown again after the software reset";
}

TEST_F(KeyMouseTest, BuiltInShapesGoToTheDriver) {
  // Written from the shape table: hot spot, first and last screen-mask and cursor-mask words.
  struct Case {
    std::uint16_t shape;
    int hot_x, hot_y;
    std::uint16_t screen0, screen15, cursor1, cursor6;
  };
  const Case cases[] = {
      {1, 12, 1, 0xFFF7, 0xE007, 0x0008, 0x36DC},
      {2, 7, 7, 0x0000, 0x0000, 0x7FFE, 0x05A0},
      {3, 9, 1, 0xFF1F, 0xE007, 0x00E0, 0x36EC},
  };
  ASSERT_TRUE(MouseInit());
  std::uint16_t previous = 0, expected_previous = 0;
  for (const Case& c : cases) {
    MouseCursor(c.shape, previous);
    EXPECT_EQ(previous, expected_previous);
    expected_previous = c.shape;
    const platform::MouseDriverState& m = platform::MouseDriver();
    EXPECT_EQ(m.hot_x, c.hot_x) << c.shape;
    EXPECT_EQ(m.hot_y, c.hot_y) << c.shape;
    EXPECT_EQ(MouseDriver.hot_x, c.hot_x);
    EXPECT_EQ(MouseDriver.hot_y, c.hot_y);
    EXPECT_EQ(m.screen_mask[0], c.screen0) << c.shape;
    EXPECT_EQ(m.screen_mask[15], c.screen15) << c.shape;
    EXPECT_EQ(m.cursor_mask[1], c.cursor1) << c.shape;
    EXPECT_EQ(m.cursor_mask[6], c.cursor6) << c.shape;
  }
  MouseInit();
  EXPECT_EQ(MouseDriver.hot_x, 0);
  EXPECT_EQ(MouseDriver.hot_y, 0);
}

TEST_F(KeyMouseTest, StateButtonsPositionPageAndRatio) {
  ASSERT_TRUE(MouseInit());
  MouseSetPos(120, 80);
  platform::MouseSetButton(platform::kMouseMiddle, true);
  MouseState s;
  MouseGetState(s);
  EXPECT_EQ(s.x, 120);
  EXPECT_EQ(s.y, 80);
  EXPECT_FALSE(s.left);
  EXPECT_FALSE(s.right);
  EXPECT_TRUE(s.middle);
  EXPECT_TRUE(MouseButtonDown());
  platform::MouseSetButton(platform::kMouseMiddle, false);
  MouseSetPage(1);
  EXPECT_EQ(platform::MouseDriver().page, 1);
  MouseSetRatio(4, 12);
  EXPECT_EQ(platform::MouseDriver().mickeys_x, 4);
  EXPECT_EQ(platform::MouseDriver().mickeys_y, 12);
}

TEST_F(KeyMouseTest, HotSpotIsSignExtendedFromAByte) {
  ASSERT_TRUE(MouseInit());
  const std::uint16_t masks[32] = {};
  MouseSetShape(0xFF, 0x1F0, masks);
  EXPECT_EQ(MouseDriver.hot_x, -1);
  EXPECT_EQ(MouseDriver.hot_y, -16);
  EXPECT_EQ(platform::MouseDriver().hot_x, -1);
}

}  // namespace
