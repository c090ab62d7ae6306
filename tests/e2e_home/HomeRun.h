#pragma once
// One run of a plotix binary as a user starts it: from a directory of the user's, with an
// input script and an environment of its own, its output kept in files beside that directory
// (not in it, so that what the program writes there is all there is).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/RunSupport.h"

namespace home {

namespace fs = std::filesystem;

// A folder of the test's own below the test temporary directory, empty.
inline fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::path(testing::TempDir()) / ("e2e_home_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Steps as a person types them: the player hands each over once the program has settled.
inline std::string Key(const std::string& name) {
  return "key " + name + "\n";
}
inline std::string Text(const std::string& letters) {
  return "text " + letters + "\n";
}
inline std::string Shot(const std::string& file) {
  return "shot " + file + "\n";
}
inline std::string Leave() {
  return Key("Alt-X") + Key("Enter");
}

struct Run {
  std::string program = PLOTIX_BIN;
  std::string args;
  std::string env;     // VAR=value words put before the program
  std::string script;  // empty: no PLOTIX_INPUT
  fs::path cwd;        // where it is started
  fs::path files;      // where the script, the shots and the output go
  std::string prefix;  // before env (xvfb-run, timeout)
  bool headless = true;  // PLOTIX_VIDEO=headless; false: whatever the program chooses itself
  bool display = false;  // keep DISPLAY and WAYLAND_DISPLAY (the prefix gives one: xvfb-run)
};

// Runs it headless (unless told otherwise), without a display unless told to keep the one its
// prefix gives, and waits for the end.
inline e2e::RunResult Start(const Run& run) {
  fs::create_directories(run.files);
  fs::create_directories(run.files / "tmp");
  std::string input;
  if (!run.script.empty()) {
    std::ofstream(run.files / "input.txt") << run.script;
    input = "PLOTIX_INPUT='" + (run.files / "input.txt").string() + "' ";
  }
  const std::string cmd = "cd '" + run.cwd.string() + "' && " + run.prefix +
                          (run.display ? " env -u PLOTIX_VIDEO " : " env -u DISPLAY -u WAYLAND_DISPLAY -u PLOTIX_VIDEO ") +
                          (run.headless ? "PLOTIX_VIDEO=headless" : "") + " TEMP='" +
                          (run.files / "tmp").string() + "' " + input + run.env + " '" + run.program + "' " +
                          run.args + " > '" + (run.files / "out.txt").string() + "' 2> '" +
                          (run.files / "err.txt").string() + "' < /dev/null";
  const int status = std::system(cmd.c_str());
  e2e::RunResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = e2e::Slurp(run.files / "out.txt");
  r.err = e2e::Slurp(run.files / "err.txt");
  r.dir = run.files;
  return r;
}

inline const char* kNormalEnd = "Программа завершена нормально. Код завершения : 0.";

}  // namespace home
