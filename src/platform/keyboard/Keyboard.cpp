#include "platform/keyboard/Keyboard.h"

#include <array>

#include "platform/runtime/Vectors.h"

namespace platform {

void (*InputIdle)() = nullptr;
int InputPollsAtWork = 0;

namespace {

constexpr std::uint16_t X = kNoKey;

// What int 16h returns for each make code of the 84/101-key keyboard, by shift state:
// (scan << 8) | character; X where the combination gives no key. Columns: plain, Shift,
// Ctrl, Alt. Rows 47h..53h are the keypad: cursor keys in the plain column, digits in the Shift
// column (Num Lock swaps the two). Modifier and lock keys have no key of their own.
struct KeyRow {
  std::uint16_t plain, shift, ctrl, alt;
};
// clang-format off
constexpr std::array<KeyRow, 0x59> kKeyTable = {{
    //  plain   shift    ctrl     alt
    {     X,      X,      X,      X},  // 00
    {0x011B, 0x011B, 0x011B, 0x0100},  // 01 Esc
    {0x0231, 0x0221,      X, 0x7800},  // 02 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},  // 03 2 @
    {0x0433, 0x0423,      X, 0x7A00},  // 04 3 #
    {0x0534, 0x0524,      X, 0x7B00},  // 05 4 $
    {0x0635, 0x0625,      X, 0x7C00},  // 06 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},  // 07 6 ^
    {0x0837, 0x0826,      X, 0x7E00},  // 08 7 &
    {0x0938, 0x092A,      X, 0x7F00},  // 09 8 *
    {0x0A39, 0x0A28,      X, 0x8000},  // 0A 9 (
    {0x0B30, 0x0B29,      X, 0x8100},  // 0B 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // 0C - _
    {0x0D3D, 0x0D2B,      X, 0x8300},  // 0D = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // 0E Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // 0F Tab
    {0x1071, 0x1051, 0x1011, 0x1000},  // 10 q
    {0x1177, 0x1157, 0x1117, 0x1100},  // 11 w
    {0x1265, 0x1245, 0x1205, 0x1200},  // 12 e
    {0x1372, 0x1352, 0x1312, 0x1300},  // 13 r
    {0x1474, 0x1454, 0x1414, 0x1400},  // 14 t
    {0x1579, 0x1559, 0x1519, 0x1500},  // 15 y
    {0x1675, 0x1655, 0x1615, 0x1600},  // 16 u
    {0x1769, 0x1749, 0x1709, 0x1700},  // 17 i
    {0x186F, 0x184F, 0x180F, 0x1800},  // 18 o
    {0x1970, 0x1950, 0x1910, 0x1900},  // 19 p
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},  // 1A [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},  // 1B ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // 1C Enter
    {     X,      X,      X,      X},  // 1D Ctrl
    {0x1E61, 0x1E41, 0x1E01, 0x1E00},  // 1E a
    {0x1F73, 0x1F53, 0x1F13, 0x1F00},  // 1F s
    {0x2064, 0x2044, 0x2004, 0x2000},  // 20 d
    {0x2166, 0x2146, 0x2106, 0x2100},  // 21 f
    {0x2267, 0x2247, 0x2207, 0x2200},  // 22 g
    {0x2368, 0x2348, 0x2308, 0x2300},  // 23 h
    {0x246A, 0x244A, 0x240A, 0x2400},  // 24 j
    {0x256B, 0x254B, 0x250B, 0x2500},  // 25 k
    {0x266C, 0x264C, 0x260C, 0x2600},  // 26 l
    {0x273B, 0x273A,      X, 0x2700},  // 27 ; :
    {0x2827, 0x2822,      X, 0x2800},  // 28 ' "
    {0x2960, 0x297E,      X, 0x2900},  // 29 ` ~
    {     X,      X,      X,      X},  // 2A Left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},  // 2B \ |
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},  // 2C z
    {0x2D78, 0x2D58, 0x2D18, 0x2D00},  // 2D x
    {0x2E63, 0x2E43, 0x2E03, 0x2E00},  // 2E c
    {0x2F76, 0x2F56, 0x2F16, 0x2F00},  // 2F v
    {0x3062, 0x3042, 0x3002, 0x3000},  // 30 b
    {0x316E, 0x314E, 0x310E, 0x3100},  // 31 n
    {0x326D, 0x324D, 0x320D, 0x3200},  // 32 m
    {0x332C, 0x333C,      X, 0x3300},  // 33 , <
    {0x342E, 0x343E,      X, 0x3400},  // 34 . >
    {0x352F, 0x353F,      X, 0x3500},  // 35 / ?
    {     X,      X,      X,      X},  // 36 Right Shift
    {0x372A, 0x372A, 0x9600, 0x3700},  // 37 keypad *
    {     X,      X,      X,      X},  // 38 Alt
    {0x3920, 0x3920, 0x3920, 0x3920},  // 39 Space
    {     X,      X,      X,      X},  // 3A Caps Lock
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // 3B F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // 3C F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // 3D F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // 3E F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // 3F F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // 40 F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // 41 F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // 42 F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // 43 F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // 44 F10
    {     X,      X,      X,      X},  // 45 Num Lock
    {     X,      X,      X,      X},  // 46 Scroll Lock
    {0x4700, 0x4737, 0x7700,      X},  // 47 keypad Home / 7
    {0x4800, 0x4838, 0x8D00,      X},  // 48 keypad Up / 8
    {0x4900, 0x4939, 0x8400,      X},  // 49 keypad PgUp / 9
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // 4A keypad -
    {0x4B00, 0x4B34, 0x7300,      X},  // 4B keypad Left / 4
    {0x4C00, 0x4C35, 0x8F00,      X},  // 4C keypad 5
    {0x4D00, 0x4D36, 0x7400,      X},  // 4D keypad Right / 6
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // 4E keypad +
    {0x4F00, 0x4F31, 0x7500,      X},  // 4F keypad End / 1
    {0x5000, 0x5032, 0x9100,      X},  // 50 keypad Down / 2
    {0x5100, 0x5133, 0x7600,      X},  // 51 keypad PgDn / 3
    {0x5200, 0x5230, 0x9200,      X},  // 52 keypad Ins / 0
    {0x5300, 0x532E, 0x9300,      X},  // 53 keypad Del / .
    {     X,      X,      X,      X},  // 54 SysRq
    {     X,      X,      X,      X},  // 55
    {     X,      X,      X,      X},  // 56
    {0x8500, 0x8700, 0x8900, 0x8B00},  // 57 F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // 58 F12
}};
// clang-format on

