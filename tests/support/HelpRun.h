#pragma once
// Scripted headless runs shared by the help window's tests: a program run in a directory of
// its own over a list of steps (e2e::Script::Steps), screenshots read back and compared.
#include <filesystem>
#include <string>
#include <vector>

#include "support/Run.h"
#include "support/Script.h"

namespace helprun {

namespace fs = std::filesystem;

using Run = e2e::RunResult;

// Runs program (with args) headless over the script in a fresh directory under the test
// temporary directory; prepare(dir) may put files there first.
template <typename Prepare>
Run RunIn(const std::string& name, const std::string& program, const std::string& args,
          const std::vector<std::string>& steps, Prepare prepare) {
  e2e::RunOptions o;
  o.name = name;
  o.args = e2e::Words(args);
  o.prepare = prepare;
  return e2e::Run(program, e2e::Script::Steps(steps), o);
}

inline Run RunIn(const std::string& name, const std::string& program, const std::string& args,
                 const std::vector<std::string>& steps) {
  return RunIn(name, program, args, steps, [](const fs::path&) {});
}

using e2e::SamePixels;

}  // namespace helprun
