#include "platform/display/Display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/clock/Clock.h"
#include "platform/console/Console.h"
#include "platform/display/Backend.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/lang/Lang.h"
#include "platform/mouse/Mouse.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Vectors.h"
#include "platform/script/Script.h"
#include "platform/sound/Sound.h"
#include "platform/video/Video.h"

namespace platform {

namespace {

// At most this often the window is repainted (about 60 frames a second).
constexpr std::uint64_t kFrameMs = 16;
// A program that comes back to wait for input within this time is polling in a loop; it is
// then made to block on the event queue for up to kIdleWaitMs instead of spinning.
constexpr std::uint64_t kPollLoopMs = 20;
constexpr int kIdleWaitMs = 20;

struct CursorView {
  bool shown = false;
  int x = 0, y = 0, hot_x = 0, hot_y = 0;
  std::array<std::uint16_t, 16> screen{}, cursor{};
  bool operator==(const CursorView&) const = default;
};

struct DisplayState {
  std::unique_ptr<DisplayBackend> backend;
  bool open = false;
  std::uint64_t shown_generation = ~0ull;
  CursorView shown_cursor;
  std::uint64_t last_present = 0;
  std::uint64_t last_idle = 0;
  std::uint64_t idle_generation = 0;  // the screen's generation at the end of the last idle moment
};
DisplayState& TheDisplay() {
  static DisplayState state;
  return state;
}

CursorView Cursor() {
  const MouseDriverState& m = MouseDriver();
  CursorView c;
  c.shown = m.installed && m.show_level >= 0 && m.page == Video().visual_page;
  if (c.shown) {
    c.x = m.x;
    c.y = m.y;
    c.hot_x = m.hot_x;
    c.hot_y = m.hot_y;
    c.screen = m.screen_mask;
    c.cursor = m.cursor_mask;
  }
  return c;
}

bool Dirty() {
  DisplayState& d = TheDisplay();
  return d.open && (Video().generation != d.shown_generation || !(Cursor() == d.shown_cursor));
}

void PresentNow() {
  DisplayState& d = TheDisplay();
  d.backend->Present();
  d.shown_generation = Video().generation;
  d.shown_cursor = Cursor();
  d.last_present = MsNow();
}

bool OpenScreen(VideoMemory& video) {
  DisplayState& d = TheDisplay();
  if (!d.backend->Open(video)) return false;
  d.open = true;
  PresentNow();
  return true;
}

void CloseScreen() {
  DisplayState& d = TheDisplay();
  if (!d.open) return;
  d.backend->Close();
  d.open = false;
}

void Speaker(unsigned hz) {
  TheDisplay().backend->Speaker(hz);
}

// The program asks for input and finds none pending.
void Idle() {
  DisplayState& d = TheDisplay();
  PollInterrupts();  // Ctrl-Breaks that arrived as signals reach vector 1Bh here
  const bool scripted = InputScriptActive();
  if (scripted) InputScriptStep();  // may end the program
  if (d.backend->Headless()) return;
  const std::uint64_t now = MsNow();
  int timeout = 0;
  if (scripted) {
    // The player knows whether the program is quiet at this poll (nothing drawn since the
    // last one, nothing to read, not polling at work): only then it blocks, and not longer
    // than until the next step is due, so a wait lasts what it says. The time blocked is
    // what settles the program.
    timeout = std::min(kIdleWaitMs, std::max(InputScriptDueInMs(), 0));
  } else {
    // A program that comes back soon without having drawn anything is polling in a loop: it
    // blocks on the event queue instead of spinning. One that drew since is at work and goes
    // on.
    const bool drawing = Video().generation != d.idle_generation;
    timeout = now - d.last_idle < kPollLoopMs && !drawing ? kIdleWaitMs : 0;
    if (KeysWaiting() > 0 || MouseChangePending()) timeout = 0;
  }
  if (Dirty()) {
    const std::uint64_t since = now - d.last_present;
    if (since >= kFrameMs)
      PresentNow();
    else if (static_cast<int>(kFrameMs - since) < timeout)
      timeout = static_cast<int>(kFrameMs - since);
  }
  const std::uint64_t before = MsNow();
  d.backend->Pump(timeout, !scripted);
  d.last_idle = MsNow();
  if (scripted && timeout > 0) InputScriptWaited(d.last_idle - before);
  d.idle_generation = Video().generation;
}

}  // namespace

std::unique_ptr<DisplayBackend> CreateBackend() {
  const char* env = std::getenv("PLOTIX_VIDEO");
  if (env && std::strcmp(env, "headless") == 0) return CreateHeadlessBackend();
  if (env && *env && std::strcmp(env, "sdl") != 0)
    std::fprintf(stderr, "%s\n",
                 lang::Fill(lang::T("PLOTIX_VIDEO=%1 - ни sdl, ни headless; берется sdl"), {env}).c_str());
  return CreateSdlBackend();
}

DisplayBackend* Display() {
  return TheDisplay().backend.get();
}

void PresentScreen() {
  if (TheDisplay().backend && Dirty()) PresentNow();
}

void KeepScreenAlive(int ms) {
  DisplayState& d = TheDisplay();
  PollInterrupts();
  if (d.backend && !d.backend->Headless() && d.open) {
    if (Dirty()) PresentNow();
    d.backend->Pump(ms, !InputScriptActive());
    return;
  }
  const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

void StartMachine() {
  DisplayState& d = TheDisplay();
  ConsoleStart();
  KeyboardStart();
  MouseDriverStart();
  d.backend = CreateBackend();
  SetVirtualClock(d.backend->Headless());
  ScreenOpen = OpenScreen;
  ScreenClose = CloseScreen;
  InputIdle = Idle;
  SpeakerHook = Speaker;

  const char* script = std::getenv("PLOTIX_INPUT");
  if (script && *script) {
    std::string error;
    if (!LoadInputScript(script, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      Halt(2);
    }
  } else if (d.backend->Headless()) {
    UseInputScript({});  // nothing will ever arrive: the first wait ends the run
  }
}

void StopMachine() {
  DisplayState& d = TheDisplay();
  if (d.backend) CloseScreen();
  d = DisplayState{};
  ScreenOpen = nullptr;
  ScreenClose = nullptr;
  InputIdle = nullptr;
  SpeakerHook = nullptr;
  StopInputScript();
  SetVirtualClock(false);
}

}  // namespace platform
