// The SDL2 window: shows the visual page integer-scaled (with the 4:3 picture of the 350- and
// 200-line modes), composites the mouse cursor, turns the host's key and mouse events into
// PC keyboard events and mouse driver input, and plays the speaker's square wave.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/display/Backend.h"
#include "platform/display/sdl/KeyMap.h"
#include "platform/display/sdl/SdlLibrary.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/mouse/Mouse.h"
#include "platform/runtime/Vectors.h"
#include "platform/script/Script.h"
#include "platform/types/Cp866.h"

namespace platform {

namespace {

// The speaker: a queue of tone segments filled by the program and played by SDL's audio
// thread. A segment's length is known once the next change arrives, so a 5 ms key click is
// heard for its 5 ms even though the audio buffer is longer than that.
class SpeakerWave {
 public:
  SpeakerWave() = default;
  SpeakerWave(const SpeakerWave&) = delete;
  SpeakerWave& operator=(const SpeakerWave&) = delete;
  ~SpeakerWave() {
    if (device_) SDL_CloseAudioDevice(device_);
  }

  void Set(unsigned hz, Uint64 now_ms) {
    if (failed_) return;
    if (!device_ && hz == 0) return;
    if (!device_ && !OpenDevice()) return;
    SDL_LockAudioDevice(device_);
    if (!segments_.empty() && segments_.back().samples < 0)
      segments_.back().samples = static_cast<long>((now_ms - segments_.back().start_ms) * rate_ / 1000);
    if (hz) segments_.push_back({hz, now_ms, -1, 0});
    SDL_UnlockAudioDevice(device_);
  }

 private:
  struct Segment {
    unsigned hz;
    Uint64 start_ms;
    long samples;  // -1: still sounding
    long played;
  };

  bool OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failed_ = true;
      return false;
    }
    QuietAlsa();
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SpeakerWave::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
      failed_ = true;
      return false;
    }
    rate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  // On a machine without a sound card ALSA's library explains at length, on standard error,
  // why its default device cannot be opened. The program then plays no sound, which needs no
  // explanation: the library's messages go nowhere (only when SDL loaded it for its ALSA
  // driver; nothing is loaded here).
  static void QuietAlsa() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::strcmp(driver, "alsa") != 0) return;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (lib == nullptr) return;
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(ErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&NoAlsaMessage);
    dlclose(lib);  // SDL holds its own reference
  }
  static void NoAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

  static void Callback(void* self, Uint8* stream, int len) {
    static_cast<SpeakerWave*>(self)->Fill(reinterpret_cast<Sint16*>(stream), len / 2);
  }

  void Fill(Sint16* out, int n) {
    constexpr Sint16 kLevel = 4000;  // a speaker is loud; keep the wave well below full scale
    int i = 0;
    while (i < n && !segments_.empty()) {
      Segment& s = segments_.front();
      const long left = s.samples < 0 ? n - i : std::min<long>(n - i, s.samples - s.played);
      const double period = static_cast<double>(rate_) / s.hz;
      for (long k = 0; k < left; ++k, ++i) {
        phase_ += 1.0;
        if (phase_ >= period) phase_ -= period;
        out[i] = phase_ < period / 2 ? kLevel : -kLevel;
      }
      s.played += left;
      // A tone without an end fills the rest of the buffer; a finished one is dropped last,
      // since s refers to it.
      if (s.samples < 0) break;
      if (s.played >= s.samples) segments_.pop_front();
    }
    for (; i < n; ++i)
      out[i] = 0;
  }

  SDL_AudioDeviceID device_ = 0;
  bool failed_ = false;
  int rate_ = 44100;
  double phase_ = 0;
  std::deque<Segment> segments_;
};

class SdlBackend final : public DisplayBackend {
 public:
  ~SdlBackend() override { Close(); }

  bool Headless() const override { return false; }
  void SetInitialWindow(const WindowPlacement& p) override { initial_ = last_ = p; }
  WindowPlacement LastWindow() const override { return last_; }

