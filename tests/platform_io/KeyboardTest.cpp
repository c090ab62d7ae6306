// The BIOS keyboard: the key codes programs read for each keystroke, the shift-state byte at
// 0040h:0017h, the lock toggles, Ctrl-Break, Pause and the vector 09h chain.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/sdl/KeyMap.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/runtime/Vectors.h"
#include "platform/types/Types.h"

namespace {

using namespace platform;

// The flags, the key buffer, the idle hook and the interrupt vectors are global, so state left by
// one test would reach the next.
class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    BiosKeyFlags() = 0;
    KeyboardStart();
    // With no idle hook, ReadKey on an empty buffer returns 0 instead of asking a source for
    // input.
    InputIdle = nullptr;
  }
  void TearDown() override {
    // CtrlPauseIsCtrlBreak installs its own handler here, and it must not stay for later tests.
    SetIntVec(0x1B, nullptr);
    InputIdle = nullptr;
  }
};

// The KeyCode a program makes of the next key: the character, or minus the scan code of an
// extended key (two reads).
KeyCode ReadKeyCode() {
  const int c = ReadKey();
  // The second read happens only when the first gave 0. For F10 the reads are 0 and 0x44, giving
  // -68; for "a" the single read gives 97. A zero word, as Ctrl-Break leaves, comes out as 0.
  return static_cast<KeyCode>(c != 0 ? c : -ReadKey());
}

constexpr std::uint8_t kCtrl = kFlagCtrl, kAlt = kFlagAlt, kShift = kFlagLeftShift;

struct KeyCase {
  const char* what;
  std::uint8_t scan;
  // True for the keys that send an E0h prefix. It separates keys that share a scan code: 0x48 is
  // the grey Up when set and the keypad 8 when clear.
  bool grey;
  // Modifiers held down around the keystroke and released after it, unlike `locks`, which are set
  // in the flag byte beforehand.
  std::uint8_t mods;
  std::uint8_t locks;
  // Positive for a character, negative for an extended key. The extended code is not always the
  // key's own scan code: F1 is 0x3B and gives -59, but with Shift the same key gives -84.
  KeyCode expected;
};

