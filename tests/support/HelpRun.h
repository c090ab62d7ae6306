#pragma once
// Scripted headless runs shared by the help window's tests: a program run in a directory of
// its own over a list of steps (e2e::Script::Steps), screenshots read back and compared.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/Run.h"
#include "support/Script.h"

namespace helprun {

namespace fs = std::filesystem;

struct Run {
  int exit_code = -1;
  std::vector<std::string> out;
  std::string err;
  fs::path dir;

  platform::IndexedImage Shot(const std::string& name) const {
    platform::IndexedImage img;
    std::string error;
    EXPECT_TRUE(platform::ReadIndexedPng((dir / name).string(), img, &error)) << error;
    return img;
  }
  bool Has(const std::string& line) const {
    for (const std::string& l : out)
      if (l == line) return true;
    return false;
  }
  // The lines that start with prefix, in order.
  std::vector<std::string> Starting(const std::string& prefix) const {
    std::vector<std::string> v;
    for (const std::string& l : out)
      if (l.rfind(prefix, 0) == 0) v.push_back(l);
    return v;
  }
  std::string Dump() const {
    std::string s;
    for (const std::string& l : out)
      s += l + "\n";
    return s + err;
  }
};

// Runs program (with args) headless over the script in a fresh directory under the test
// temporary directory; prepare(dir) may put files there first.
template <typename Prepare>
Run RunIn(const std::string& name, const std::string& program, const std::string& args,
          const std::vector<std::string>& steps, Prepare prepare) {
  e2e::RunOptions o;
  o.name = name;
  o.args = e2e::Words(args);
  o.prepare = prepare;
  const e2e::RunResult run = e2e::Run(program, e2e::Script::Steps(steps), o);
  Run r;
  r.dir = run.dir;
  r.exit_code = run.exit_code;
  r.out = e2e::Lines(run.out);
  r.err = run.err;
  return r;
}

inline Run RunIn(const std::string& name, const std::string& program, const std::string& args,
                 const std::vector<std::string>& steps) {
  return RunIn(name, program, args, steps, [](const fs::path&) {});
}

using e2e::SamePixels;

}  // namespace helprun
