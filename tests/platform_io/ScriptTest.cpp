// Input scripts: the parser (every command, bad lines) and the player's hand-over rules.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/clock/Clock.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/mouse/Mouse.h"
#include "platform/png/Png.h"
#include "platform/script/Script.h"
#include "platform/video/Video.h"

namespace {

using namespace platform;

std::vector<ScriptCommand> Parse(const char* text) {
  std::vector<ScriptCommand> c;
  std::string error;
  EXPECT_TRUE(ParseScript(text, c, error)) << error;
  return c;
}

TEST(ScriptParser, EveryCommand) {
  const auto c = Parse(
      "# comment\n"
      "\n"
      "   \t\n"
      "key Enter\r\n"
      "key Alt-X x3   # three times\n"
      "key Ctrl-Home\n"
      "key Shift-Tab\n"
      "key Ctrl-Break\n"
      "key Alt-Pause\n"
      "key #\n"
      "key F12\n"
      "text Да, нет #1\n"
      "mouse 10 20\n"
      "press right\n"
      "release middle\n"
      "click 5 6\n"
      "click 7 8 right\n"
      "wait 250\n"
      "lock insert on\n"
      "lock scroll off\n"
      "shot out/a.png\n");
  ASSERT_EQ(c.size(), 22u);
  int i = 0;
  auto next = [&] { return c[i++]; };
  ScriptCommand k = next();
  EXPECT_EQ(k.op, ScriptOp::Key);
  EXPECT_EQ(k.line, 4);
  EXPECT_EQ(k.scan, 0x1C);
  EXPECT_EQ(k.mods, 0);
  EXPECT_EQ(k.count, 1);
  k = next();
  EXPECT_EQ(k.scan, 0x2D);
  EXPECT_EQ(k.mods, kFlagAlt);
  EXPECT_EQ(k.count, 3);
  k = next();
  EXPECT_EQ(k.scan, 0x47);
  EXPECT_TRUE(k.extended);
  EXPECT_EQ(k.mods, kFlagCtrl);
  k = next();
  EXPECT_EQ(k.scan, 0x0F);
  EXPECT_EQ(k.mods, kFlagLeftShift);
  k = next();
  EXPECT_EQ(k.scan, kScanPause);
  EXPECT_TRUE(k.extended);
  EXPECT_EQ(k.mods, kFlagCtrl);
  k = next();
  EXPECT_EQ(k.scan, kScanPause);
  EXPECT_EQ(k.mods, kFlagAlt);
  k = next();
  EXPECT_EQ(k.ch, '#');
  EXPECT_EQ(k.scan, 0x04);
  EXPECT_EQ(k.mods, kFlagLeftShift);
  k = next();
  EXPECT_EQ(k.scan, 0x58);
  k = next();
  EXPECT_EQ(k.op, ScriptOp::Text);
  EXPECT_EQ(k.text, "\x84\xA0, \xAD\xA5\xE2 #1");  // CP866, the rest of the line as it is
  k = next();
  EXPECT_EQ(k.op, ScriptOp::Mouse);
  EXPECT_EQ(k.x, 10);
  EXPECT_EQ(k.y, 20);
  k = next();
  EXPECT_EQ(k.op, ScriptOp::Press);
  EXPECT_EQ(k.button, kMouseRight);
  k = next();
  EXPECT_EQ(k.op, ScriptOp::Release);
  EXPECT_EQ(k.button, kMouseMiddle);
  // click: mouse, press, release; left by default
  const ScriptOp click[] = {ScriptOp::Mouse, ScriptOp::Press, ScriptOp::Release};
  for (std::uint8_t b : {kMouseLeft, kMouseRight})
    for (ScriptOp op : click) {
      k = next();
      EXPECT_EQ(k.op, op);
      if (op != ScriptOp::Mouse) {
        EXPECT_EQ(k.button, b);
      }
    }
  EXPECT_EQ(c[13].x, 5);
  EXPECT_EQ(c[16].y, 8);
  k = next();
  EXPECT_EQ(k.op, ScriptOp::Wait);
  EXPECT_EQ(k.ms, 250u);
  k = next();
  EXPECT_EQ(k.op, ScriptOp::Lock);
  EXPECT_EQ(k.lock, kFlagInsert);
  EXPECT_TRUE(k.on);
  k = next();
  EXPECT_EQ(k.lock, kFlagScrollLock);
  EXPECT_FALSE(k.on);
  k = next();
  EXPECT_EQ(k.op, ScriptOp::Shot);
  EXPECT_EQ(k.text, "out/a.png");
  EXPECT_EQ(k.line, 21);
}

TEST(ScriptParser, KeyNames) {
  struct Case {
    const char* name;
    std::uint8_t scan;
    bool grey;
    std::uint8_t mods;
    std::uint8_t ch;
  };
  const Case cases[] = {
      {"a", 0x1E, false, 0, 'a'},
      {"A", 0x1E, false, kFlagLeftShift, 'A'},
      {"Alt-a", 0x1E, false, kFlagAlt, 0},
      {"Alt-A", 0x1E, false, kFlagAlt, 0},
      {"Ctrl-Y", 0x15, false, kFlagCtrl, 0},
      {"Space", 0x39, false, 0, ' '},
      {"Esc", 0x01, false, 0, 27},
      {"Backspace", 0x0E, false, 0, 8},
      {"Tab", 0x0F, false, 0, 9},
      {"Up", 0x48, true, 0, 0},
      {"Down", 0x50, true, 0, 0},
      {"Left", 0x4B, true, 0, 0},
      {"Right", 0x4D, true, 0, 0},
      {"Home", 0x47, true, 0, 0},
      {"End", 0x4F, true, 0, 0},
      {"PgUp", 0x49, true, 0, 0},
      {"PgDn", 0x51, true, 0, 0},
      {"Ins", 0x52, true, 0, 0},
      {"Del", 0x53, true, 0, 0},
      {"F1", 0x3B, false, 0, 0},
      {"F10", 0x44, false, 0, 0},
      {"F11", 0x57, false, 0, 0},
      {"5", 0x06, false, 0, '5'},
      {"%", 0x06, false, kFlagLeftShift, '%'},
      {"Ж", 0x00, false, 0, 0x86},
      {"Ctrl-Alt-Del", 0x53, true, kFlagCtrl | kFlagAlt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptCommand k;
    ASSERT_TRUE(ParseKeyName(c.name, k));
    EXPECT_EQ(k.scan, c.scan);
    EXPECT_EQ(k.extended, c.grey);
    EXPECT_EQ(k.mods, c.mods);
    EXPECT_EQ(k.ch, c.ch);
  }
}

// The typed-ahead form: the key (with or without a count) is marked, nothing else; a click's
// release is marked so, as it comes once its press has been read.
TEST(ScriptParser, AheadMarksTheKeyTypedAhead) {
  struct Case {
    const char* line;
    int count;
    bool ahead;
  };
  const Case cases[] = {{"key a ahead", 1, true},
                        {"key Down x3 ahead", 3, true},
                        {"key Down x3", 3, false},
                        {"key a ahead # typed during the drawing", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto k = Parse(c.line);
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].op, ScriptOp::Key);
    EXPECT_EQ(k[0].count, c.count);
    EXPECT_EQ(k[0].ahead, c.ahead);
  }
  const auto click = Parse("click 1 2\npress left\nrelease left\n");
  ASSERT_EQ(click.size(), 5u);
  EXPECT_TRUE(click[2].ahead);   // the click's release
  EXPECT_FALSE(click[4].ahead);  // a release of its own waits like any step
}

TEST(ScriptParser, BadLinesAreReportedWithTheirLineNumber) {
  const char* bad[] = {
      "key",           "key F13",      "key Enterr", "key ab",     "key a x0",
      "key a 3",       "key a x3 x4",  "key Break",  "key Alt-Ж",  "key Alt-",
      "text",          "text ",        "mouse 1",    "mouse a b",  "mouse -1 5",
      "mouse 1 2 3",   "click 1 2 up", "press",      "press top",  "release left right",
      "wait",          "wait -5",      "wait 1.5",   "lock caps",  "lock shift on",
      "lock caps yes", "shot",         "shot a b",   "frobnicate", "Key Enter",
      "key ahead",     "key a ahead ahead", "key a x2 x3 ahead",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    std::vector<ScriptCommand> c;
    std::string error;
    const std::string script = std::string("# first\nkey a\n") + line + "\nkey b\n";
    EXPECT_FALSE(ParseScript(script, c, error));
    EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
  }
}

class PlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    BiosKeyFlags() = 0;
    KeyboardStart();
    MouseDriverStart();
    SetVirtualClock(true);
    InputIdle = InputScriptStep;
    MouseRegs r;
    Int33(r);  // reset: the program uses the mouse
  }
  void TearDown() override { InputIdle = nullptr; }
};

