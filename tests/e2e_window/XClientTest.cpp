// The program in its SDL window under a private Xvfb, worked by a real X client (xdotool) as
// a person's mouse and keyboard would: the pointer moved onto a menu item and clicked with the
// press and the release sent together, as a touchpad tap does; and the mouse moved about while
// a printer command keeps the program waiting. What the window shows is read back from the X
// server's own screen (Xvfb's -fbdir file) and compared with the headless screenshots of the
// same steps; a comparison that fails leaves the window's picture beside the test's files.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "input/KeyMouse.h"
#include "platform/png/Png.h"
#include "platform/video/Video.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder of this run's own (copies of the tests may run side by side).
fs::path WorkDir(const std::string& name) {
  return e2e::ShortDir("e2e_window", name);
}

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

// The X server's screen as Xvfb keeps it in its framebuffer file (an XWD image).
struct Screen {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0x00RRGGBB
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

bool ReadScreen(const fs::path& file, Screen& s) {
  const std::string data = e2e::Slurp(file);
  if (data.size() < 100) return false;
  auto word = [&](int i, bool swap) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
      v = v << 8 | static_cast<std::uint8_t>(data[i * 4 + (swap ? 3 - k : k)]);
    return v;
  };
  const bool swap = word(1, false) != 7;  // file_version is 7
  const std::uint32_t header = word(0, swap), bpp = word(11, swap), line = word(12, swap);
  const std::uint32_t red = word(14, swap), green = word(15, swap), blue = word(16, swap);
  const std::uint32_t colours = word(19, swap);
  s.width = static_cast<int>(word(4, swap));
  s.height = static_cast<int>(word(5, swap));
  const std::size_t start = header + colours * 12;
  if (bpp != 32 || red != 0xFF0000 || green != 0xFF00 || blue != 0xFF ||
      data.size() < start + static_cast<std::size_t>(line) * s.height)
    return false;
  const bool little = word(7, swap) == 0;  // byte_order LSBFirst
  s.rgb.resize(static_cast<std::size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(data.data() + start + y * line + x * 4);
      s.rgb[static_cast<std::size_t>(y) * s.width + x] =
          little ? (p[2] << 16 | p[1] << 8 | p[0]) : (p[1] << 16 | p[2] << 8 | p[3]);
    }
  return true;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Pixels of the window that show another colour than the screenshot's pixel under them (the
// nearest row of the mode's picture, or the one beside it where a row boundary falls).
int Differences(const Screen& screen, const Geometry& g, const platform::IndexedImage& shot) {
  if (g.width <= 0 || g.height <= 0 || shot.pixels.empty() || g.x < 0 || g.y < 0 ||
      g.x + g.width > screen.width || g.y + g.height > screen.height)
    return -1;
  int differ = 0;
  auto colour = [&](int sx, int sy) {
    return shot.palette[shot.pixels[static_cast<std::size_t>(sy) * shot.width + sx]] & 0xFFFFFF;
  };
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const int sx = x * shot.width / g.width, sy = y * shot.height / g.height;
      const std::uint32_t seen = screen.At(g.x + x, g.y + y);
      const bool same = seen == colour(sx, sy) || (sy + 1 < shot.height && seen == colour(sx, sy + 1)) ||
                        (sy > 0 && seen == colour(sx, sy - 1));
      if (!same) ++differ;
    }
  return differ;
}

// The window as the X server shows it, as a PNG beside the test's files (for a comparison
// that failed); colours outside the 16 of the palette become white.
void SaveWindow(const Screen& screen, const Geometry& g, const fs::path& file) {
  platform::IndexedImage img;
  img.width = g.width;
  img.height = g.height;
  img.palette.assign(platform::kEgaPalette.begin(), platform::kEgaPalette.end());
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      int index = 15;
      if (g.x + x < screen.width && g.y + y < screen.height)
        for (int i = 0; i < 16; ++i)
          if (platform::kEgaPalette[i] == screen.At(g.x + x, g.y + y)) index = i;
      img.pixels.push_back(static_cast<std::uint8_t>(index));
    }
  platform::WriteIndexedPng(file.string(), img);
}

