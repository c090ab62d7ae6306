#pragma once
// Keyboard and mouse input: the one stream of key codes and mouse states that every
// interactive part of the system reads.
//
// Keys come from the BIOS keyboard of the machine (ReadKey answers 0 for an extended key and
// its scan code on the next read); a KeyCode is the CP866 character of an ordinary key or the
// negative scan code of an extended one. The mouse is the driver behind interrupt 33h, called
// with the function number in AX. Every mouse operation is a no-op, and every read answers
// zeros, while no driver answered MouseInit.
//
// Two modules start from here, in the program's start order: the mouse (InitMouse, early,
// before graphics) and keyboard input (InitKeyboard, after the window manager).
#include <cstdint>

#include "platform/types/Types.h"

namespace input {

// --- Key codes used by name -----------------------------------------------------------------

inline constexpr KeyCode kKeyBackspace = 8;
inline constexpr KeyCode kKeyTab = 9;
inline constexpr KeyCode kKeyEnter = 13;
inline constexpr KeyCode kKeyEsc = 27;
inline constexpr KeyCode kKeySpace = 32;
inline constexpr KeyCode kKeyF1 = -59;
inline constexpr KeyCode kKeyF3 = -61;
inline constexpr KeyCode kKeyF5 = -63;
inline constexpr KeyCode kKeyF9 = -67;
inline constexpr KeyCode kKeyF10 = -68;
inline constexpr KeyCode kKeyAltO = -24;
inline constexpr KeyCode kKeyAltG = -34;
inline constexpr KeyCode kKeyAltH = -35;
inline constexpr KeyCode kKeyAltX = -45;
inline constexpr KeyCode kKeyAltV = -47;
inline constexpr KeyCode kKeyHome = -71;
inline constexpr KeyCode kKeyUp = -72;
inline constexpr KeyCode kKeyPgUp = -73;
inline constexpr KeyCode kKeyLeft = -75;
inline constexpr KeyCode kKeyRight = -77;
inline constexpr KeyCode kKeyEnd = -79;
inline constexpr KeyCode kKeyDown = -80;
inline constexpr KeyCode kKeyPgDn = -81;
inline constexpr KeyCode kKeyIns = -82;
inline constexpr KeyCode kKeyDel = -83;
inline constexpr KeyCode kKeyCtrlEnd = -117;
inline constexpr KeyCode kKeyCtrlPgDn = -118;
inline constexpr KeyCode kKeyCtrlHome = -119;
inline constexpr KeyCode kKeyCtrlPgUp = -132;

// --- Hooks ----------------------------------------------------------------------------------

using KeyFilterProc = KeyCode (*)(KeyCode key);
using KeyObserverProc = void (*)(KeyCode key);
using IdleProc = void (*)();

// Every key GetKey reads passes through here (identity by default). A module installing a
// filter keeps the previous one and calls it for every key it does not consume.
extern KeyFilterProc KeyFilter;
// Called with every key that is recorded or played back (nothing by default).
extern KeyObserverProc KeyObserver;
// Called when playback runs out of keys (nothing by default).
extern IdleProc PlaybackEnd;

// The recorder's state as the key fetch sees it: 0 off, 1 recording, 2 playing back. The
// recorder sets it and installs the three procedures below; without them GetKey and KeyReady
// behave as in normal mode.
inline constexpr std::uint8_t kKeysNormal = 0;
inline constexpr std::uint8_t kKeysRecording = 1;
inline constexpr std::uint8_t kKeysPlayback = 2;
extern std::uint8_t KeyMode;
// What the recording module installs: nil while it is not started.
struct DemoHookSet {
  // Recording: called with every filtered key.
  KeyObserverProc record = nullptr;
  // Playback: the next recorded key.
  KeyCode (*playback)() = nullptr;
  // Playback: whether recorded keys remain.
  bool (*keys_left)() = nullptr;
};
extern DemoHookSet DemoHooks;

// --- Keyboard -------------------------------------------------------------------------------

// Key clicks: a short tone on every key read.
extern bool KeyClickOn;           // default true
extern std::uint16_t KeyClickMs;  // default 3
extern std::uint16_t KeyClickHz;  // default 360

// The key that ended the last line editor, list viewer or file dialog.
extern KeyCode LastExitKey;

// Waits for a key (running the idle procedures once per pass while none is waiting), clicks,
// and returns its code. No filter, no recording.
KeyCode ReadKeyCode();
// The key fetch of every interactive part: ReadKeyCode through KeyFilter, recorded when
// recording; the next recorded key, unfiltered, when playing back.
KeyCode GetKey();
// Whether a key is waiting (playing back: whether recorded keys remain; when none remain
// playback ends, PlaybackEnd is called and the answer is false).
bool KeyReady();
// A tone at hz for ms milliseconds.
void KeyClick(std::uint16_t hz, std::uint16_t ms);

// Lock keys of the BIOS flag byte.
inline constexpr std::uint8_t kLockInsert = 0;
inline constexpr std::uint8_t kLockCaps = 1;
inline constexpr std::uint8_t kLockNum = 2;
inline constexpr std::uint8_t kLockScroll = 3;
bool LockKeyOn(std::uint8_t which);

// Discards every waiting key, then waits until no mouse button is down.
void FlushInput();
// Waits until a key is waiting or a mouse button is down; consumes nothing.
void WaitInput();
// FlushInput, WaitInput, FlushInput.
void PauseForInput();

void AddIdleProc(IdleProc proc);
// Calls every idle procedure once, in the order they were added.
void RunIdleProcs();

// --- Mouse ----------------------------------------------------------------------------------

struct MouseState {
  std::int16_t x = 0, y = 0;
  bool left = false, right = false, middle = false;
};

extern bool MousePresent;
// The module's view of the mouse driver.
struct MouseCursorState {
  // Shows minus hides since start: the driver's show level, kept so that it can be restored
  // after a driver reset.
  std::int16_t show_count = 0;
  // The cursor shape chosen by MouseCursor (0 the driver's own) and the hot spot last set.
  std::uint16_t shape = 0;
  std::int16_t hot_x = 0, hot_y = 0;
};
extern MouseCursorState MouseDriver;

// The built-in cursor shapes: 16 screen-mask words, then 16 cursor-mask words, row 0 first,
// bit 15 the leftmost pixel; and their hot spots.
inline constexpr int kMouseShapes = 3;
struct MouseShapeDef {
  std::int16_t hot_x, hot_y;
  std::uint16_t masks[32];
};
extern const MouseShapeDef kMouseShapeTable[kMouseShapes];

// Driver reset; true when a driver answered. The hot spot becomes 0, 0.
bool MouseInit();
void ShowMouse();
void HideMouse();
void MouseGetState(MouseState& state);
bool MouseButtonDown();
void MouseSetPos(std::int16_t x, std::int16_t y);
// Mickeys per 8 pixels.
void MouseSetRatio(std::int16_t h, std::int16_t v);
void MouseSetPage(std::int16_t page);
void MouseSetShape(std::int16_t hot_x, std::int16_t hot_y, const std::uint16_t masks[32]);
// Chooses a shape (0 the driver's default, 1 the hand, 2 the hourglass, 3 the narrow hand);
// `previous` receives the shape in use before.
void MouseCursor(std::uint16_t shape, std::uint16_t& previous);

// Hides the mouse cursor for its lifetime.
class MouseHidden {
 public:
  MouseHidden() { HideMouse(); }
  ~MouseHidden() { ShowMouse(); }
  MouseHidden(const MouseHidden&) = delete;
  MouseHidden& operator=(const MouseHidden&) = delete;
};

// --- Module start ---------------------------------------------------------------------------

// The mouse module: sets the mickey ratio (8, 16) and registers the exit procedure that
// resets the driver.
void InitMouse();
// Back to the state before InitMouse and InitKeyboard (tests that start the modules again).
void StopMouse();
void StopKeyboard();
// Keyboard input: default hooks, the idle list and its disposal at exit.
void InitKeyboard();

}  // namespace input
