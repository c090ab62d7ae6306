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
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "HomeRun.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A command started in the background with sh, and waited for with a bound.
struct Background {
  pid_t pid = -1;
  explicit Background(const std::string& cmd) {
    pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // The exit status, or -1 when it did not end in time (it is then killed).
  int Wait(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
};

bool WaitFor(const fs::path& file, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(file) && fs::file_size(file) > 0) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

fs::file_time_type Stamp(const fs::path& p) {
  return fs::exists(p) ? fs::last_write_time(p) : fs::file_time_type::min();
}

const fs::path kSettings = fs::path(PLOTIX_BIN).parent_path() / "SAVE" / "standard.ini";

void ExpectNormalExit(int rc, const fs::path& files, fs::file_time_type settings_before) {
  EXPECT_EQ(rc, 0);
  e2e::RunResult r;
  r.out = e2e::Slurp(files / "out.txt");
  EXPECT_TRUE(r.Says("Сохраняю файл инициализации... Ok!")) << r.out;
  EXPECT_TRUE(r.Says(home::kNormalEnd)) << r.out;
  EXPECT_EQ(e2e::Slurp(files / "err.txt").find("input script exhausted"), std::string::npos);
  EXPECT_GT(Stamp(kSettings), settings_before);
  EXPECT_TRUE(fs::is_empty(files / "tmp")) << "swap directory left behind";
}

TEST(Signals, EndHeadlessThroughTheNormalExit) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const fs::path files = home::FreshDir(std::string("signal_headless_") + std::to_string(sig));
    fs::create_directories(files / "tmp");
    const fs::path pipe = files / "input.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto settings_before = Stamp(kSettings);
    std::this_thread::sleep_for(10ms);  // file times have a granularity
    Background p("cd '" + files.string() + "' && exec env -u DISPLAY PLOTIX_VIDEO=headless PLOTIX_XMS=0 TEMP='" +
                 (files / "tmp").string() + "' PLOTIX_INPUT='" + pipe.string() + "' '" PLOTIX_BIN
                 "' > out.txt 2> err.txt < /dev/null");
    // The pipe opens once the program reads its script: its signal handlers are in place.
    int fd = -1;
    for (int i = 0; i < 500 && fd < 0; ++i) {
      fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // ENXIO until the program opens it
      if (fd < 0) std::this_thread::sleep_for(20ms);
    }
    if (fd < 0) p.Wait(0ms);
    ASSERT_GE(fd, 0) << "the program did not open its script: " << e2e::Slurp(files / "err.txt");
    fcntl(fd, F_SETFL, 0);
    kill(p.pid, sig);
    // Were the signal lost, this script would run out: exit code 3.
    const std::string script = "wait 100\n";
    ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(fd);
    ExpectNormalExit(p.Wait(10s), files, settings_before);
    if (!HasFailure()) fs::remove_all(files);
  }
}

bool HaveXvfb() {
  return std::system("command -v Xvfb >/dev/null 2>&1 && command -v xvfb-run >/dev/null 2>&1") == 0;
}

TEST(Signals, SigtermEndsTheProgramInItsWindowThroughTheNormalExit) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the window run is skipped";
  const fs::path files = home::FreshDir("signal_window");
  fs::create_directories(files / "tmp");
  // Shown, then waiting in the window for a minute (real time in the window).
  std::ofstream(files / "input.txt") << home::Shot((files / "start.png").string()) << "wait 60000\n"
                                     << home::Leave();
  const auto settings_before = Stamp(kSettings);
  std::this_thread::sleep_for(10ms);
  Background p("cd '" + files.string() + "' && exec xvfb-run -a -s '-screen 0 1024x768x24' sh -c 'echo $$ > pid; exec env "
               "PLOTIX_VIDEO=sdl SDL_AUDIODRIVER=dummy PLOTIX_XMS=0 TEMP=\"" + (files / "tmp").string() +
               "\" PLOTIX_INPUT=input.txt \"" PLOTIX_BIN "\"' > out.txt 2> err.txt < /dev/null");
  ASSERT_TRUE(WaitFor(files / "start.png", 30s)) << e2e::Slurp(files / "err.txt");
  ASSERT_TRUE(WaitFor(files / "pid", 1s));
  // Its screen areas are being kept in swap files meanwhile.
  EXPECT_FALSE(fs::is_empty(files / "tmp"));
  const pid_t program = std::atoi(e2e::Slurp(files / "pid").c_str());
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGTERM), 0);
  ExpectNormalExit(p.Wait(15s), files, settings_before);
  if (!HasFailure()) fs::remove_all(files);
}

}  // namespace