// Expected codes from the PC BIOS keyboard services (int 16h, function 00h): extended keys
// are 00h plus their scan code, Ctrl+letter the control character, grey keys as the keypad's.
const KeyCase kKeyCases[] = {
    {"F1", 0x3B, false, 0, 0, -59},
    {"F3", 0x3D, false, 0, 0, -61},
    {"F5", 0x3F, false, 0, 0, -63},
    {"F9", 0x43, false, 0, 0, -67},
    {"F10", 0x44, false, 0, 0, -68},
    {"F11", 0x57, false, 0, 0, -133},
    {"F12", 0x58, false, 0, 0, -134},
    {"Shift-F1", 0x3B, false, kShift, 0, -84},
    {"Ctrl-F1", 0x3B, false, kCtrl, 0, -94},
    {"Alt-F1", 0x3B, false, kAlt, 0, -104},
    {"Alt-F10", 0x44, false, kAlt, 0, -113},
    {"Home", 0x47, true, 0, 0, -71},
    {"Up", 0x48, true, 0, 0, -72},
    {"PgUp", 0x49, true, 0, 0, -73},
    {"Left", 0x4B, true, 0, 0, -75},
    {"Right", 0x4D, true, 0, 0, -77},
    {"End", 0x4F, true, 0, 0, -79},
    {"Down", 0x50, true, 0, 0, -80},
    {"PgDn", 0x51, true, 0, 0, -81},
    {"Ins", 0x52, true, 0, 0, -82},
    {"Del", 0x53, true, 0, 0, -83},
    {"Ctrl-Left", 0x4B, true, kCtrl, 0, -115},
    {"Ctrl-Right", 0x4D, true, kCtrl, 0, -116},
    {"Ctrl-End", 0x4F, true, kCtrl, 0, -117},
    {"Ctrl-PgDn", 0x51, true, kCtrl, 0, -118},
    {"Ctrl-Home", 0x47, true, kCtrl, 0, -119},
    {"Ctrl-PgUp", 0x49, true, kCtrl, 0, -132},
    {"Alt-Up (grey)", 0x48, true, kAlt, 0, -152},
    {"grey Up with Num Lock", 0x48, true, 0, kFlagNumLock, -72},
    {"keypad 8", 0x48, false, 0, 0, -72},
    {"keypad 8 with Num Lock", 0x48, false, 0, kFlagNumLock, '8'},
    {"Shift keypad 8 with Num Lock", 0x48, false, kShift, kFlagNumLock, -72},
    {"keypad 5", 0x4C, false, 0, 0, -76},
    {"Alt-X", 0x2D, false, kAlt, 0, -45},
    {"Alt-H", 0x23, false, kAlt, 0, -35},
    {"Alt-G", 0x22, false, kAlt, 0, -34},
    {"Alt-O", 0x18, false, kAlt, 0, -24},
    {"Alt-V", 0x2F, false, kAlt, 0, -47},
    {"Alt-1", 0x02, false, kAlt, 0, -120},
    {"Alt-=", 0x0D, false, kAlt, 0, -131},
    {"Backspace", 0x0E, false, 0, 0, 8},
    {"Ctrl-Backspace", 0x0E, false, kCtrl, 0, 127},
    {"Tab", 0x0F, false, 0, 0, 9},
    {"Shift-Tab", 0x0F, false, kShift, 0, -15},
    {"Enter", 0x1C, false, 0, 0, 13},
    {"Ctrl-Enter", 0x1C, false, kCtrl, 0, 10},
    {"grey Enter", 0x1C, true, 0, 0, 13},
    {"grey /", 0x35, true, 0, 0, '/'},
    {"Ctrl grey /", 0x35, true, kCtrl, 0, -149},
    {"Esc", 0x01, false, 0, 0, 27},
    {"Space", 0x39, false, 0, 0, 32},
    {"a", 0x1E, false, 0, 0, 97},
    {"Shift-a", 0x1E, false, kShift, 0, 65},
    {"a with Caps Lock", 0x1E, false, 0, kFlagCapsLock, 65},
    {"Shift-a with Caps Lock", 0x1E, false, kShift, kFlagCapsLock, 97},
    {"1 with Caps Lock", 0x02, false, 0, kFlagCapsLock, '1'},
    {"Ctrl-A", 0x1E, false, kCtrl, 0, 1},
    {"Ctrl-Y", 0x15, false, kCtrl, 0, 25},
    {"Ctrl-Z", 0x2C, false, kCtrl, 0, 26},
    {"Shift-2", 0x03, false, kShift, 0, '@'},
    {"Shift-/", 0x35, false, kShift, 0, '?'},
    {"keypad *", 0x37, false, 0, 0, '*'},
    {"keypad -", 0x4A, false, 0, 0, '-'},
    {"keypad +", 0x4E, false, 0, 0, '+'},
};

TEST_F(KeyboardTest, EveryKeystrokeGivesTheBiosKeyCode) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.what);
    KeyboardStart();
    // The locks must be in place before the key is typed, because its translation depends on them:
    // keypad 8 gives -72 without Num Lock and '8' with it.
    BiosKeyFlags() = c.locks;
    TypeKey(c.scan, c.grey, c.mods);
    // An extended key counts as one waiting key although it takes two reads.
    ASSERT_EQ(KeysWaiting(), 1);
    EXPECT_EQ(ReadKeyCode(), c.expected);
    EXPECT_EQ(KeysWaiting(), 0);
    // Only the modifier bits are checked. The lock bits of the case remain set, and the Ins case
    // leaves the Insert bit on.
    EXPECT_EQ(BiosKeyFlags() & (kFlagCtrl | kFlagAlt | kFlagLeftShift), 0) << "modifiers released";
  }
}

TEST_F(KeyboardTest, CombinationsWithoutAKeyPutNothingIntoTheBuffer) {
  TypeKey(0x02, false, kCtrl);  // Ctrl-1
  TypeKey(0x27, false, kCtrl);  // Ctrl-;
  // The grey flag decides here: Alt with the grey Up key does give a code, -152 in the table
  // above.
  TypeKey(0x47, false, kAlt);   // Alt with a keypad digit starts a character code, no key
  EXPECT_EQ(KeysWaiting(), 0);
}

