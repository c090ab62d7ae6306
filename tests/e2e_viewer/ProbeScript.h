#pragma once
// What the scripted runs of the viewer and file dialog probes share: running a probe in a
// directory of its own over a list of steps (e2e::Script::Steps).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/Run.h"
#include "support/Script.h"

namespace probe {

namespace fs = std::filesystem;

struct Run {
  int exit_code = -1;
  std::vector<std::string> out;
  std::string err;
  fs::path dir;
  std::shared_ptr<void> cleanup;  // removes dir when the last copy goes
};

// Runs `program` headless with the script in a fresh directory; `prepare` may fill it first.
template <typename Prepare>
Run RunIn(const std::string& name, const std::string& program, const std::string& env,
          const std::string& args, const std::vector<std::string>& steps, Prepare prepare) {
  e2e::RunOptions o;
  o.name = name;
  o.args = e2e::Words(args);
  o.env = e2e::Words(env);
  o.prepare = prepare;
  const e2e::RunResult run = e2e::Run(program, e2e::Script::Steps(steps), o);
  Run r;
  r.exit_code = run.exit_code;
  r.out = e2e::Lines(run.out);
  r.err = run.err;
  r.dir = run.dir;
  r.cleanup = std::shared_ptr<void>(nullptr, [dir = r.dir](void*) { fs::remove_all(dir); });
  return r;
}

inline std::string Dump(const Run& r) {
  std::string s;
  for (const std::string& l : r.out)
    s += l + "\n";
  return s + r.err;
}

}  // namespace probe

#include <gtest/gtest.h>

#include "platform/png/Png.h"
#include "support/Golden.h"

namespace probe {

// Compares with tests/golden/viewer/<name>.png (PLOTIX_UPDATE_GOLDEN=1 writes it).
inline ::testing::AssertionResult MatchesGolden(const std::string& name,
                                                const platform::IndexedImage& image) {
  return e2e::MatchesGolden("viewer", name, image);
}

}  // namespace probe
