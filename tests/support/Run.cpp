#include "support/Run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

extern char** environ;

namespace e2e {

namespace {

// Letters, digits, '-', '_' and '.' only: parameterised tests have '/' in their names.
std::string FileSafe(std::string s) {
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  return s;
}

// The runs of one build under the temporary directory. Builds of other checkouts on the same
// machine run the same tests at the same time; a directory named by the test alone would be
// emptied under a running program and get a second program's printer output and saved files.
// The name stays the same from one run of a build to the next, so old runs are replaced rather
// than piled up, and is short: the tests type paths inside it into the program's dialogs.
std::string BuildRunsDir() {
  std::uint32_t h = 2166136261u;  // FNV-1a of the program's path, which names the build
  for (const char c : std::string_view(PLOTIX_BINARY))
    h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  char name[16];
  std::snprintf(name, sizeof name, "e2e-%06x", h & 0xFFFFFFu);
  return name;
}

}  // namespace

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (const char c : line) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

bool SamePixels(const platform::IndexedImage& a, const platform::IndexedImage& b) {
  return a.width == b.width && a.height == b.height && !a.pixels.empty() && a.pixels == b.pixels;
}

bool SamePixelsIn(const platform::IndexedImage& a, const platform::IndexedImage& b, int x1, int y1, int x2,
                  int y2) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty() || x1 < 0 || y1 < 0 || x2 >= a.width ||
      y2 >= a.height)
    return false;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (a.pixels[y * a.width + x] != b.pixels[y * a.width + x]) return false;
  return true;
}

platform::IndexedImage RunResult::Shot(const std::string& name) const {
  platform::IndexedImage img;
  std::string error;
  EXPECT_TRUE(platform::ReadIndexedPng((dir / name).string(), img, &error)) << error;
  return img;
}

bool RunResult::Says(const std::string& line) const {
  for (const std::string& l : Lines(out))
    if (l == line) return true;
  return false;
}

std::vector<std::string> RunResult::Starting(const std::string& prefix) const {
  std::vector<std::string> v;
  for (const std::string& l : Lines(out))
    if (l.rfind(prefix, 0) == 0) v.push_back(l);
  return v;
}

std::string RunResult::LastLine() const {
  const std::vector<std::string> lines = Lines(out);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (!it->empty()) return *it;
  return {};
}

std::string RunResult::Dump() const {
  std::ostringstream s;
  s << "exit code " << exit_code;
  if (signal) s << " (signal " << signal << ")";
  if (timed_out) s << " (timed out)";
  s << " in " << dir.string() << "\n--- stdout\n" << out << "\n--- stderr\n" << err;
  return s.str();
}

fs::path TestDir(const std::string& name) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string leaf = info ? std::string(info->test_suite_name()) + "." + info->name() : "run";
  if (!name.empty()) leaf += "." + name;
  const fs::path dir = fs::path(testing::TempDir()) / BuildRunsDir() / FileSafe(leaf);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "tmp");
  return dir;
}

namespace {

class RemoveShortDirs : public testing::Environment {
 public:
  std::vector<fs::path> dirs;
  void TearDown() override {
    if (testing::UnitTest::GetInstance()->Failed()) return;
    std::error_code ec;
    for (const fs::path& dir : dirs)
      fs::remove_all(dir, ec);
  }
};

}  // namespace

fs::path ShortDir(const std::string& prefix, const std::string& name) {
  static RemoveShortDirs* const cleanup =
      static_cast<RemoveShortDirs*>(testing::AddGlobalTestEnvironment(new RemoveShortDirs));
  const fs::path dir = fs::path(testing::TempDir()) / (prefix + "_" + name + "_" + std::to_string(getpid()));
  cleanup->dirs.push_back(dir);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir / "tmp");
  return dir;
}

RunResult Run(const std::string& program, const std::string& script, const RunOptions& options) {
  return Start(program, script, options).Wait();
}

const char* PlotixBinary() {
  return PLOTIX_BINARY;
}

RunResult RunPlotix(const std::string& script, const RunOptions& options) {
  return Run(PlotixBinary(), script, options);
}

RunResult RunPlotix(const std::string& name, const std::string& args, const std::string& script,
                    const std::vector<std::string>& env) {
  RunOptions o;
  o.name = name;
  o.args = Words(args);
  o.env = env;
  return RunPlotix(script, o);
}

}  // namespace e2e