// Polls as a program at work does: something is drawn between two looks at the keyboard.
// True when a key came in `polls` such looks.
bool KeyWhileDrawing(int polls) {
  for (int i = 0; i < polls; ++i) {
    ++Video().generation;
    if (KeyPressed()) return true;
  }
  return false;
}

TEST_F(PlayerTest, LeadingLockLinesApplyBeforeStartOthersInTurn) {
  UseInputScript(Parse("lock scroll on\nlock num on\nkey a\nlock caps on\nkey b\n"));
  EXPECT_EQ(BiosKeyFlags(), kFlagScrollLock | kFlagNumLock);
  EXPECT_EQ(InputScriptRemaining(), 3u);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(BiosKeyFlags(), kFlagScrollLock | kFlagNumLock);
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_EQ(BiosKeyFlags(), kFlagScrollLock | kFlagNumLock | kFlagCapsLock);
}

// The next key comes only once the program has looked for input and found none, with nothing
// drawn, for the settle time: never at a poll in the middle of drawing.
TEST_F(PlayerTest, AKeyWaitsUntilTheProgramHasSettled) {
  UseInputScript(Parse("key a\nkey b\n"));
  const std::uint64_t t0 = MsNow();
  EXPECT_FALSE(KeyWhileDrawing(1000));
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_GE(MsNow() - t0, kScriptSettleMs);
  // Reading a key and drawing the answer: polls in between hand nothing over.
  EXPECT_FALSE(KeyWhileDrawing(1000));
  ++Video().generation;  // the last stroke
  const std::uint64_t t1 = MsNow();
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_GE(MsNow() - t1, kScriptSettleMs);
}

