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

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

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

RunResult Run(const std::string& program, const std::string& script, const RunOptions& options) {
  RunResult r;
  if (options.in_dir.empty()) {
    r.dir = TestDir(options.name);
  } else {
    r.dir = options.in_dir;
    fs::create_directories(r.dir / "home");
    fs::create_directories(r.dir / "tmp");
  }
  const std::string d = r.dir.string();
  if (options.prepare) options.prepare(r.dir);
  if (options.script) std::ofstream(r.dir / "input.txt", std::ios::binary) << Replace(script, "@DIR@", d);
  std::ofstream(r.dir / "stdin.txt", std::ios::binary) << options.stdin_text;

  // The environment: the test's own, made to point into the directory.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
  env["HOME"] = d + "/home";
  env["TEMP"] = env["TMP"] = env["TMPDIR"] = d + "/tmp";
  env.erase("PLOTIX_INPUT");
  if (options.script) env["PLOTIX_INPUT"] = "input.txt";
  if (options.headless) {
    env["PLOTIX_VIDEO"] = "headless";
    env.erase("DISPLAY");
    env.erase("WAYLAND_DISPLAY");
  } else {
    env["PLOTIX_VIDEO"] = "sdl";
  }
  for (const std::string& e : options.env) {
    const std::string s = Replace(e, "@DIR@", d);
    if (!s.empty() && s[0] == '-') {
      env.erase(s.substr(1));
      continue;
    }
    const std::size_t eq = s.find('=');
    if (eq != std::string::npos) env[s.substr(0, eq)] = s.substr(eq + 1);
  }
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env)
    env_strings.push_back(k + "=" + v);
  std::vector<std::string> argv_strings = options.prefix;
  argv_strings.push_back(program);
  for (const std::string& a : options.args)
    argv_strings.push_back(Replace(a, "@DIR@", d));

  std::vector<char*> argv, envp;
  for (std::string& s : argv_strings)
    argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : env_strings)
    envp.push_back(s.data());
  envp.push_back(nullptr);

  const std::string out_path = d + "/stdout.txt", err_path = d + "/stderr.txt", in_path = d + "/stdin.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: only async-signal-safe calls from here on.
    if (chdir(d.c_str()) != 0) _exit(126);
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // A program given by name alone (xvfb-run, valgrind) is looked up on PATH.
    const char* path = std::getenv("PATH");
    execve(argv[0], argv.data(), envp.data());
    if (std::strchr(argv[0], '/') == nullptr && path) {
      char full[4096];
      for (const char* p = path; *p;) {
        const char* end = std::strchr(p, ':');
        const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (n + std::strlen(argv[0]) + 2 < sizeof full) {
          std::memcpy(full, p, n);
          full[n] = '/';
          std::strcpy(full + n + 1, argv[0]);
          execve(full, argv.data(), envp.data());
        }
        p += n;
        if (*p == ':') ++p;
      }
    }
    _exit(127);
  }
  int status = 0;
  if (pid > 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  }
  EXPECT_GT(pid, 0) << "fork failed";
  EXPECT_NE(r.exit_code, 127) << "could not start " << argv_strings[0];
  r.out = Slurp(r.dir / "stdout.txt");
  r.err = Slurp(r.dir / "stderr.txt");
  return r;
}

const char* PlotixBinary() {
  return PLOTIX_BINARY;
}

RunResult RunPlotix(const std::string& script, const RunOptions& options) {
  return Run(PlotixBinary(), script, options);
}

}  // namespace e2e
