#pragma once
// What the scripted runs of the viewer and file dialog probes share: input scripts made of
// steps, and running a probe in a directory of its own.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/Run.h"

namespace probe {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

// A script from steps: "Down", "Down x3" and "text abc" are typed one key at a time; any
// other step ("shot F", "click X Y [B]", "mouse X Y") is written as it is.
inline std::string MakeScript(const std::vector<std::string>& steps) {
  std::string s;
  auto key = [&](const std::string& k) { s += "key " + k + "\n"; };
  for (const std::string& step : steps) {
    const std::string verb = step.substr(0, step.find(' '));
    if (verb == "shot" || verb == "click" || verb == "mouse" || verb == "press" || verb == "release") {
      s += step + "\n";
    } else if (verb == "text") {
      for (char c : step.substr(5))
        key(std::string(1, c));
    } else {
      const auto x = step.find(" x");
      const int n = x == std::string::npos ? 1 : std::atoi(step.c_str() + x + 2);
      for (int i = 0; i < n; ++i)
        key(step.substr(0, x));
    }
  }
  return s;
}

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
  const e2e::RunResult run = e2e::Run(program, MakeScript(steps), o);
  Run r;
  r.exit_code = run.exit_code;
  r.out = Lines(run.out);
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

// The rectangle x, y, w, h of a screenshot.
inline platform::IndexedImage Crop(const platform::IndexedImage& shot, int x, int y, int w, int h) {
  platform::IndexedImage img;
  img.width = w;
  img.height = h;
  img.palette = shot.palette;
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx)
      img.pixels.push_back(xx < shot.width && yy < shot.height ? shot.pixels[yy * shot.width + xx] : 0);
  return img;
}

// Compares with tests/golden/viewer/<name>.png (PLOTIX_UPDATE_GOLDEN=1 writes it).
inline ::testing::AssertionResult MatchesGolden(const std::string& name,
                                                const platform::IndexedImage& image) {
  return e2e::MatchesGolden("viewer", name, image);
}

}  // namespace probe