// The window's wait for input as the display makes it: after the player's look, it blocks for
// what the player allows (at most a moment) and says how long it blocked.
void WindowIdle() {
  InputScriptStep();
  const int due = InputScriptDueInMs();
  if (due <= 0) return;
  const auto before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min(due, 20)));
  InputScriptWaited(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - before)
                                                   .count()));
}

// In real time the clock goes on while a program at work is off the processor or in a slow
// operation between two polls, and a flush looks at the input on its way: neither is a wait.
TEST_F(PlayerTest, InRealTimeOnlyBlockingInTheEventWaitSettlesTheProgram) {
  SetVirtualClock(false);
  UseInputScript(Parse("key a\nkey b\n"));
  // Polls far apart, more of them and longer apart than the settle time, but no event wait.
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kScriptSettleMs / 3));
    ASSERT_FALSE(KeyPressed()) << "poll " << i;
  }
  InputIdle = WindowIdle;
  EXPECT_EQ(ReadKey(), 'a');
  // Looks at work, the same time apart, the event wait offered after each.
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kScriptSettleMs / 3));
    const PollAtWork at_work;
    ASSERT_FALSE(KeyPressed()) << "poll at work " << i;
  }
  EXPECT_EQ(ReadKey(), 'b');
  SetVirtualClock(true);
}

TEST_F(PlayerTest, AKeyTypedAheadComesAtTheNextPollEvenWhileDrawing) {
  UseInputScript(Parse("key a ahead\nkey b x2 ahead\nkey c\n"));
  for (char want : {'a', 'b', 'b'}) {
    ASSERT_TRUE(KeyWhileDrawing(1)) << want;
    EXPECT_EQ(ReadKey(), want);
  }
  EXPECT_FALSE(KeyWhileDrawing(1000));
  EXPECT_EQ(ReadKey(), 'c');
}

TEST_F(PlayerTest, OneKeyPerWaitSoTheBufferNeverOverflows) {
  UseInputScript(Parse("key x x40\ntext 0123456789012345678901234\n"));
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(ReadKey(), 'x');
    EXPECT_EQ(KeysWaiting(), 0);
  }
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(ReadKey(), '0' + i % 10);
    EXPECT_EQ(KeysWaiting(), 0);
  }
  EXPECT_EQ(InputScriptRemaining(), 0u);
}

