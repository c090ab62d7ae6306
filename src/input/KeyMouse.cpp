#include "input/KeyMouse.h"

#include "errors/ExitChain.h"
#include "platform/clock/Clock.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/mouse/Mouse.h"
#include "platform/sound/Sound.h"
#include "util/LinkList.h"

namespace input {

namespace {

KeyCode IdentityFilter(KeyCode key) {
  return key;
}
void NoObserver(KeyCode) {}
void NoPlaybackEnd() {}

util::LinkList* IdleList = nullptr;

// Whether anything can still arrive while the program waits. Without an input source (the
// machine not started, as in unit tests) no key and no button can ever come, and a wait would
// never end; the waits then give up at once instead of hanging.
bool InputCanArrive() {
  return platform::InputIdle != nullptr;
}

// Interrupt 33h with the function in AX; the registers come back in r.
platform::MouseRegs CallMouse(std::uint16_t function, std::uint16_t bx = 0, std::uint16_t cx = 0,
                              std::uint16_t dx = 0, const std::uint16_t* es_dx = nullptr) {
  platform::MouseRegs r;
  r.ax = function;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.es_dx = es_dx;
  platform::Int33(r);
  return r;
}

// Mouse driver functions.
constexpr std::uint16_t kMouseReset = 0x00;
constexpr std::uint16_t kMouseShow = 0x01;
constexpr std::uint16_t kMouseHide = 0x02;
constexpr std::uint16_t kMouseGetState = 0x03;
constexpr std::uint16_t kMouseSetPos = 0x04;
constexpr std::uint16_t kMouseGraphCursor = 0x09;
constexpr std::uint16_t kMouseRatio = 0x0F;
constexpr std::uint16_t kMousePage = 0x1D;
constexpr std::uint16_t kMouseSoftReset = 0x21;
// AX after function 00h when a driver is installed.
constexpr std::uint16_t kMouseAnswer = 0xFFFF;

void MouseExit() {
  if (MousePresent) {
    MouseInit();
    MousePresent = false;
  }
}

void KeyboardExit() {
  util::ListFree(IdleList);
}

}  // namespace

KeyFilterProc KeyFilter = IdentityFilter;
KeyObserverProc KeyObserver = NoObserver;
IdleProc PlaybackEnd = NoPlaybackEnd;
std::uint8_t KeyMode = kKeysNormal;
DemoHookSet DemoHooks;

bool KeyClickOn = true;
std::uint16_t KeyClickMs = 3;
std::uint16_t KeyClickHz = 360;
KeyCode LastExitKey = 0;

bool MousePresent = false;
MouseCursorState MouseDriver;

// clang-format off
const MouseShapeDef kMouseShapeTable[kMouseShapes] = {
    // 1: pointing hand, the finger at column 12.
    {12, 1, {0xFFF7, 0xFFE3, 0xFFC1, 0xFFC1, 0xFFC1, 0xC901, 0x8001, 0x0000,
             0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x8001, 0xC003, 0xE007,
             0x0000, 0x0008, 0x001C, 0x001C, 0x001C, 0x001C, 0x36DC, 0x7FFE,
             0x7FFE, 0x7FFE, 0x7FFE, 0x7FFE, 0x7FFE, 0x3FFC, 0x1FF8, 0x0000}},
    // 2: hourglass.
    {7, 7,  {0x0000, 0x0000, 0x8001, 0xC003, 0xC003, 0xE007, 0xF00F, 0xF81F,
             0xF81F, 0xF00F, 0xE007, 0xC003, 0xC003, 0x8001, 0x0000, 0x0000,
             0x0000, 0x7FFE, 0x2004, 0x1008, 0x17E8, 0x0BD0, 0x05A0, 0x0240,
             0x0240, 0x0420, 0x0910, 0x1008, 0x13C8, 0x27E4, 0x7FFE, 0x0000}},
    // 3: pointing hand, the finger at columns 8 to 10.
    {9, 1,  {0xFF1F, 0xFE0F, 0xFE0F, 0xFE0F, 0xFE0F, 0xC803, 0x8001, 0x0000,
             0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x8001, 0xC003, 0xE007,
             0x0000, 0x00E0, 0x00E0, 0x00E0, 0x00E0, 0x00E0, 0x36EC, 0x7FFE,
             0x7FFE, 0x7FFE, 0x7FFE, 0x7FFE, 0x7FFE, 0x3FFC, 0x1FF8, 0x0000}},
};
// clang-format on

// --- Keyboard -------------------------------------------------------------------------------

KeyCode ReadKeyCode() {
  // The idle procedures run only while nothing is waiting, so a key typed meanwhile is never
  // lost; KeyPressed itself blocks briefly on the machine's event wait.
  while (!platform::KeyPressed()) {
    RunIdleProcs();
    if (!InputCanArrive()) break;
  }
  KeyCode c = platform::ReadKey();
  if (KeyClickOn) KeyClick(KeyClickHz, KeyClickMs);
  if (c == 0) c = static_cast<KeyCode>(-static_cast<int>(platform::ReadKey()));
  return c;
}

KeyCode GetKey() {
  if (KeyMode == kKeysPlayback && DemoHooks.playback != nullptr) return DemoHooks.playback();
  const KeyCode k = KeyFilter(ReadKeyCode());
  if (KeyMode == kKeysRecording && DemoHooks.record != nullptr) DemoHooks.record(k);
  return k;
}

bool KeyReady() {
  if (KeyMode != kKeysPlayback) return platform::KeyPressed();
  if (DemoHooks.keys_left != nullptr && DemoHooks.keys_left()) return true;
  KeyMode = kKeysNormal;
  PlaybackEnd();
  return false;
}

void KeyClick(std::uint16_t hz, std::uint16_t ms) {
  platform::Sound(hz);
  platform::Delay(ms);
  platform::NoSound();
}

bool LockKeyOn(std::uint8_t which) {
  static constexpr std::uint8_t kMasks[4] = {platform::kFlagInsert, platform::kFlagCapsLock,
                                             platform::kFlagNumLock, platform::kFlagScrollLock};
  if (which > 3) return false;
  return (platform::BiosKeyFlags() & kMasks[which]) != 0;
}

void FlushInput() {
  // Only what is already in the buffer is thrown away: asking whether a key is pressed would
  // count as waiting for input and take the next key of an input script, losing it.
  while (platform::KeysWaiting() > 0)
    platform::ReadKey();
  {
    // One look at the buttons is no wait for the user; a button still held is waited for.
    const platform::PollAtWork at_work;
    if (!MouseButtonDown()) return;
  }
  while (MouseButtonDown())
    if (!InputCanArrive()) break;
}

void WaitInput() {
  while (!platform::KeyPressed() && !MouseButtonDown())
    if (!InputCanArrive()) break;
}

void PauseForInput() {
  FlushInput();
  WaitInput();
  FlushInput();
}

void AddIdleProc(IdleProc proc) {
  if (proc == nullptr) return;
  if (IdleList == nullptr) util::ListNew(IdleList);
  // The list keeps the procedure itself, owning nothing.
  util::ListAdd(IdleList, reinterpret_cast<void*>(proc), 0);
}

void RunIdleProcs() {
  const std::int32_t n = util::ListCount(IdleList);
  for (std::int32_t i = 1; i <= n; ++i) {
    auto proc = reinterpret_cast<IdleProc>(util::ListGet(IdleList, i));
    if (proc != nullptr) proc();
  }
}

// --- Mouse ----------------------------------------------------------------------------------

bool MouseInit() {
  const platform::MouseRegs r = CallMouse(kMouseReset);
  MousePresent = r.ax == kMouseAnswer;
  MouseDriver.hot_x = MouseDriver.hot_y = 0;
  return MousePresent;
}

void ShowMouse() {
  if (!MousePresent) return;
  CallMouse(kMouseShow);
  ++MouseDriver.show_count;
}

void HideMouse() {
  if (!MousePresent) return;
  CallMouse(kMouseHide);
  --MouseDriver.show_count;
}

void MouseGetState(MouseState& state) {
  state = MouseState{};
  if (!MousePresent) return;
  const platform::MouseRegs r = CallMouse(kMouseGetState);
  state.x = static_cast<std::int16_t>(r.cx);
  state.y = static_cast<std::int16_t>(r.dx);
  state.left = (r.bx & 1) != 0;
  state.right = (r.bx & 2) != 0;
  state.middle = (r.bx & 4) != 0;
}

bool MouseButtonDown() {
  MouseState s;
  MouseGetState(s);
  return s.left || s.right || s.middle;
}

void MouseSetPos(std::int16_t x, std::int16_t y) {
  if (!MousePresent) return;
  CallMouse(kMouseSetPos, 0, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

void MouseSetRatio(std::int16_t h, std::int16_t v) {
  if (!MousePresent) return;
  CallMouse(kMouseRatio, 0, static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(v));
}

void MouseSetPage(std::int16_t page) {
  if (!MousePresent) return;
  CallMouse(kMousePage, static_cast<std::uint16_t>(page));
}

void MouseSetShape(std::int16_t hot_x, std::int16_t hot_y, const std::uint16_t masks[32]) {
  if (!MousePresent || masks == nullptr) return;
  // The driver takes the hot spot sign-extended from a byte.
  const auto hx = static_cast<std::int16_t>(static_cast<std::int8_t>(hot_x & 0xFF));
  const auto hy = static_cast<std::int16_t>(static_cast<std::int8_t>(hot_y & 0xFF));
  CallMouse(kMouseGraphCursor, static_cast<std::uint16_t>(hx), static_cast<std::uint16_t>(hy), 0, masks);
  MouseDriver.hot_x = hx;
  MouseDriver.hot_y = hy;
}

void MouseCursor(std::uint16_t shape, std::uint16_t& previous) {
  previous = MouseDriver.shape;
  if (!MousePresent) return;
  if (shape == 0) {
    // The software reset hides the cursor and brings back the driver's own shape; the show
    // level is then brought back to where it was.
    CallMouse(kMouseSoftReset);
    const std::int16_t n = MouseDriver.show_count;
    MouseDriver.show_count = 0;
    for (int i = 0; i < n; ++i)
      ShowMouse();
    for (int i = 0; i < -n; ++i)
      HideMouse();
    MouseDriver.shape = 0;
    return;
  }
  if (shape > kMouseShapes) return;
  const MouseShapeDef& def = kMouseShapeTable[shape - 1];
  MouseSetShape(def.hot_x, def.hot_y, def.masks);
  MouseDriver.shape = shape;
}

// --- Module start ---------------------------------------------------------------------------

void InitMouse() {
  MouseSetRatio(8, 16);
  errors::AddExitProc(MouseExit);
}

void InitKeyboard() {
  KeyFilter = IdentityFilter;
  KeyObserver = NoObserver;
  PlaybackEnd = NoPlaybackEnd;
  if (IdleList == nullptr) util::ListNew(IdleList);
  errors::AddExitProc(KeyboardExit);
}

void StopMouse() {
  MousePresent = false;
  MouseDriver.show_count = 0;
  MouseDriver.shape = 0;
  MouseDriver.hot_x = MouseDriver.hot_y = 0;
}

void StopKeyboard() {
  IdleList = nullptr;  // it lived in the heap of the run
  KeyFilter = IdentityFilter;
  KeyObserver = NoObserver;
  PlaybackEnd = NoPlaybackEnd;
  KeyMode = kKeysNormal;
  LastExitKey = 0;
}

}  // namespace input
