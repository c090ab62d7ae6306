// Signals end the program through its normal exit: SIGTERM (the system or the desktop asking
// it to stop) and SIGHUP (its terminal closed) save the settings, remove the swap files and
// print the end report, exit code 0, as leaving by the menu does. Once in the SDL window
// under Xvfb, while it waits for the user; and headless, where a run never waits in real
// time: the signal comes while the program starts (reading its input script from a pipe) and
// is taken at its first wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "HomeRun.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool WaitFor(const fs::path& file, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(file) && fs::file_size(file) > 0) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

const fs::path kSettings = fs::path(e2e::PlotixBinary()).parent_path() / "SAVE" / "standard.ini";

void ExpectNormalExit(const e2e::RunResult& r) {
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_TRUE(r.Says("Сохраняю файл инициализации... Ok!")) << r.out;
  EXPECT_TRUE(r.Says(home::kNormalEnd)) << r.out;
  EXPECT_EQ(r.err.find("input script exhausted"), std::string::npos);
  // The settings were saved ("Ok!" above); a file that would be written as it is stays as it
  // is, so its time tells nothing: it is there and whole.
  EXPECT_NE(e2e::Slurp(kSettings).find("[VMM]"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(r.dir / "tmp")) << "swap directory left behind";
}

TEST(Signals, EndHeadlessThroughTheNormalExit) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    e2e::RunOptions o;
    o.name = std::to_string(sig);
    o.script = false;
    o.env = {"PLOTIX_XMS=0", "PLOTIX_INPUT=@DIR@/input.pipe"};
    o.prepare = [](const fs::path& dir) { EXPECT_EQ(mkfifo((dir / "input.pipe").c_str(), 0600), 0); };
    e2e::Running p = e2e::StartPlotix("", o);
    const fs::path pipe = p.Dir() / "input.pipe";
    // The pipe opens once the program reads its script: its signal handlers are in place.
    int fd = -1;
    for (int i = 0; i < 500 && fd < 0; ++i) {
      fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // ENXIO until the program opens it
      if (fd < 0) std::this_thread::sleep_for(20ms);
    }
    ASSERT_GE(fd, 0) << "the program did not open its script: " << p.Wait(1ms).Dump();
    fcntl(fd, F_SETFL, 0);
    p.Signal(sig);
    // Were the signal lost, this script would run out: exit code 3.
    const std::string script = "wait 100\n";
    ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(fd);
    const e2e::RunResult r = p.Wait(10s);
    ExpectNormalExit(r);
    if (!HasFailure()) fs::remove_all(r.dir);
  }
}

TEST(Signals, SigtermEndsTheProgramInItsWindowThroughTheNormalExit) {
  if (!e2e::HaveXvfb())
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the window run is skipped";
  e2e::RunOptions o;
  o.headless = false;
  o.prefix = {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24"};
  o.env = {"SDL_AUDIODRIVER=dummy", "PLOTIX_XMS=0"};
  // Shown, then waiting in the window for a minute (real time in the window).
  e2e::Running p = e2e::StartPlotix(e2e::Script().Shot("start.png").Wait(60000) + home::Leave(), o);
  ASSERT_TRUE(WaitFor(p.Dir() / "start.png", 30s)) << p.Wait(1ms).Dump();
  // Its screen areas are being kept in swap files meanwhile.
  EXPECT_FALSE(fs::is_empty(p.Dir() / "tmp"));
  // The program itself, not xvfb-run that started it.
  pid_t program = -1;
  for (int i = 0; i < 50 && program <= 0; ++i) {
    program = p.ProgramPid();
    if (program <= 0) std::this_thread::sleep_for(20ms);
  }
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGTERM), 0);
  const e2e::RunResult r = p.Wait(15s);
  ExpectNormalExit(r);
  if (!HasFailure()) fs::remove_all(r.dir);
}

}  // namespace
