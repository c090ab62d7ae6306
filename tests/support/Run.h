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
//
// A run can also be started and left running (e2e::Start): the test then signals it, writes to
// its standard input, watches its output and waits for its end with a bound. The program runs in
// a process group of its own, so that a run that overstays its time is ended with everything it
// started (xvfb-run's server, say).
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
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
  // NAME=value sets, -NAME removes; applied after the runner's own settings (LC_ALL=C.UTF-8,
  // no LANG, LANGUAGE or LC_MESSAGES: the Russian interface of a plain start, a UTF-8 terminal).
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
  // Where the program is started; empty: the run's directory. The script, the output files
  // and "@DIR@" stay in the run's directory.
  fs::path cwd;
  // Longer than this and the run's whole process group is killed (RunResult::timed_out);
  // zero: no bound.
  std::chrono::milliseconds timeout{0};
  // Standard input from this file (/dev/zero, say) instead of stdin_text.
  fs::path stdin_file;
  // Standard input is a pipe the test writes to (Running::Write); closed at Running::Wait.
  bool stdin_pipe = false;
  // Resource limits of the program (RLIMIT_FSIZE, bytes), soft and hard alike.
  std::vector<std::pair<int, long>> limits;
};

struct RunResult {
  int exit_code = -1;  // -1: killed by a signal (see signal)
  int signal = 0;
  bool timed_out = false;  // killed at RunOptions::timeout
  long max_rss_kb = 0;     // the peak memory of the largest process of the run
  std::string out, err;
  fs::path dir;

  // Ended by itself with an exit code (not by a signal, not at the timeout).
  bool Exited() const { return !timed_out && signal == 0 && exit_code >= 0; }

  platform::IndexedImage Shot(const std::string& name) const;
  std::string File(const std::string& name) const { return Slurp(dir / name); }
  std::vector<std::string> OutLines() const { return Lines(out); }
  // The lines of standard output that start with prefix, in order.
  std::vector<std::string> Starting(const std::string& prefix) const;
  // True when the program wrote this whole line to standard output.
  bool Says(const std::string& line) const;
  std::string LastLine() const;
  // Everything for a failure message.
  std::string Dump() const;
};

// The fresh directory of the current test (and run name): emptied, with home/ and tmp/.
fs::path TestDir(const std::string& name = "");
// A short folder of this process's own, <temp>/<prefix>_<name>_<pid> with tmp/, for runs whose
// paths must stay short (Unix socket names); removed when the test program ends, unless a test
// failed (then it shows why).
fs::path ShortDir(const std::string& prefix, const std::string& name);

// A run left running. Destroying it while the program still runs kills the run's process group.
class Running {
 public:
  Running() = default;
  Running(Running&& other) noexcept;
  Running& operator=(Running&& other) noexcept;
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running();

  pid_t Pid() const { return pid_; }
  const fs::path& Dir() const { return dir_; }
  // Not ended yet.
  bool Alive();
  // The pid of the program itself, run under a prefix (xvfb-run): the process of the run's group
  // that executes it; -1 while there is none.
  pid_t ProgramPid() const;
  bool Signal(int sig) const;
  // To the standard input pipe (RunOptions::stdin_pipe); false when it is closed.
  bool Write(const std::string& text);
  void CloseInput();
  // Standard output so far.
  std::string Out() const;
  // Waits until the standard output holds text; false after limit, or when the program ended
  // without writing it.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit);
  // Closes the input pipe and waits for the end; after limit (zero: RunOptions::timeout, and
  // zero there too: no bound) the run's group is killed.
  RunResult Wait(std::chrono::milliseconds limit = std::chrono::milliseconds(0));

 private:
  friend Running Start(const std::string&, const std::string&, const RunOptions&);
  bool Reap(bool block);
  void Kill();

  pid_t pid_ = -1;
  int in_ = -1;
  bool ended_ = false;
  int status_ = 0;
  long max_rss_kb_ = 0;
  std::chrono::milliseconds timeout_{0};
  fs::path dir_;
  fs::path program_;
};

Running Start(const std::string& program, const std::string& script, const RunOptions& options = {});
Running StartPlotix(const std::string& script, const RunOptions& options = {});
// Start and Wait.
RunResult Run(const std::string& program, const std::string& script, const RunOptions& options = {});
// The real program, build/plotix.
RunResult RunPlotix(const std::string& script, const RunOptions& options = {});
// The real program run under this name within the test, with these words on its command line
// and these environment settings, the script as its input.
RunResult RunPlotix(const std::string& name, const std::string& args, const std::string& script,
                    const std::vector<std::string>& env = {});
const char* PlotixBinary();

// Whether an executable of this name is on PATH (looked up here, not by a shell).
bool Have(const std::string& tool);
// Xvfb and xvfb-run, for the runs in an SDL window.
bool HaveXvfb();

}  // namespace e2e