TEST_F(KeyboardTest, ExtendedKeyIsZeroThenItsScanCode) {
  TypeKey(0x44, false, 0);  // F10
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  // The buffer entry has been taken by now, so KeyPressed must also report a scan code still owed
  // to the program.
  EXPECT_TRUE(KeyPressed()) << "the second half is still waiting";
  EXPECT_EQ(ReadKey(), 0x44);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(KeyboardTest, LayoutCharacterReplacesTheTableOneUnlessCtrlOrAltIsDown) {
  // The fields are scan code, extended flag, release flag, auto-repeat flag and the character from
  // the host's layout, where 0 means the layout supplies none.
  PostKeyEvent({0x27, false, false, false, 0x86});  // the ';' key typing CP866 Ж
  PostKeyEvent({0x27, false, true, false, 0});
  EXPECT_EQ(ReadKeyCode(), 0x86);
  TypeKey(0x2D, false, kAlt, 0xE7);  // Alt with the key of "x" typing ч: still Alt-X
  EXPECT_EQ(ReadKeyCode(), -45);
  // With scan code 0 there is no table entry to fall back on, so the character alone makes the
  // key.
  TypeKey(0, false, 0, 0xF1);  // ё with no key of its own
  EXPECT_EQ(ReadKeyCode(), 0xF1);
}

TEST_F(KeyboardTest, ShiftStatesFollowMakeAndBreak) {
  PostKeyEvent({kScanLeftShift, false, false, false, 0});
  EXPECT_EQ(BiosKeyFlags(), kFlagLeftShift);
  // Scan code 0x36 is the right Shift, which has a flag bit of its own beside the left one.
  PostKeyEvent({0x36, false, false, false, 0});
  EXPECT_EQ(BiosKeyFlags(), kFlagLeftShift | kFlagRightShift);
  PostKeyEvent({kScanLeftShift, false, true, false, 0});
  PostKeyEvent({0x36, false, true, false, 0});
  EXPECT_EQ(BiosKeyFlags(), 0);
  // Both Ctrl keys down, one released: Ctrl is still down.
  PostKeyEvent({kScanCtrl, false, false, false, 0});
  // The extended flag makes this the right Ctrl. Both keys share one scan code and the kFlagCtrl
  // bit, so the release of one must not clear the bit while the other is held.
  PostKeyEvent({kScanCtrl, true, false, false, 0});
  PostKeyEvent({kScanCtrl, false, true, false, 0});
  EXPECT_EQ(BiosKeyFlags(), kFlagCtrl);
  PostKeyEvent({kScanCtrl, true, true, false, 0});
  PostKeyEvent({kScanAlt, true, false, false, 0});  // AltGr is an Alt key too
  // Equality with kFlagAlt alone also shows that releasing the second Ctrl key cleared the Ctrl
  // bit.
  EXPECT_EQ(BiosKeyFlags(), kFlagAlt);
}

TEST_F(KeyboardTest, LockKeysToggleOncePerPressNotPerRepeat) {
  struct Lock {
    std::uint8_t scan;
    std::uint8_t bit;
  };
  const Lock locks[] = {{0x3A, kFlagCapsLock}, {0x45, kFlagNumLock}, {0x46, kFlagScrollLock}};
  for (const Lock& l : locks) {
    SCOPED_TRACE(l.scan);
    PostKeyEvent({l.scan, false, false, false, 0});
    // If the repeat toggled as well, press and repeat would cancel out and the bit would be 0 at
    // the check below.
    PostKeyEvent({l.scan, false, false, true, 0});  // auto-repeat
    PostKeyEvent({l.scan, false, true, false, 0});
    EXPECT_EQ(BiosKeyFlags(), l.bit);
    // A second full press turns the lock off again, so the next lock in the list starts from a
    // zero flag byte.
    TypeKey(l.scan, false, 0);
    EXPECT_EQ(BiosKeyFlags(), 0);
  }
  EXPECT_EQ(KeysWaiting(), 0) << "lock keys type nothing";
}

TEST_F(KeyboardTest, InsertTogglesTheInsertBitAndIsAKey) {
  TypeKey(0x52, true, 0);
  EXPECT_EQ(BiosKeyFlags(), kFlagInsert);
  TypeKey(0x52, true, 0);
  EXPECT_EQ(BiosKeyFlags(), 0);
  TypeKey(0x52, false, 0);  // the keypad's Ins, Num Lock off
  EXPECT_EQ(BiosKeyFlags(), kFlagInsert);
  // All three Ins presses are still in the buffer, each as -82, because toggling the bit does not
  // use up the key.
  EXPECT_EQ(ReadKeyCode(), -82);
  EXPECT_EQ(ReadKeyCode(), -82);
  EXPECT_EQ(ReadKeyCode(), -82);
  // This assignment also clears the Insert bit left on by the third press, so the check below
  // would show a toggle made by the digit.
  BiosKeyFlags() = kFlagNumLock;
  TypeKey(0x52, false, 0);  // keypad 0 with Num Lock: a digit, no toggle
  EXPECT_EQ(BiosKeyFlags(), kFlagNumLock);
  EXPECT_EQ(ReadKeyCode(), '0');
}

// An interrupt handler is a plain function without arguments, so its count lives outside the test,
// which has to reset it.
int breaks = 0;
void CountBreak() {
  ++breaks;
}

TEST_F(KeyboardTest, CtrlPauseIsCtrlBreak) {
  breaks = 0;
  SetIntVec(0x1B, CountBreak);
  TypeKey(0x1E, false, 0);  // a key typed before is thrown away
  TypeKey(kScanPause, true, kCtrl);
  EXPECT_EQ(breaks, 1);
  // Two keys went in, the letter and the break, so a count of 1 shows that the letter was
  // discarded.
  ASSERT_EQ(KeysWaiting(), 1);
  EXPECT_EQ(ReadKey(), 0);
  // To ReadKey a zero word looks like an extended key: the first 0 announces a scan code, and that
  // scan code is 0 too.
  EXPECT_EQ(ReadKey(), 0);  // the BIOS leaves a zero word for Ctrl-Break
}

std::vector<std::uint8_t> seen;
// Spy calls this without a null check, so a test must store the old vector here before it installs
// Spy.
InterruptHandler bios = nullptr;
bool swallow = false;
void Spy() {
  seen.push_back(static_cast<std::uint8_t>(Port60));
  // Without this call the keyboard service does not see the byte, so neither the buffer nor the
  // flags change.
  if (!swallow) bios();
}

TEST_F(KeyboardTest, EveryScanBytePassesVector09AndPauseSendsE1First) {
  seen.clear();
  swallow = false;
  bios = GetIntVec(0x09);
  SetIntVec(0x09, Spy);
  TypeKey(kScanPause, true, kAlt);
  // Alt goes down as 0x38 and up as 0xB8, the same code with bit 7 set. Between them Pause sends
  // its make and break codes together, each behind E1h. The 0x1D and 0x45 inside are also the
  // codes of Ctrl and Num Lock, so the E1h prefix has to keep them from acting as those keys.
  const std::vector<std::uint8_t> alt_pause = {0x38, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0xB8};
  EXPECT_EQ(seen, alt_pause);
  EXPECT_EQ(KeysWaiting(), 0) << "Pause types nothing";
  EXPECT_EQ(BiosKeyFlags(), 0) << "and does not touch Num Lock";
  seen.clear();
  TypeKey(0x48, true, 0);
  // Each byte raises the interrupt separately, prefixes included, so one press and release of a
  // grey key makes four calls.
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));
  EXPECT_EQ(ReadKeyCode(), -72);
  // TearDown resets only vector 1Bh, so the test puts this one back itself. The checks above are
  // EXPECTs, which do not leave the test early and skip it.
  SetIntVec(0x09, bios);
}

