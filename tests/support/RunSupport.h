#pragma once
// What the end-to-end tests share: a file read whole, two screenshots compared, and what one
// scripted run of a program left behind (exit code, its output, the folder it ran in).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/png/Png.h"

namespace e2e {

inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Same size and every colour index equal; an empty picture (a shot that was not written)
// never counts as the same.
inline bool SamePixels(const platform::IndexedImage& a, const platform::IndexedImage& b) {
  return a.width == b.width && a.height == b.height && !a.pixels.empty() && a.pixels == b.pixels;
}

struct RunResult {
  int exit_code = -1;
  std::string out, err;
  std::filesystem::path dir;
  platform::IndexedImage Shot(const std::string& name) const {
    platform::IndexedImage img;
    std::string error;
    EXPECT_TRUE(platform::ReadIndexedPng((dir / name).string(), img, &error)) << error;
    return img;
  }
  // True when the program wrote this whole line to standard output.
  bool Says(const std::string& line) const {
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
  }
};

}  // namespace e2e