// At most the mouse cursor (16 by 16 pixels of the mode, scaled) may differ.
bool Shows(const Screen& screen, const Geometry& g, const platform::IndexedImage& shot) {
  const int d = Differences(screen, g, shot);
  const int cursor =
      16 * (g.width / std::max(shot.width, 1) + 1) * 16 * (g.height / std::max(shot.height, 1) + 1);
  return d >= 0 && d <= cursor;
}

// A private X server on a free display number, with its screen in a file.
class PrivateX {
 public:
  explicit PrivateX(const fs::path& dir) : fb_(dir / "fb") {
    fs::create_directories(fb_);
    int fds[2];
    if (pipe(fds) != 0) return;
    // The server gets the pipe's end (not close-on-exec) and writes its display number there.
    e2e::RunOptions o;
    o.in_dir = dir / "xvfb";
    o.args = {"-displayfd", std::to_string(fds[1]), "-screen",   "0",  "1280x1024x24",
              "-fbdir",     fb_.string(),           "-nolisten", "tcp"};
    o.script = false;
    server_ = e2e::Start("Xvfb", "", o);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (server_.Pid() > 0 && number.find('\n') == std::string::npos && poll(&p, 1, 10000) == 1) {
      char c[16];
      const ssize_t n = read(fds[0], c, sizeof c);
      if (n <= 0) break;
      number.append(c, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') != std::string::npos) display_ = ":" + number.substr(0, number.find('\n'));
  }
  ~PrivateX() {
    server_.Signal(SIGTERM);
    server_.Wait(5000ms);
  }
  PrivateX(const PrivateX&) = delete;
  PrivateX& operator=(const PrivateX&) = delete;

  const std::string& Display() const { return display_; }
  bool Read(Screen& s) const { return ReadScreen(fb_ / "Xvfb_screen0", s); }
  // An xdotool command on this display; its output and messages.
  std::string Xdotool(const std::string& args) const {
    e2e::RunOptions o;
    o.in_dir = fb_.parent_path() / "xdotool";
    o.args = e2e::Words(args);
    o.headless = false;
    o.env = {"DISPLAY=" + display_};
    o.script = false;
    o.timeout = 20s;
    const e2e::RunResult r = e2e::Run("xdotool", "", o);
    return r.out + r.err;
  }
  // The server's messages.
  std::string Log() const { return e2e::Slurp(fb_.parent_path() / "xvfb" / "stderr.txt"); }

 private:
  fs::path fb_;
  e2e::Running server_;
  std::string display_;
};

Geometry WindowGeometry(const PrivateX& x, const std::string& window) {
  Geometry g;
  std::istringstream in(x.Xdotool("getwindowgeometry --shell " + window));
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

// "выХод" on the menu bar of the 640x350 screen.
constexpr int kExitX = 515, kExitY = 8;

// Runs the program headless in `dir` with the script (for the pictures a window must show).
void RunHeadless(const fs::path& dir, const e2e::Script& script, const std::vector<std::string>& env,
                 const std::vector<std::string>& args) {
  e2e::RunOptions o;
  o.in_dir = dir;
  o.env = env;
  o.args = args;
  const e2e::RunResult r = e2e::RunPlotix(script, o);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
}

// The program in its window on the private server, left running.
e2e::Running StartInWindow(const fs::path& dir, const std::string& display, std::vector<std::string> env,
                           const std::vector<std::string>& args = {}) {
  e2e::RunOptions o;
  o.in_dir = dir;
  o.headless = false;
  o.script = false;
  o.args = args;
  env.insert(env.begin(), {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"});
  o.env = env;
  return e2e::StartPlotix("", o);
}

platform::IndexedImage ShotIn(const fs::path& dir, const std::string& name) {
  platform::IndexedImage img;
  EXPECT_TRUE(platform::ReadIndexedPng((dir / name).string(), img)) << name;
  return img;
}

// Pixels of the window, where the mouse cursor is drawn with its hot spot at the mode pixel
// (mx, my), that do not show the driver's masks applied to the screenshot's colour index
// there; -1 when the cursor is not inside the window.
int CursorMismatches(const Screen& screen, const Geometry& g, const platform::IndexedImage& shot, int mx,
                     int my, const input::MouseShapeDef& shape) {
  int wrong = 0, seen = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const int sx = x * shot.width / g.width, sy = y * shot.height / g.height;
      const int c = sx - (mx - shape.hot_x), r = sy - (my - shape.hot_y);
      if (c < 0 || c > 15 || r < 0 || r > 15) continue;
      ++seen;
      const std::uint16_t bit = static_cast<std::uint16_t>(0x8000u >> c);
      int index = shot.pixels[static_cast<std::size_t>(sy) * shot.width + sx];
      if (!(shape.masks[r] & bit)) index = 0;
      if (shape.masks[16 + r] & bit) index ^= 15;
      if (screen.At(g.x + x, g.y + y) != (shot.palette[index] & 0xFFFFFF)) ++wrong;
    }
  return seen > 0 ? wrong : -1;
}

TEST(XClient, AQuickClickOnExitOpensTheQuestion) {
  if (!e2e::Have("Xvfb") || !e2e::Have("xdotool"))
    GTEST_SKIP() << "Xvfb or xdotool is not installed (Debian packages xvfb, xdotool): skipped";
  // What the window must show: the same steps headless.
  const fs::path ref = WorkDir("quick_click_headless");
  RunHeadless(ref, e2e::Script().Shot("start.png").Click(kExitX, kExitY).Shot("question.png").Key("Enter"),
              {}, {});
  platform::IndexedImage start, question;
  ASSERT_TRUE(platform::ReadIndexedPng((ref / "start.png").string(), start));
  ASSERT_TRUE(platform::ReadIndexedPng((ref / "question.png").string(), question));
  ASSERT_FALSE(e2e::SamePixels(start, question));

  const fs::path dir = WorkDir("quick_click");
  PrivateX x(dir);
  ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start: " << x.Log();
  e2e::Running program = StartInWindow(dir, x.Display(), {});
  ASSERT_GT(program.Pid(), 0);
  const std::string window = x.Xdotool("search --sync --name '^plotix$'");
  const std::string id = window.substr(0, window.find('\n'));
  const Geometry g = WindowGeometry(x, id);
  Screen screen;
  const bool started = Eventually([&] { return x.Read(screen) && Shows(screen, g, start); }, 10000ms);
  EXPECT_TRUE(started) << "the window never showed the start screen; " << Differences(screen, g, start)
                       << " pixels differ";

  // The pointer onto the middle of the item's pixel, then the press and the release in one
  // request each, one right after the other.
  const int wx = (2 * kExitX + 1) * g.width / (2 * start.width);
  const int wy = (2 * kExitY + 1) * g.height / (2 * start.height);
  x.Xdotool("mousemove --window " + id + " " + std::to_string(wx) + " " + std::to_string(wy) +
            " mousedown 1 mouseup 1");
  const bool asked = Eventually([&] { return x.Read(screen) && Shows(screen, g, question); }, 10000ms);
  EXPECT_TRUE(asked) << "the exit question did not open; " << Differences(screen, g, question)
                     << " pixels differ from it";

  // Да is the default: Enter ends the program normally.
  x.Xdotool("key --window " + id + " Return");
  const e2e::RunResult r = program.Wait(20000ms);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_NE(r.out.find("Программа завершена нормально. Код завершения : 0."), std::string::npos);
}

// A printer command that never ends: the window stays alive meanwhile, with the busy pointer
// following the mouse, and after the printer's time the failure box comes; the program goes
// on to its normal end.
TEST(XClient, WhileThePrinterCommandRunsTheBusyPointerFollowsTheMouse) {
  if (!e2e::Have("Xvfb") || !e2e::Have("xdotool"))
    GTEST_SKIP() << "Xvfb or xdotool is not installed (Debian packages xvfb, xdotool): skipped";
  const e2e::Script print = e2e::Script().Key("F3").Key("Home").Key("Down", 2).Key("Enter");
  const fs::path ref = WorkDir("printer_wait_headless");
  RunHeadless(ref,
              e2e::Script().Key("F5").Shot("viewer.png").Key("Esc").Shot("table.png") + print +
                  e2e::Script().Shot("error.png").Key("Enter").Shot("after.png").Key("Alt-X").Key("Enter"),
              {"PLOTIX_PRINTER=|sleep 100", "PLOTIX_PRINTER_TIMEOUT=8"}, {"/demo"});
  const platform::IndexedImage viewer = ShotIn(ref, "viewer.png"), table = ShotIn(ref, "table.png"),
                               error = ShotIn(ref, "error.png"), after = ShotIn(ref, "after.png");
  ASSERT_FALSE(e2e::SamePixels(table, error));

  const fs::path dir = WorkDir("printer_wait");
  PrivateX x(dir);
  ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start: " << x.Log();
  e2e::Running program =
      StartInWindow(dir, x.Display(), {"PLOTIX_PRINTER=|sleep 100", "PLOTIX_PRINTER_TIMEOUT=8"}, {"/demo"});
  ASSERT_GT(program.Pid(), 0);
  const std::string window = x.Xdotool("search --sync --name '^plotix$'");
  const std::string id = window.substr(0, window.find('\n'));
  const Geometry g = WindowGeometry(x, id);
  const int mode_w = table.width, mode_h = table.height;
  auto window_x = [&](int mx) { return (2 * mx + 1) * g.width / (2 * mode_w); };
  auto window_y = [&](int my) { return (2 * my + 1) * g.height / (2 * mode_h); };
  // Keys go to the window under the pointer (no window manager here).
  const int ax = 60, ay = 300, bx = 400, by = 290;  // two places below the table's rows, far apart
  auto move_to = [&](int mx, int my) {
    x.Xdotool("mousemove --window " + id + " " + std::to_string(window_x(mx)) + " " +
              std::to_string(window_y(my)));
  };
  move_to(ax, ay);
  Screen screen;
  EXPECT_TRUE(Eventually([&] { return x.Read(screen) && Differences(screen, g, table) >= 0; }, 10000ms));
  // The table in the viewer, then Esc leaves the viewer.
  x.Xdotool("key F5");
  EXPECT_TRUE(Eventually([&] { return x.Read(screen) && Shows(screen, g, viewer); }, 10000ms))
      << "no table in the viewer: " << Differences(screen, g, viewer);
  x.Xdotool("key Escape");
  if (!Eventually([&] { return x.Read(screen) && Shows(screen, g, table); }, 10000ms)) {
    SaveWindow(screen, g, dir / "window.png");
    FAIL() << "no table: " << Differences(screen, g, table) << " pixels differ (window.png)";
  }
  // The choice loops take one key at a time, as a person types.
  for (const char* key : {"F3", "Home", "Down", "Down", "Return"}) {
    x.Xdotool(std::string("key ") + key);
    std::this_thread::sleep_for(300ms);
  }

  // Printing: the pointer is the hourglass, and it follows the mouse from place to place
  // (the menu had put it on its item; the X pointer is still where the keys were typed).
  const auto& hourglass = input::kMouseShapeTable[1];
  const auto started = std::chrono::steady_clock::now();
  for (const auto& [px, py, ox, oy] :
       {std::array<int, 4>{bx, by, ax, ay}, std::array<int, 4>{ax, ay, bx, by}}) {
    move_to(px, py);
    EXPECT_TRUE(Eventually(
        [&] { return x.Read(screen) && CursorMismatches(screen, g, table, px, py, hourglass) == 0; }, 3000ms))
        << (SaveWindow(screen, g, dir / "busy.png"), "no busy pointer at the mouse (busy.png): ")
        << CursorMismatches(screen, g, table, px, py, hourglass) << " pixels differ at " << px << ", " << py;
    // The place it left shows the table again (no cursor: the screen mask keeps every pixel).
    input::MouseShapeDef none{0, 0, {}};
    std::fill(none.masks, none.masks + 16, std::uint16_t{0xFFFF});
    EXPECT_EQ(CursorMismatches(screen, g, table, ox, oy, none), 0);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s) << "the printer's time ran out before the checks";

  // After the printer's time: the failure box; the program goes on to its normal end.
  EXPECT_TRUE(Eventually([&] { return x.Read(screen) && Shows(screen, g, error); }, 20000ms))
      << (SaveWindow(screen, g, dir / "window.png"), "no failure box (window.png): ")
      << Differences(screen, g, error);
  // The box closes. (The viewer may leave its lower rows undrawn when its drawing is cut
  // short by input in the window, so the picture is not compared whole here.)
  x.Xdotool("key Return");
  EXPECT_TRUE(Eventually(
      [&] { return x.Read(screen) && Differences(screen, g, error) > g.width * g.height / 10; }, 10000ms))
      << (SaveWindow(screen, g, dir / "window.png"), "the box did not close (window.png): ")
      << Differences(screen, g, after);
  x.Xdotool("key alt+x");
  std::this_thread::sleep_for(500ms);
  x.Xdotool("key Return");
  const e2e::RunResult r = program.Wait(20000ms);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_NE(r.err.find("команда sleep не закончила работу за 8 с"), std::string::npos) << r.err;
}

// A size the user gives the window is kept: resized to 1000x750 and left, the window opens at
// 1000x750 the next time. The program runs as a copy of its own, so that the settings it
// keeps beside itself are no other run's.
TEST(XClient, AWindowResizedAndLeftOpensAtThatSizeNextTime) {
  if (!e2e::Have("Xvfb") || !e2e::Have("xdotool"))
    GTEST_SKIP() << "Xvfb or xdotool is not installed (Debian packages xvfb, xdotool): skipped";
  const fs::path dir = WorkDir("window_size");
  const fs::path program_dir = dir / "program";
  fs::create_directories(program_dir / "tmp");
  const fs::path built(e2e::PlotixBinary());
  fs::copy_file(built, program_dir / "plotix");
  for (const auto& e : fs::directory_iterator(built.parent_path()))
    if (e.path().extension() == ".ZUL") fs::copy_file(e.path(), program_dir / e.path().filename());
  PrivateX x(dir);
  ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start: " << x.Log();
  const auto start = [&] {
    e2e::RunOptions o;
    o.in_dir = program_dir;
    o.headless = false;
    o.script = false;
    o.env = {"DISPLAY=" + x.Display(), "SDL_AUDIODRIVER=dummy"};
    return e2e::Start((program_dir / "plotix").string(), "", o);
  };
  const auto window_of = [&] {
    const std::string found = x.Xdotool("search --sync --name '^plotix$'");
    return found.substr(0, found.find('\n'));
  };
  const auto leave = [&](e2e::Running& program, const std::string& id) {
    x.Xdotool("key --window " + id + " alt+x");
    std::this_thread::sleep_for(500ms);
    x.Xdotool("key --window " + id + " Return");
    return program.Wait(20000ms);
  };

  e2e::Running first = start();
  ASSERT_GT(first.Pid(), 0);
  const std::string id = window_of();
  const Geometry opened = WindowGeometry(x, id);
  ASSERT_GT(opened.width, 0);
  ASSERT_NE(opened.width, 1000) << "the window opened at the size the test gives it";
  x.Xdotool("windowsize " + id + " 1000 750");
  Geometry g;
  EXPECT_TRUE(Eventually(
      [&] {
        g = WindowGeometry(x, id);
        return g.width == 1000 && g.height == 750;
      },
      10000ms))
      << g.width << "x" << g.height;
  std::this_thread::sleep_for(300ms);  // the window's events reach the program
  const e2e::RunResult r1 = leave(first, id);
  ASSERT_EQ(r1.exit_code, 0) << r1.Dump();
  const std::string ini = e2e::Slurp(program_dir / "SAVE" / "standard.ini");
  EXPECT_NE(ini.find("WindowWidth=1000"), std::string::npos) << ini;

  e2e::Running second = start();
  ASSERT_GT(second.Pid(), 0);
  const std::string id2 = window_of();
  Geometry again;
  EXPECT_TRUE(Eventually(
      [&] {
        again = WindowGeometry(x, id2);
        return again.width == 1000 && again.height == 750;
      },
      10000ms))
      << "the window opened at " << again.width << "x" << again.height;
  const e2e::RunResult r2 = leave(second, id2);
  EXPECT_EQ(r2.exit_code, 0) << r2.Dump();
}

}  // namespace
