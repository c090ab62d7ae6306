#pragma once
// A display backend: what shows the adapter's visual page and where real key and mouse events
// come from. Two exist: the SDL window (sdl/) and headless (no window, no events).
// CreateBackend is the one place that chooses between them.
#include <memory>

#include "platform/video/Video.h"

namespace platform {

// A window's size in host pixels (width 0: none given, the backend's own) and whether it is
// maximised.
struct WindowPlacement {
  int width = 0, height = 0;
  bool maximised = false;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;

  // True for the backend without a screen (virtual clock, input only from a script).
  virtual bool Headless() const = 0;
  // Graphics start: prepares to show `video` at its mode size; false when no screen can be
  // had (no display to open a window on).
  virtual bool Open(VideoMemory& video) = 0;
  // Graphics end: the window goes away.
  virtual void Close() = 0;
  // Shows the visual page now, with the mouse cursor composited from the driver's masks.
  virtual void Present() = 0;
  // Takes the host's pending events, waiting up to timeout_ms for the first when none is
  // there. Keys and mouse go to the keyboard and mouse driver only when deliver_input is set
  // (an input script replaces them otherwise); window events are always handled.
  virtual void Pump(int timeout_ms, bool deliver_input) = 0;
  // The speaker tone changed (0: silent).
  virtual void Speaker(unsigned hz) = 0;
  // The size the window opens at, given before it first opens (kept from an earlier run).
  virtual void SetInitialWindow(const WindowPlacement&) {}
  // What the user left the window at: the placement given above, or what they made it by
  // resizing or maximising; also after the window closed. Width 0 and not maximised: the
  // window was left as the backend opened it.
  virtual WindowPlacement LastWindow() const { return {}; }
};

// PLOTIX_VIDEO=headless gives the headless backend; anything else (default "sdl") the window.
std::unique_ptr<DisplayBackend> CreateBackend();

std::unique_ptr<DisplayBackend> CreateHeadlessBackend();
std::unique_ptr<DisplayBackend> CreateSdlBackend();

}  // namespace platform
