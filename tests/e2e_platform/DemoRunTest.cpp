// End-to-end runs of the demo program (PlatformDemo.cpp) through the real binary: headless with
// input scripts, and once through the SDL window under Xvfb, whose screenshot must equal the
// headless one for the same script.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;

using e2e::RunResult;
using e2e::Slurp;

fs::path WorkDir(const std::string& name) {
  return e2e::TestDir(name);
}

// Runs the demo in `dir` with the environment settings (as env takes them: NAME=value, -u NAME)
// and the script text, under the wrapper (xvfb-run) if there is one.
RunResult RunDemo(const fs::path& dir, const std::string& env, const std::string& script,
                  const std::string& wrapper = "") {
  e2e::RunOptions o;
  o.in_dir = dir;
  o.prefix = e2e::Words(wrapper);
  const std::vector<std::string> words = e2e::Words(env);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "-u" && i + 1 < words.size())
      o.env.push_back("-" + words[++i]);
    else
      o.env.push_back(words[i]);
  }
  o.headless = env.find("PLOTIX_VIDEO=headless") != std::string::npos;
  if (!o.headless) o.env.push_back("PLOTIX_VIDEO=sdl");
  return e2e::Run(PLATFORM_DEMO, script, o);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

// Keys whose codes are named in the keyboard's code table, typed text, a wait, clicks, a
// Ctrl-Break and a screenshot. The program ends when the script runs out.
const std::string kSession = e2e::Script()
                                 .Line("# a session of the demo")
                                 .Lock("num", false)
                                 .Key("a")
                                 .Text("Hi")
                                 .Key("F1")
                                 .Key("Ins")
                                 .Key("Ctrl-Home")
                                 .Key("Ctrl-PgUp")
                                 .Key("F10")
                                 .Key("Shift-Tab")
                                 .Key("Ctrl-Y")
                                 .Key("Enter", 2)
                                 .Text("Жё")
                                 .Wait(1500)
                                 .Key("t")
                                 .Click(100, 200)
                                 .Click(300, 250, "right")
                                 .Mouse(320, 100)
                                 .Key("Ctrl-Break")
                                 .Shot("shot.png");

// What the demo prints for kSession, the elapsed line aside (program time is virtual only
// headless). Codes: CP866 Ж is 134, ё 241; Ins sets the Insert bit 80h of the flag byte.
const std::vector<std::string> kSessionKeys = {
    "key 97 flags 00",   "key 72 flags 00",   "key 105 flags 00", "key -59 flags 00", "key -82 flags 80",
    "key -119 flags 80", "key -132 flags 80", "key -68 flags 80", "key -15 flags 80", "key 25 flags 80",
    "key 13 flags 80",   "key 13 flags 80",   "key 134 flags 80", "key 241 flags 80", "key 116 flags 80",
    "click 100 200 1",   "click 300 250 2",   "ctrl-break",       "key 0 flags 80"};

std::vector<std::string> WithoutElapsed(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind("elapsed ", 0) != 0) out.push_back(l);
  return out;
}

TEST(DemoHeadless, ScriptedSessionReadsEveryKeyAndClickThenEndsWithCode3) {
  const fs::path dir = WorkDir("session");
  const RunResult r = RunDemo(dir, "PLOTIX_VIDEO=headless", kSession);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, "input script exhausted\n");
  const std::vector<std::string> lines = Lines(r.out);
  EXPECT_EQ(WithoutElapsed(lines), kSessionKeys);
  // The wait of 1.5 s after the key before passed at once on the virtual clock, and exactly.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "elapsed 1500"), lines.end()) << r.out;

  platform::IndexedImage shot;
  std::string error;
  ASSERT_TRUE(platform::ReadIndexedPng((dir / "shot.png").string(), shot, &error)) << error;
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 350);
  ASSERT_EQ(shot.palette.size(), 16u);
  EXPECT_EQ(shot.palette[1], 0x0000AAu);
  EXPECT_EQ(shot.palette[14], 0xFFFF55u);
  auto at = [&](int x, int y) { return shot.pixels[y * shot.width + x]; };
  EXPECT_EQ(at(5, 5), 1);                   // background
  EXPECT_EQ(at(12, 12), 97 % 15 + 1);       // first key mark: 'a'
  EXPECT_EQ(at(28 + 13, 38), 72 % 15 + 1);  // second: 'H'
  EXPECT_EQ(at(100, 200), 14);              // left click square
  EXPECT_EQ(at(96, 196), 14);
  EXPECT_EQ(at(95, 195), 1);    // just outside it
  EXPECT_EQ(at(300, 250), 12);  // right click square
  EXPECT_EQ(at(320, 100), 1);   // the pointer is there, but never in the picture
}

TEST(DemoHeadless, BadScriptLineStopsAtStartNamingTheLine) {
  const fs::path dir = WorkDir("badline");
  const RunResult r = RunDemo(dir, "PLOTIX_VIDEO=headless", "key a\n\nkey F13\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("F13"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");  // not a single key was read
}

TEST(DemoHeadless, NoMouseDriverIgnoresClicks) {
  const fs::path dir = WorkDir("nomouse");
  const RunResult r = RunDemo(dir, "PLOTIX_VIDEO=headless PLOTIX_MOUSE=0", "click 10 10\nkey b\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"key 98 flags 00", "key 27 flags 00", "bye"}));
  EXPECT_EQ(r.err, "");
}

TEST(DemoHeadless, AltXEndsNormally) {
  const fs::path dir = WorkDir("altx");
  const RunResult r = RunDemo(dir, "PLOTIX_VIDEO=headless", "lock caps on\nkey Alt-X\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"key -45 flags 40", "bye"}));
}

TEST(DemoSdl, WindowUnderXvfbAnswersTheScriptAndItsScreenshotEqualsTheHeadlessOne) {
  if (!e2e::HaveXvfb())
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the real-window run is skipped";
  const fs::path headless_dir = WorkDir("xvfb_headless");
  const RunResult h = RunDemo(headless_dir, "PLOTIX_VIDEO=headless", kSession);
  ASSERT_EQ(h.exit_code, 3);

  const fs::path dir = WorkDir("xvfb_sdl");
  const RunResult r = RunDemo(dir, "PLOTIX_VIDEO=sdl SDL_AUDIODRIVER=dummy", kSession,
                              "xvfb-run -a -s '-screen 0 1280x1024x24'");
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_NE(r.err.find("input script exhausted"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("graphics not detected"), std::string::npos) << "no window could be opened";
  EXPECT_EQ(WithoutElapsed(Lines(r.out)), kSessionKeys);

  platform::IndexedImage a, b;
  std::string error;
  ASSERT_TRUE(platform::ReadIndexedPng((headless_dir / "shot.png").string(), a, &error)) << error;
  ASSERT_TRUE(platform::ReadIndexedPng((dir / "shot.png").string(), b, &error)) << error;
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.palette, b.palette);
  EXPECT_TRUE(a.pixels == b.pixels) << "screenshots differ";
}

TEST(DemoSdl, NoDisplayMeansGraphicsNotDetected) {
  const fs::path dir = WorkDir("nodisplay");
  const RunResult r =
      RunDemo(dir, "-u DISPLAY -u WAYLAND_DISPLAY PLOTIX_VIDEO=sdl SDL_VIDEODRIVER=x11", "key a\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "graphics not detected\n");
}

}  // namespace
