#pragma once
// One runner of the real programs for the scripted tests: the program (build/plotix or a probe
// program) runs with an input script in a fresh directory of the test's own, which is also its
// working directory, HOME and TEMP, so runs of several worktrees never meet. What it left
// behind is read back: exit code, standard output and error, screenshots, files.
//
//   const e2e::RunResult r = e2e::RunPlotix(e2e::Script().Key("F9").Shot("box.png").Key("Esc"));
//   EXPECT_EQ(r.exit_code, 3) << r.Dump();
//   platform::IndexedImage box = r.Shot("box.png");
//
// "@DIR@" in the script, the arguments and the environment stands for the run's directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/png/Png.h"

namespace e2e {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p);
std::vector<std::string> Lines(const std::string& text);

// Same size and every colour index equal; an empty picture (a shot that was not written)
// never counts as the same.
bool SamePixels(const platform::IndexedImage& a, const platform::IndexedImage& b);
// The same within the rectangle x1, y1 .. x2, y2 (inclusive).
bool SamePixelsIn(const platform::IndexedImage& a, const platform::IndexedImage& b, int x1, int y1, int x2,
                  int y2);

// The words of a command line as a shell splits it: blanks separate, '...' and "..." quote.
std::vector<std::string> Words(const std::string& line);

struct RunOptions {
  std::vector<std::string> args;
  // NAME=value sets, -NAME removes; applied after the runner's own settings.
  std::vector<std::string> env;
  // Commands the program is run under (xvfb-run, valgrind), their arguments included.
  std::vector<std::string> prefix;
  // false: the SDL window (PLOTIX_VIDEO=sdl, DISPLAY kept); true: headless, no display.
  bool headless = true;
  // false: no PLOTIX_INPUT at all (batch runs, runs that must see the real keyboard).
  bool script = true;
  std::string stdin_text;  // standard input; empty: /dev/null
  // A name of the run within the test (several runs in one test); the directory is
  // <temp>/<suite>.<test>[.<name>].
  std::string name;
  // Called with the fresh directory before the program starts (files it should find).
  std::function<void(const fs::path&)> prepare;
  // A directory the test has set up itself (a copy of the installed program): the run goes
  // there instead of a fresh one, and nothing in it is removed.
  fs::path in_dir;
};

struct RunResult {
  int exit_code = -1;  // -1: killed by a signal (see signal)
  int signal = 0;
  std::string out, err;
  fs::path dir;

  platform::IndexedImage Shot(const std::string& name) const;
  std::string File(const std::string& name) const { return Slurp(dir / name); }
  std::vector<std::string> OutLines() const { return Lines(out); }
  // True when the program wrote this whole line to standard output.
  bool Says(const std::string& line) const;
  std::string LastLine() const;
  // Everything for a failure message.
  std::string Dump() const;
};

// The fresh directory of the current test (and run name): emptied, with home/ and tmp/.
fs::path TestDir(const std::string& name = "");

RunResult Run(const std::string& program, const std::string& script, const RunOptions& options = {});
// The real program, build/plotix.
RunResult RunPlotix(const std::string& script, const RunOptions& options = {});
const char* PlotixBinary();

}  // namespace e2e