TEST_F(KeyboardTest, AHookInFrontOfTheBiosCanSwallowKeys) {
  seen.clear();
  bios = GetIntVec(0x09);
  swallow = true;
  SetIntVec(0x09, Spy);
  // The layout character 'a' travels beside the scan code, and it has to be dropped together with
  // the swallowed byte.
  TypeKey(0x1E, false, 0, 'a');
  EXPECT_EQ(KeysWaiting(), 0);
  swallow = false;
  // No character is given this time, so 's' has to come from the table for scan code 0x1F.
  TypeKey(0x1F, false, 0);
  EXPECT_EQ(ReadKeyCode(), 's') << "the swallowed key's character does not stick to the next";
  SetIntVec(0x09, bios);
}

TEST_F(KeyboardTest, BufferHoldsFifteenKeysInOrder) {
  // The word has the scan code in its high byte and the character in its low byte, which is what
  // ReadKey returns. Of the sixteen words 'a' to 'p', the last finds the buffer full and is
  // dropped, leaving 'a' to 'o'.
  for (int i = 0; i < 16; ++i)
    PushKeyWord(static_cast<std::uint16_t>(0x1E00 | ('a' + i)));
  EXPECT_EQ(KeysWaiting(), 15);
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(ReadKey(), 'a' + i);
  EXPECT_EQ(KeysWaiting(), 0);
}