bool IsLetter(std::uint8_t scan) {
  return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32);
}
bool IsKeypadDigit(std::uint8_t scan) {
  return scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E;
}

// The ring buffer of the BIOS data area (16 words, one always free) and the controller state.
struct KeyboardState {
  std::array<std::uint16_t, 16> ring{};
  int head = 0, tail = 0;
  std::uint8_t flags = 0;
  // Keys held down, so that auto-repeat does not toggle a lock twice and releasing one of
  // two held Ctrl or Alt keys keeps the state.
  bool left_ctrl = false, right_ctrl = false, left_alt = false, right_alt = false;
  bool caps_held = false, num_held = false, scroll_held = false, insert_held = false;
  // Prefix seen before the current byte; bytes still to come of a Pause (E1h) sequence.
  bool e0 = false;
  int e1_left = 0;
  // Layout character of the event being delivered (0: take the table's).
  std::uint8_t pending_char = 0;
  bool pending_has_char = false;
  // Second half of an extended key, for ReadKey.
  int pending_scan = -1;
};

KeyboardState& BiosKeyboard() {
  static KeyboardState state;
  return state;
}

void SetBit(std::uint8_t bit, bool on) {
  if (on)
    BiosKeyboard().flags |= bit;
  else
    BiosKeyboard().flags &= static_cast<std::uint8_t>(~bit);
}

