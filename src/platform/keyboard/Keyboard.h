#pragma once
// The BIOS keyboard of the machine.
//
// Every key event (make and break, with its E0h/E1h prefix bytes) goes through interrupt
// vector 09h exactly as a keyboard controller would deliver it: the scan byte is put into
// Port60 and the vector is raised once per byte. The handler installed there by
// KeyboardStart is the BIOS one: it keeps the shift-state flag byte at 0040h:0017h, toggles
// the lock keys, turns Ctrl+Break into interrupt 1Bh, and puts (character, scan code) pairs
// into a 15-key ring buffer. A hook chained in front of it may swallow a key by not calling
// the previous handler.
//
// The program side reads the buffer with KeyPressed and ReadKey (as the classic CRT unit does:
// ReadKey answers 0 for an extended key and its scan code on the next call).
#include <cstdint>

namespace platform {

// Bits of the BIOS shift-state byte at 0040h:0017h.
inline constexpr std::uint8_t kFlagRightShift = 0x01;
inline constexpr std::uint8_t kFlagLeftShift = 0x02;
inline constexpr std::uint8_t kFlagCtrl = 0x04;
inline constexpr std::uint8_t kFlagAlt = 0x08;
inline constexpr std::uint8_t kFlagScrollLock = 0x10;
inline constexpr std::uint8_t kFlagNumLock = 0x20;
inline constexpr std::uint8_t kFlagCapsLock = 0x40;
inline constexpr std::uint8_t kFlagInsert = 0x80;

// The shift-state byte at 0040h:0017h; writable, as programs and the BIOS both change it.
std::uint8_t& BiosKeyFlags();

// Empties the buffer, clears the shift states and installs the BIOS handler on vector 09h.
// The lock bits are left as they are (the input script or the display set them).
void KeyboardStart();

// True when a key is waiting. With nothing waiting the machine first gets a chance to take
// input (InputIdle), so a program polling in a loop blocks briefly instead of spinning.
bool KeyPressed();
// Waits for a key and returns its character; 0 for an extended key, whose scan code the next
// call returns. Returns 0 at once when no input source is installed (nothing could arrive).
std::uint8_t ReadKey();

// Called whenever the program finds no input pending: the display presents the screen,
// takes real events or hands over the next command of the input script. Null: no source.
extern void (*InputIdle)();

// Looks for input the program takes while it is at work rather than waiting for the user (a
// flush's one look at the mouse buttons, drawing that a key may stop) are made inside a
// PollAtWork. In the window an input script never takes them for a wait, however long the
// program then stays off the processor or in a slow operation before it polls again.
extern int InputPollsAtWork;
class PollAtWork {
 public:
  PollAtWork() { ++InputPollsAtWork; }
  ~PollAtWork() { --InputPollsAtWork; }
  PollAtWork(const PollAtWork&) = delete;
  PollAtWork& operator=(const PollAtWork&) = delete;
};

// --- The keyboard controller side, used by the display and the input script. ---

// One key event as the keyboard sends it: the set-1 make code, whether it is one of the grey
// keys sent with an E0h prefix, make or break, and whether it is an auto-repeat.
// `ch`, when not 0, is the CP866 character the user's keyboard layout gives for the key (text
// input); the BIOS then stores it instead of the US-layout character of its table. A
// character with no key of its own is sent with scan code 0.
struct KeyEvent {
  std::uint8_t scan = 0;
  bool extended = false;
  bool release = false;
  bool repeat = false;
  std::uint8_t ch = 0;
};

// Scan codes the controller side needs by name.
inline constexpr std::uint8_t kScanCtrl = 0x1D;
inline constexpr std::uint8_t kScanLeftShift = 0x2A;
inline constexpr std::uint8_t kScanAlt = 0x38;
inline constexpr std::uint8_t kScanPause = 0x45;       // without E1h this is Num Lock
inline constexpr std::uint8_t kScanScrollLock = 0x46;  // with E0h and Ctrl: Break

// Delivers the event's scan bytes through vector 09h. The Pause key (scan kScanPause with
// `extended` set) is sent as E1h then 45h, or as E0h 46h (Break) while Ctrl is down.
void PostKeyEvent(const KeyEvent& ev);

// A whole keystroke: makes of the modifiers in `flags` (kFlagCtrl, kFlagAlt, kFlagLeftShift),
// make and break of the key, breaks of the modifiers.
void TypeKey(std::uint8_t scan, bool extended, std::uint8_t flags, std::uint8_t ch = 0);

// The BIOS translation of a make code under a shift state: (scan << 8) | character as int 16h
// returns it, grey keys with E0h reported as 00h; kNoKey when the combination gives no key.
inline constexpr std::uint16_t kNoKey = 0xFFFF;
std::uint16_t BiosKeyWord(std::uint8_t scan, bool extended, std::uint8_t flags);

// Puts a key word into the buffer; false (key lost) when the buffer is full.
bool PushKeyWord(std::uint16_t word);
// Empties the buffer (and the pending second half of an extended key).
void ClearKeyBuffer();
// Keys waiting in the buffer, the pending scan code of ReadKey included.
int KeysWaiting();

}  // namespace platform