  bool Open(VideoMemory& video) override {
    video_ = &video;
    if (!InitVideo()) return false;
    // 350- and 200-line modes fill a 4:3 screen; the others have square pixels.
    pic_w_ = video.width;
    pic_h_ = (video.height == 350 || video.height == 200) ? video.width * 3 / 4 : video.height;
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
      while ((scale + 1) * pic_w_ <= usable.w * 9 / 10 && (scale + 1) * pic_h_ <= usable.h * 9 / 10)
        ++scale;
    if (window_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP))
      SDL_SetWindowSize(window_, pic_w_ * scale, pic_h_ * scale);  // a new mode, a new picture size
    if (!window_) {
      const bool kept = initial_.width > 0;  // the size the user left it at last time
      window_ = SDL_CreateWindow("plotix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 kept ? initial_.width : pic_w_ * scale, kept ? initial_.height : pic_h_ * scale,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                     (initial_.maximised ? SDL_WINDOW_MAXIMIZED : 0));
      if (!window_) {
        ScreenFailure = std::string("Окно не открылось (") + SDL_GetError() +
                        "); без окна работают PLOTIX_VIDEO=headless и plotix --batch.";
        return false;
      }
      // A renderer when one is asked for, or where the video driver gives no window surface.
      if (RendererAskedFor() || !SDL_GetWindowSurface(window_)) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) {
          Close();
          return false;
        }
      }
      SDL_ShowCursor(SDL_DISABLE);  // the driver's cursor is composited instead
      SDL_StartTextInput();
      if (!InputScriptActive()) SyncLocks();  // a script sets the locks itself
    }
    if (frame_) SDL_FreeSurface(frame_);
    frame_ = SDL_CreateRGBSurfaceWithFormat(0, video.width, video.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    if (renderer_) {
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   video.width, video.height);
    }
    if (!frame_ || (renderer_ && !texture_) || (!renderer_ && !SDL_GetWindowSurface(window_))) {
      Close();
      return false;
    }
    return true;
  }

  void Close() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (frame_) SDL_FreeSurface(frame_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    frame_ = nullptr;
  }

  void Present() override {
    if (!frame_ || !video_) return;
    const VideoMemory& v = *video_;
    std::uint32_t lut[256];
    for (int i = 0; i < 256; ++i)
      lut[i] = 0xFF000000u | v.palette[i];
    const bool has_page = !v.text_mode && v.visual_page >= 0 &&
                          v.visual_page < static_cast<int>(v.pages.size()) &&
                          v.pages[v.visual_page].size() >= static_cast<std::size_t>(v.width) * v.height;
    auto* pixels = static_cast<Uint8*>(frame_->pixels);
    const int pitch = frame_->pitch;
    for (int y = 0; y < v.height; ++y) {
      auto* dst = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
      if (!has_page) {
        std::fill(dst, dst + v.width, 0xFF000000u);
        continue;
      }
      const std::uint8_t* src = v.Visual() + static_cast<std::ptrdiff_t>(y) * v.width;
      for (int x = 0; x < v.width; ++x)
        dst[x] = lut[src[x]];
    }
    if (has_page) DrawCursor(pixels, pitch, lut);
    if (renderer_) {
      SDL_UpdateTexture(texture_, nullptr, frame_->pixels, frame_->pitch);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      const SDL_Rect dst = Picture();
      SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
      SDL_RenderPresent(renderer_);
      return;
    }
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (!screen) return;
    SDL_Rect dst = Picture();
    FillBorders(screen, dst);
    if (screen->format->format == frame_->format->format || screen->format->format == SDL_PIXELFORMAT_RGB888)
      ScaleInto(screen, dst);
    else
      SDL_BlitScaled(frame_, nullptr, screen, &dst);  // SDL clips it; not needed after
    SDL_UpdateWindowSurface(window_);
  }

  void Pump(int timeout_ms, bool deliver_input) override {
    if (!video_ready_) {
      if (timeout_ms > 0) SDL_Delay(static_cast<Uint32>(timeout_ms));  // no window: nothing can come
      return;
    }
    deliver_ = deliver_input;
    if (ApplyHeldMouse()) timeout_ms = 0;  // the program has a button change to read now
    SDL_Event ev;
    bool any = timeout_ms > 0 ? SDL_WaitEventTimeout(&ev, timeout_ms) != 0 : SDL_PollEvent(&ev) != 0;
    while (any) {
      Handle(ev);
      any = SDL_PollEvent(&ev) != 0;
    }
    close_seen_ = false;  // SDL sends its quit together with the close, never later
    FlushPendingKey();
  }

  void Speaker(unsigned hz) override { speaker_.Set(hz, SDL_GetTicks64()); }

 private:
  bool InitVideo() {
    if (video_ready_) return true;
    std::string error;
    if (!LoadSdl(error) || !StartVideoDriver(error)) {
      ScreenFailure = NoDisplayReason(error) + "; без окна работают PLOTIX_VIDEO=headless и plotix --batch.";
      return false;
    }
    ScreenFailure.clear();
    video_ready_ = true;
    return true;
  }

  // The window's pictures change a few times a second at most and are small: SDL's software
  // path (the window surface, put on the screen through shared memory) shows one in a
  // fraction of a millisecond, where an OpenGL renderer would first load the whole of Mesa
  // (about 90 MB resident and 80 ms of start) to do the same on a machine without a graphics
  // card. A renderer is used only when SDL_RENDER_DRIVER names one other than "software".
  static bool RendererAskedFor() {
    // The window surface itself must not be made a texture of an OpenGL renderer either
    // (SDL's default where it finds OpenGL); the environment variable still decides.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver != nullptr && *driver != '\0' && SDL_strcasecmp(driver, "software") != 0;
  }

  // The size in pixels of what the picture is drawn on.
  void OutputSize(int& w, int& h) const {
    w = h = 0;
    if (renderer_) {
      SDL_GetRendererOutputSize(renderer_, &w, &h);
    } else if (SDL_Surface* screen = SDL_GetWindowSurface(window_)) {
      w = screen->w;
      h = screen->h;
    }
  }

  // Black around the picture, where the window is larger than its whole multiple.
  static void FillBorders(SDL_Surface* screen, const SDL_Rect& pic) {
    const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
    const SDL_Rect bands[4] = {{0, 0, screen->w, pic.y},
                               {0, pic.y + pic.h, screen->w, screen->h - pic.y - pic.h},
                               {0, pic.y, pic.x, pic.h},
                               {pic.x + pic.w, pic.y, screen->w - pic.x - pic.w, pic.h}};
    for (const SDL_Rect& b : bands)
      if (b.w > 0 && b.h > 0) SDL_FillRect(screen, &b, black);
  }

  // Nearest-pixel scaling of the frame into the window surface (both 32-bit XRGB): a row of
  // the surface repeats its source row's pixels, and a row with the same source row as the
  // one above is a copy of it.
  void ScaleInto(SDL_Surface* screen, const SDL_Rect& pic) const {
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return;
    const int fw = frame_->w, fh = frame_->h;
    const int x0 = std::max(pic.x, 0), x1 = std::min(pic.x + pic.w, screen->w);
    const int y0 = std::max(pic.y, 0), y1 = std::min(pic.y + pic.h, screen->h);
    std::vector<int> column(static_cast<std::size_t>(std::max(x1 - x0, 0)));
    for (int x = x0; x < x1; ++x)
      column[x - x0] = static_cast<int>(static_cast<long>(x - pic.x) * fw / pic.w);
    auto* base = static_cast<Uint8*>(screen->pixels);
    int previous = -1;
    for (int y = y0; y < y1; ++y) {
      const int sy = static_cast<int>(static_cast<long>(y - pic.y) * fh / pic.h);
      auto* dst = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * screen->pitch);
      if (sy == previous) {
        std::memcpy(dst + x0,
                    reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y - 1) *
                                                                      screen->pitch) +
                        x0,
                    static_cast<std::size_t>(x1 - x0) * 4);
        continue;
      }
      const auto* src = reinterpret_cast<const std::uint32_t*>(
          static_cast<const Uint8*>(frame_->pixels) + static_cast<std::ptrdiff_t>(sy) * frame_->pitch);
      if (pic.w == fw && x0 == pic.x && x1 == pic.x + pic.w)
        std::memcpy(dst + x0, src, static_cast<std::size_t>(fw) * 4);  // one to one across
      else
        for (int x = x0; x < x1; ++x)
          dst[x] = src[column[x - x0]];
      previous = sy;
    }
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  }

  // Video through a driver that shows a window somewhere. Left to itself SDL falls back to its
  // offscreen driver when there is no display, and the program would then wait for ever for
  // input from a window nobody sees; those drivers are used only when SDL_VIDEODRIVER asks.
  // Drivers that cannot have a display are not tried at all, so that their libraries do not
  // print complaints of their own (Wayland's about XDG_RUNTIME_DIR). error: what the first
  // driver tried said.
  static bool StartVideoDriver(std::string& error) {
    // The run-time turns SIGINT into Ctrl-Break itself; SDL must not make it a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && *asked != '\0') {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
      error = SDL_GetError();
      return false;
    }
    const bool x11 = HasEnv("DISPLAY");
    const bool wayland = HasEnv("WAYLAND_DISPLAY") || HasEnv("XDG_RUNTIME_DIR");
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      const std::string name = SDL_GetVideoDriver(i);
      if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
      if ((name == "x11" && !x11) || (name == "wayland" && !wayland)) continue;
      SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
      if (error.empty()) error = name + ": " + SDL_GetError();
    }
    return false;
  }

  static bool HasEnv(const char* name) {
    const char* v = SDL_getenv(name);
    return v != nullptr && *v != '\0';
  }

  static std::string NoDisplayReason(const std::string& error) {
    if (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY")) return "Нет дисплея: не заданы DISPLAY и WAYLAND_DISPLAY";
    return "Окно не открылось" + (error.empty() ? std::string() : " (" + error + ")");
  }

  // The picture inside the window: the largest whole multiple of the mode's picture that
  // fits (kept to the aspect when the window is smaller than one picture), centred.
  SDL_Rect Picture() const {
    int out_w = 0, out_h = 0;
    OutputSize(out_w, out_h);
    int w = pic_w_, h = pic_h_;
    const int k = std::min(out_w / pic_w_, out_h / pic_h_);
    if (k >= 1) {
      w = pic_w_ * k;
      h = pic_h_ * k;
    } else {
      w = out_w;
      h = out_w * pic_h_ / pic_w_;
      if (h > out_h) {
        h = out_h;
        w = out_h * pic_w_ / pic_h_;
      }
    }
    return SDL_Rect{(out_w - w) / 2, (out_h - h) / 2, std::max(w, 1), std::max(h, 1)};
  }

  // The driver's graphics cursor, as the driver draws it: AND with the screen mask, XOR with
  // the cursor mask, over the colour indexes, at the position less the hot spot.
  void DrawCursor(Uint8* pixels, int pitch, const std::uint32_t* lut) const {
    const MouseDriverState& m = MouseDriver();
    const VideoMemory& v = *video_;
    if (!m.installed || m.show_level < 0 || m.page != v.visual_page) return;
    const std::uint8_t all = static_cast<std::uint8_t>(v.colors >= 256 ? 0xFF : v.colors - 1);
    for (int r = 0; r < 16; ++r) {
      const int py = m.y - m.hot_y + r;
      if (py < 0 || py >= v.height) continue;
      auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(py) * pitch);
      for (int c = 0; c < 16; ++c) {
        const int px = m.x - m.hot_x + c;
        if (px < 0 || px >= v.width) continue;
        const std::uint16_t bit = static_cast<std::uint16_t>(0x8000u >> c);
        std::uint8_t index = v.Visual()[py * v.width + px];
        if (!(m.screen_mask[r] & bit)) index = 0;
        if (m.cursor_mask[r] & bit) index ^= all;
        row[px] = lut[index];
      }
    }
  }

  void SyncLocks() {
    const SDL_Keymod mod = SDL_GetModState();
    std::uint8_t& flags = BiosKeyFlags();
    flags = static_cast<std::uint8_t>(flags & ~(kFlagCapsLock | kFlagNumLock));
    if (mod & KMOD_CAPS) flags |= kFlagCapsLock;
    if (mod & KMOD_NUM) flags |= kFlagNumLock;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    flags = static_cast<std::uint8_t>(flags & ~kFlagScrollLock);
    if (mod & KMOD_SCROLL) flags |= kFlagScrollLock;
#endif
  }

  // Keys of the typing area wait for the text the user's layout makes of them (the text event
  // follows the key event), so that Cyrillic letters arrive as their CP866 codes.
  static bool TypesText(const PcKey& k) {
    if (k.extended) return false;
    const std::uint8_t s = k.scan;
    return (s >= 0x02 && s <= 0x0D) || (s >= 0x10 && s <= 0x1B) || (s >= 0x1E && s <= 0x29) ||
           (s >= 0x2B && s <= 0x35) || s == 0x39 || s == 0x56;
  }

  void FlushPendingKey() {
    if (!pending_) return;
    pending_ = false;
    PostKeyEvent(pending_event_);
  }

  void Handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        // Right after the window's close, SDL's own quit for its last window: already typed.
        // Without one, the desktop session is ending: the program leaves without asking.
        if (close_seen_)
          close_seen_ = false;
        else
          RequestEnd();
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
          FlushPendingKey();
          TypeKey(0x2D, false, kFlagAlt);  // closing the window asks the program to exit: Alt-X
          close_seen_ = true;
        }
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseModifiers();
        if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
          if (ev.window.event == SDL_WINDOWEVENT_RESIZED && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED))
            last_.width = ev.window.data1, last_.height = ev.window.data2;
          if (ev.window.event == SDL_WINDOWEVENT_MAXIMIZED || ev.window.event == SDL_WINDOWEVENT_RESTORED)
            last_.maximised = ev.window.event == SDL_WINDOWEVENT_MAXIMIZED;
        }
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          Present();
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (deliver_) Key(ev.key);
        break;
      case SDL_TEXTINPUT:
        if (deliver_) Text(ev.text.text);
        break;
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (deliver_) Mouse(ev);
        break;
      default:
        break;
    }
  }

  static std::uint8_t ButtonOf(const SDL_Event& ev) {
    if (ev.type != SDL_MOUSEBUTTONDOWN && ev.type != SDL_MOUSEBUTTONUP) return 0;
    return ev.button.button == SDL_BUTTON_LEFT     ? kMouseLeft
           : ev.button.button == SDL_BUTTON_RIGHT  ? kMouseRight
           : ev.button.button == SDL_BUTTON_MIDDLE ? kMouseMiddle
                                                   : 0;
  }

  // An X client may send a press and its release together (a touchpad tap, a synthetic
  // click); both arrive in one pump, and the button would be down and up again before the
  // program looked. So a release waits until the program has read the buttons since the
  // press, as with an input script, and the mouse events after it wait behind it in order.
  // Only while a program uses the mouse: nobody else would ever read the press.
  bool ReleaseOfUnreadPress(const SDL_Event& ev) {
    const MouseDriverState& m = MouseDriver();
    if (!m.installed || !m.was_reset) return false;
    if (m.reads != press_reads_) unread_presses_ = 0;
    return ev.type == SDL_MOUSEBUTTONUP && (unread_presses_ & ButtonOf(ev)) != 0;
  }

  void Mouse(const SDL_Event& ev) {
    if (held_.size() >= kMaxHeld) {
      for (const SDL_Event& e : held_)
        ApplyMouse(e);
      held_.clear();
    }
    if (!held_.empty() || ReleaseOfUnreadPress(ev)) {
      held_.push_back(ev);
      return;
    }
    ApplyMouse(ev);
  }

  void ApplyMouse(const SDL_Event& ev) {
    if (ev.type == SDL_MOUSEMOTION) {
      MoveMouse(ev.motion.x, ev.motion.y);
      return;
    }
    MoveMouse(ev.button.x, ev.button.y);
    const std::uint8_t b = ButtonOf(ev);
    if (!b) return;
    const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
    MouseSetButton(b, down);
    if (down) {
      if (MouseDriver().reads != press_reads_) unread_presses_ = 0;
      unread_presses_ |= b;
      press_reads_ = MouseDriver().reads;
    }
  }

  // The held events that may go to the driver now, in order; true when any went.
  bool ApplyHeldMouse() {
    bool any = false;
    while (!held_.empty() && !ReleaseOfUnreadPress(held_.front())) {
      const SDL_Event ev = held_.front();
      held_.pop_front();
      ApplyMouse(ev);
      any = true;
    }
    return any;
  }

  void Key(const SDL_KeyboardEvent& k) {
    FlushPendingKey();
    const bool down = k.type == SDL_KEYDOWN;
    if (down && k.keysym.scancode == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT)) {
      const Uint32 flags = SDL_GetWindowFlags(window_);
      SDL_SetWindowFullscreen(window_,
                              (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      swallow_enter_up_ = true;
      return;
    }
    if (!down && k.keysym.scancode == SDL_SCANCODE_RETURN && swallow_enter_up_) {
      swallow_enter_up_ = false;
      return;
    }
    PcKey pc;
    if (!PcKeyOfSdl(k.keysym.scancode, pc)) return;
    KeyEvent ev{pc.scan, pc.extended, !down, k.repeat != 0, 0};
    const std::uint8_t flags = BiosKeyFlags();
    if (down && TypesText(pc) && !(flags & (kFlagCtrl | kFlagAlt))) {
      pending_ = true;
      pending_event_ = ev;
      return;
    }
    PostKeyEvent(ev);
  }

  void Text(const char* utf8) {
    const std::string bytes = cp866::FromUtf8(utf8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto ch = static_cast<std::uint8_t>(bytes[i]);
      if (pending_ && i == 0) {
        pending_ = false;
        pending_event_.ch = ch;
        PostKeyEvent(pending_event_);
      } else {
        TypeKey(0, false, 0, ch);  // more characters than keys (a compose sequence)
      }
    }
  }

  void ReleaseModifiers() {
    constexpr PcKey kMods[] = {{0x1D, false}, {0x1D, true},  {0x38, false},
                               {0x38, true},  {0x2A, false}, {0x36, false}};
    for (const PcKey& m : kMods)
      PostKeyEvent({m.scan, m.extended, true, false, 0});
  }

  void MoveMouse(int wx, int wy) {
    if (!video_) return;
    // Window coordinates are in points; the picture rectangle is in output pixels.
    int win_w = 1, win_h = 1, out_w = 1, out_h = 1;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    OutputSize(out_w, out_h);
    const double ox = static_cast<double>(wx) * out_w / std::max(win_w, 1);
    const double oy = static_cast<double>(wy) * out_h / std::max(win_h, 1);
    const SDL_Rect pic = Picture();
    const int x = static_cast<int>((ox - pic.x) * video_->width / pic.w);
    const int y = static_cast<int>((oy - pic.y) * video_->height / pic.h);
    MouseMoveTo(x, y);
  }

  VideoMemory* video_ = nullptr;
  bool video_ready_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // with a renderer only
  SDL_Surface* frame_ = nullptr;    // the mode's picture in 32-bit colour, cursor included
  int pic_w_ = 640, pic_h_ = 480;
  bool deliver_ = true;
  bool pending_ = false;
  KeyEvent pending_event_;
  bool swallow_enter_up_ = false;
  // Mouse events held back behind a release whose press the program has not read yet. Past
  // the limit (a program that stopped reading) they all go through, in order.
  static constexpr std::size_t kMaxHeld = 256;
  std::deque<SDL_Event> held_;
  std::uint8_t unread_presses_ = 0;  // buttons pressed since the program's read number below
  std::uint32_t press_reads_ = 0;
  bool close_seen_ = false;  // a window close whose SDL_QUIT has not come yet
  WindowPlacement initial_, last_;  // the size to open at, and the one the user left
  SpeakerWave speaker_;
};

}  // namespace

std::unique_ptr<DisplayBackend> CreateSdlBackend() {
  return std::make_unique<SdlBackend>();
}

}  // namespace platform