// The BIOS keyboard interrupt: one scan byte from Port60.
void BiosKeyboardHandler() {
  KeyboardState& k = BiosKeyboard();
  const std::uint8_t byte = Port60;
  if (byte == 0xE0) {
    k.e0 = true;
    return;
  }
  if (byte == 0xE1) {
    k.e1_left = 2;
    return;
  }
  if (k.e1_left > 0) {
    // E1 1D 45 / E1 9D C5: Pause. This machine does not suspend the program.
    --k.e1_left;
    k.pending_has_char = false;
    return;
  }
  const bool ext = k.e0;
  k.e0 = false;
  const bool has_char = k.pending_has_char;
  const std::uint8_t ch = k.pending_char;
  k.pending_has_char = false;
  const bool release = (byte & 0x80) != 0;
  const std::uint8_t scan = byte & 0x7F;

  switch (scan) {
    case kScanLeftShift:
      if (!ext) SetBit(kFlagLeftShift, !release);  // E0 2A is a fake shift of the grey keys
      return;
    case 0x36:
      if (!ext) SetBit(kFlagRightShift, !release);
      return;
    case kScanCtrl:
      (ext ? k.right_ctrl : k.left_ctrl) = !release;
      SetBit(kFlagCtrl, k.left_ctrl || k.right_ctrl);
      return;
    case kScanAlt:
      (ext ? k.right_alt : k.left_alt) = !release;
      SetBit(kFlagAlt, k.left_alt || k.right_alt);
      return;
    case 0x3A:
      if (!release && !k.caps_held) k.flags ^= kFlagCapsLock;
      k.caps_held = !release;
      return;
    case kScanPause:  // Num Lock (Pause came with E1h above)
      if (!release && !k.num_held) k.flags ^= kFlagNumLock;
      k.num_held = !release;
      return;
    case kScanScrollLock:
      if (ext) {
        // E0 46: Break, sent by Pause while Ctrl is down.
        if (!release) {
          ClearKeyBuffer();
          PushKeyWord(0x0000);
          RaiseInterrupt(0x1B);
        }
        return;
      }
      if (!release && !k.scroll_held) k.flags ^= kFlagScrollLock;
      k.scroll_held = !release;
      return;
    default:
      break;
  }
  if (release) {
    if (scan == 0x52) k.insert_held = false;
    return;
  }
  if (scan == 0x52 && (ext || BiosKeyWord(scan, false, k.flags) == 0x5200) &&
      !(k.flags & (kFlagAlt | kFlagCtrl))) {
    if (!k.insert_held) k.flags ^= kFlagInsert;
    k.insert_held = true;
  }
  const bool typed = has_char && !(k.flags & (kFlagAlt | kFlagCtrl));
  const std::uint16_t word =
      typed ? static_cast<std::uint16_t>(scan << 8 | ch) : BiosKeyWord(scan, ext, k.flags);
  if (word != kNoKey) PushKeyWord(word);
}

}  // namespace

std::uint8_t& BiosKeyFlags() {
  return BiosKeyboard().flags;
}

void KeyboardStart() {
  KeyboardState& k = BiosKeyboard();
  const std::uint8_t locks = k.flags & (kFlagInsert | kFlagCapsLock | kFlagNumLock | kFlagScrollLock);
  k = KeyboardState{};
  k.flags = locks;
  SetIntVec(0x09, BiosKeyboardHandler);
}

std::uint16_t BiosKeyWord(std::uint8_t scan, bool extended, std::uint8_t flags) {
  const bool alt = flags & kFlagAlt, ctrl = flags & kFlagCtrl;
  const bool shift = flags & (kFlagLeftShift | kFlagRightShift);
  if (extended) {
    // The grey keys. The standard int 16h service reports their E0h marker as 00h.
    if (scan == 0x1C) return alt ? 0xA600 : ctrl ? 0x1C0A : 0x1C0D;  // grey Enter
    if (scan == 0x35) return alt ? 0xA400 : ctrl ? 0x9500 : 0x352F;  // grey /
    if (!IsKeypadDigit(scan)) return kNoKey;
    if (alt) return static_cast<std::uint16_t>((scan + 0x50) << 8);
    return ctrl ? kKeyTable[scan].ctrl : kKeyTable[scan].plain;
  }
  if (scan >= kKeyTable.size()) return kNoKey;
  const KeyRow& row = kKeyTable[scan];
  if (alt) return row.alt;
  if (ctrl) return row.ctrl;
  bool shifted = shift;
  if (IsLetter(scan) && (flags & kFlagCapsLock)) shifted = !shifted;
  if (IsKeypadDigit(scan) && (flags & kFlagNumLock)) shifted = !shifted;
  return shifted ? row.shift : row.plain;
}