int idles = 0;
void TypeOnIdle() {
  // Only the third call types Enter, so the count shows how often the source was asked.
  if (++idles == 3) TypeKey(0x1C, false, 0);
}

TEST_F(KeyboardTest, WaitingForAKeyGoesToTheInputSource) {
  EXPECT_EQ(ReadKey(), 0) << "no input source: nothing can arrive";
  idles = 0;
  InputIdle = TypeOnIdle;
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(idles, 1);
  // KeyPressed asked the source once and gave up. ReadKey keeps asking: the second call brings
  // nothing, the third types Enter, and its character 13 is returned.
  EXPECT_EQ(ReadKey(), 13);
  EXPECT_EQ(idles, 3);
  TypeKey(0x1C, false, 0);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(idles, 3) << "a waiting key is taken without asking the source";
}

// SDL numbers keys by USB HID usage; expected set-1 make codes from the PC/AT keyboard.
struct MapCase {
  int hid_usage;
  std::uint8_t scan;
  bool grey;
};
// Some pairs differ only in the grey flag: Pause (72) and Num Lock (83) are both 0x45, and Enter
// (40) and keypad Enter (88) are both 0x1C.
const MapCase kMapCases[] = {
    {4, 0x1E, false},   {5, 0x30, false},  {16, 0x32, false},  {20, 0x10, false},  {27, 0x2D, false},
    {29, 0x2C, false},  {30, 0x02, false}, {38, 0x0A, false},  {39, 0x0B, false},  {40, 0x1C, false},
    {41, 0x01, false},  {42, 0x0E, false}, {43, 0x0F, false},  {44, 0x39, false},  {45, 0x0C, false},
    {46, 0x0D, false},  {47, 0x1A, false}, {48, 0x1B, false},  {49, 0x2B, false},  {51, 0x27, false},
    {52, 0x28, false},  {53, 0x29, false}, {54, 0x33, false},  {55, 0x34, false},  {56, 0x35, false},
    {57, 0x3A, false},  {58, 0x3B, false}, {67, 0x44, false},  {68, 0x57, false},  {69, 0x58, false},
    {71, 0x46, false},  {72, 0x45, true},  {73, 0x52, true},   {74, 0x47, true},   {75, 0x49, true},
    {76, 0x53, true},   {77, 0x4F, true},  {78, 0x51, true},   {79, 0x4D, true},   {80, 0x4B, true},
    {81, 0x50, true},   {82, 0x48, true},  {83, 0x45, false},  {84, 0x35, true},   {85, 0x37, false},
    {86, 0x4A, false},  {87, 0x4E, false}, {88, 0x1C, true},   {89, 0x4F, false},  {93, 0x4C, false},
    {96, 0x48, false},  {98, 0x52, false}, {99, 0x53, false},  {224, 0x1D, false}, {225, 0x2A, false},
    {226, 0x38, false}, {228, 0x1D, true}, {229, 0x36, false}, {230, 0x38, true},
};

TEST(KeyMap, HostKeysBecomeTheirPcScanCodes) {
  for (const MapCase& c : kMapCases) {
    SCOPED_TRACE(c.hid_usage);
    PcKey k;
    // The fields of `k` are compared only after a successful lookup, so a failed one ends the test
    // here.
    ASSERT_TRUE(PcKeyOfSdl(c.hid_usage, k));
    EXPECT_EQ(k.scan, c.scan);
    EXPECT_EQ(k.extended, c.grey);
  }
  PcKey k;
  EXPECT_FALSE(PcKeyOfSdl(0, k));
  EXPECT_FALSE(PcKeyOfSdl(104, k));  // F13: no such key on a PC
}

}  // namespace
