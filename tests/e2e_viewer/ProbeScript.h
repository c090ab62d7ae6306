#pragma once
// What the scripted runs of the viewer and file dialog probes share: running a probe in a
// directory of its own over a list of steps (e2e::Script::Steps), and the pictures they are
// held against.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/Golden.h"
#include "support/Run.h"
#include "support/Script.h"

namespace probe {

namespace fs = std::filesystem;

// A run whose directory (with its screenshots) is removed when the last copy goes.
struct Run : e2e::RunResult {
  std::shared_ptr<void> cleanup;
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
  Run r;
  static_cast<e2e::RunResult&>(r) = e2e::Run(program, e2e::Script::Steps(steps), o);
  r.cleanup = std::shared_ptr<void>(nullptr, [dir = r.dir](void*) { fs::remove_all(dir); });
  return r;
}

// Compares with tests/golden/viewer/<name>.png (PLOTIX_UPDATE_GOLDEN=1 writes it).
inline ::testing::AssertionResult MatchesGolden(const std::string& name,
                                                const platform::IndexedImage& image) {
  return e2e::MatchesGolden("viewer", name, image);
}

}  // namespace probe