// Reads the mouse as a program's wait does until it is not where and how it was.
MouseRegs NextMouse() {
  const MouseDriverState before = MouseDriver();
  for (int i = 0; i < 100000; ++i) {
    MouseRegs r;
    r.ax = 3;
    Int33(r);
    if (r.bx != before.buttons || r.cx != before.x || r.dx != before.y) return r;
  }
  return MouseRegs{};
}

TEST_F(PlayerTest, APressIsReadBeforeItsRelease) {
  UseInputScript(Parse("click 30 40\nkey z\n"));
  const MouseRegs moved = NextMouse();
  EXPECT_EQ(moved.cx, 30);
  EXPECT_EQ(moved.dx, 40);
  EXPECT_EQ(moved.bx, 0);
  // Keyboard polls while the press is unread do not bring the release.
  EXPECT_FALSE(KeyWhileDrawing(1));
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(NextMouse().bx, kMouseLeft);
  EXPECT_EQ(NextMouse().bx, 0);
  EXPECT_EQ(ReadKey(), 'z');
}

// A wait counts from the step before it, the settling included, as a person's pause does.
TEST_F(PlayerTest, WaitAdvancesTheVirtualClockAtOnce) {
  UseInputScript(Parse("wait 2500\nkey a\nwait 10\nwait 20\nkey b\n"));
  const std::uint64_t t0 = MsNow();
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(MsNow() - t0, 2500u);
  const std::uint64_t t1 = MsNow();
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_EQ(MsNow() - t1, kScriptSettleMs + 20);  // the first wait is over once settled
}

TEST_F(PlayerTest, ShotWritesTheShownPageAtTheModeSize) {
  VideoMemory& v = Video();
  v.width = 320;
  v.height = 200;
  v.colors = 4;
  v.pages.assign(1, std::vector<std::uint8_t>(320 * 200, 2));
  v.visual_page = 0;
  v.pages[0][199 * 320 + 319] = 3;
  const std::string path = testing::TempDir() + "/player_shot.png";
  std::filesystem::remove(path);
  UseInputScript(Parse(("shot " + path + "\nkey a\n").c_str()));
  EXPECT_EQ(ReadKey(), 'a');
  IndexedImage img;
  ASSERT_TRUE(ReadIndexedPng(path, img));
  EXPECT_EQ(img.width, 320);
  EXPECT_EQ(img.height, 200);
  EXPECT_EQ(img.palette.size(), 4u);
  EXPECT_EQ(img.pixels[0], 2);
  EXPECT_EQ(img.pixels[199 * 320 + 319], 3);
  v.width = 640;
  v.height = 350;
}

TEST_F(PlayerTest, ExhaustedScriptEndsTheProgramWithCode3) {
  UseInputScript(Parse("key a\n"));
  EXPECT_EQ(ReadKey(), 'a');
  // Not while the program is still answering the last key.
  EXPECT_FALSE(KeyWhileDrawing(1000));
  EXPECT_EXIT(ReadKey(), testing::ExitedWithCode(3), "input script exhausted");
}

// A shot is a step like the others: taken once the program has settled after the key before.
TEST_F(PlayerTest, AShotWaitsForTheProgramToSettle) {
  VideoMemory& v = Video();
  v.width = 640;
  v.height = 350;
  v.colors = 16;
  v.pages.assign(1, std::vector<std::uint8_t>(static_cast<std::size_t>(v.width) * v.height, 1));
  v.visual_page = 0;
  const std::string path = testing::TempDir() + "/player_settled_shot.png";
  std::filesystem::remove(path);
  UseInputScript(Parse(("key a\nshot " + path + "\nkey b\n").c_str()));
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyWhileDrawing(1000));
  EXPECT_FALSE(std::filesystem::exists(path));
  v.pages[0][0] = 5;  // the answer to the key, drawn last
  EXPECT_EQ(ReadKey(), 'b');
  IndexedImage img;
  ASSERT_TRUE(ReadIndexedPng(path, img));
  EXPECT_EQ(img.pixels[0], 5);
}

}  // namespace