bool PushKeyWord(std::uint16_t word) {
  KeyboardState& k = BiosKeyboard();
  const int next = (k.tail + 1) % static_cast<int>(k.ring.size());
  if (next == k.head) return false;
  k.ring[k.tail] = word;
  k.tail = next;
  return true;
}

void ClearKeyBuffer() {
  BiosKeyboard().head = BiosKeyboard().tail = 0;
  BiosKeyboard().pending_scan = -1;
}

int KeysWaiting() {
  const KeyboardState& k = BiosKeyboard();
  const int n = static_cast<int>(k.ring.size());
  return (k.tail - k.head + n) % n + (k.pending_scan >= 0 ? 1 : 0);
}

void PostKeyEvent(const KeyEvent& ev) {
  auto send = [](std::uint8_t byte) {
    Port60 = byte;
    RaiseInterrupt(0x09);
  };
  const std::uint8_t brk = ev.release ? 0x80 : 0x00;
  if (ev.scan == kScanPause && ev.extended) {
    if (ev.release) return;  // the Pause key sends its whole sequence on the make
    if (BiosKeyboard().flags & kFlagCtrl) {
      send(0xE0);
      send(kScanScrollLock);
      send(0xE0);
      send(kScanScrollLock | 0x80);
    } else {
      send(0xE1);
      send(kScanCtrl);
      send(kScanPause);
      send(0xE1);
      send(kScanCtrl | 0x80);
      send(kScanPause | 0x80);
    }
    return;
  }
  if (ev.extended) send(0xE0);
  BiosKeyboard().pending_char = ev.ch;
  BiosKeyboard().pending_has_char = ev.ch != 0;
  send(static_cast<std::uint8_t>(ev.scan | brk));
  BiosKeyboard().pending_has_char = false;  // a hook swallowed the byte
}

void TypeKey(std::uint8_t scan, bool extended, std::uint8_t flags, std::uint8_t ch) {
  struct Modifier {
    std::uint8_t flag, scan;
  };
  constexpr Modifier kModifiers[] = {
      {kFlagCtrl, kScanCtrl}, {kFlagAlt, kScanAlt}, {kFlagLeftShift, kScanLeftShift}};
  for (const Modifier& m : kModifiers)
    if (flags & m.flag) PostKeyEvent({m.scan, false, false, false, 0});
  PostKeyEvent({scan, extended, false, false, ch});
  PostKeyEvent({scan, extended, true, false, 0});
  for (int i = 2; i >= 0; --i)
    if (flags & kModifiers[i].flag) PostKeyEvent({kModifiers[i].scan, false, true, false, 0});
}

bool KeyPressed() {
  if (KeysWaiting() == 0 && InputIdle) InputIdle();
  return KeysWaiting() > 0;
}

std::uint8_t ReadKey() {
  KeyboardState& k = BiosKeyboard();
  if (k.pending_scan >= 0) {
    const auto scan = static_cast<std::uint8_t>(k.pending_scan);
    k.pending_scan = -1;
    return scan;
  }
  while (k.head == k.tail) {
    if (!InputIdle) return 0;
    InputIdle();
  }
  const std::uint16_t word = k.ring[k.head];
  k.head = (k.head + 1) % static_cast<int>(k.ring.size());
  const auto ch = static_cast<std::uint8_t>(word & 0xFF);
  if (ch == 0) k.pending_scan = word >> 8;
  return ch;
}

}  // namespace platform
