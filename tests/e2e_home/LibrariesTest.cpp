// The libraries a run maps, from the dynamic loader's own report (LD_DEBUG=files, on standard
// error): runs without a window never load SDL or what it brings (X11, Wayland, sound), a
// window loads SDL when it opens, and a machine without SDL gets the program's message about
// the missing window, as with no display, instead of a loader error.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "HomeRun.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The libraries of the loader's report, by file name.
std::vector<std::string> Loaded(const std::string& err) {
  std::vector<std::string> libs;
  static const std::regex file(R"(file=(\S+)\s+\[0\];?\s+(needed|dynamically loaded))");
  for (const std::string& line : e2e::Lines(err)) {
    std::smatch m;
    if (std::regex_search(line, m, file)) libs.push_back(fs::path(m[1].str()).filename().string());
  }
  return libs;
}

bool Windowing(const std::string& lib) {
  static const std::regex names(R"(^lib(SDL2|X11|X[a-z]+|xcb|wayland|decor|asound|pulse|sndio|jack|drm|GL|EGL|gbm|dbus|udev)[-.])");
  return std::regex_search(lib, names);
}

e2e::RunResult RunWithReport(const e2e::Script& script, e2e::RunOptions run) {
  run.env.push_back("LD_DEBUG=files");
  run.timeout = 20s;
  return e2e::RunPlotix(script.str(), run);
}

TEST(Libraries, RunsWithoutAWindowMapNoSdlNorItsLibraries) {
  struct Case {
    const char* name;
    const char* args;
    bool script;  // a headless session with a script, else a run without one
  } cases[] = {
      {"batch", "--batch --demo", false},
      {"help", "--help", false},
      {"version", "--version", false},
      {"send", "--send", false},  // the usage error of a message without a name
      {"headless", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::RunOptions run;
    run.name = c.name;
    run.args = e2e::Words(c.args);
    run.script = c.script;
    run.headless = true;
    const e2e::RunResult r = RunWithReport(c.script ? home::Leave() : e2e::Script(), run);
    ASSERT_TRUE(r.Exited()) << r.Dump();
    const std::vector<std::string> libs = Loaded(r.err);
    EXPECT_GE(libs.size(), 3u) << "the loader's report is missing: " << r.err.substr(0, 400);
    for (const std::string& lib : libs)
      EXPECT_FALSE(Windowing(lib)) << lib << " is mapped";
    if (c.script) {
      EXPECT_TRUE(r.Says(home::kNormalEnd)) << r.out;
    }
    if (!HasFailure()) fs::remove_all(r.dir);
  }
}

TEST(Libraries, AWindowLoadsSdlWhenItOpens) {
  // SDL's offscreen driver, taken only when asked for: a window nobody sees.
  e2e::RunOptions run;
  run.headless = false;
  run.env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
  const e2e::RunResult r = RunWithReport(home::Leave(), run);
  ASSERT_TRUE(r.Exited()) << r.Dump();
  EXPECT_TRUE(r.Says(home::kNormalEnd)) << r.out;
  const std::vector<std::string> libs = Loaded(r.err);
  EXPECT_NE(std::find(libs.begin(), libs.end(), "libSDL2-2.0.so.0"), libs.end()) << r.err.substr(0, 2000);
}

TEST(Libraries, WithoutSdlTheWindowFailsAsWithoutADisplay) {
  // A display that is named but is not there, with SDL and without it.
  e2e::RunOptions run;
  run.headless = false;
  run.script = false;
  run.timeout = 5s;
  run.env = {"-PLOTIX_VIDEO", "-WAYLAND_DISPLAY", "DISPLAY=:5947"};
  run.name = "display";
  const e2e::RunResult absent_display = e2e::RunPlotix("", run);
  ASSERT_TRUE(absent_display.Exited()) << absent_display.Dump();

  run.env.push_back(std::string("LD_PRELOAD=") + NO_SDL_PRELOAD);
  run.name = "library";
  const e2e::RunResult r = e2e::RunPlotix("", run);
  ASSERT_TRUE(r.Exited()) << r.Dump();
  EXPECT_EQ(r.exit_code, absent_display.exit_code) << r.Dump();
  const std::string said = r.out + r.err;
  EXPECT_NE(said.find("Ошибка графики"), std::string::npos) << said;
  EXPECT_NE(said.find("libSDL2-2.0.so.0"), std::string::npos) << said;
  EXPECT_NE(said.find("PLOTIX_VIDEO=headless"), std::string::npos) << said;
  EXPECT_EQ(said.find("error while loading shared libraries"), std::string::npos) << said;
}

}  // namespace
