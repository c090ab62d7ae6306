// Scripted runs of the graphics and input probe (GfxProbe.cpp) through the real binary: the
// modes, colours and switches SetGraph gives for each adapter and switch combination, the key
// fetch and mouse state paths, and the graphics failure without a display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exit_code = -1;
  std::vector<std::string> out;
  std::string err;
};

using e2e::Slurp;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

// Runs the probe in a directory of its own with the environment, switches and script.
RunResult RunProbe(const std::string& name, const std::string& env, const std::string& switches,
                   const std::string& script) {
  e2e::RunOptions o;
  o.name = name;
  o.args = e2e::Words(switches);
  o.env = e2e::Words(env);
  const e2e::RunResult run = e2e::Run(GFX_PROBE, script, o);
  RunResult r;
  r.exit_code = run.exit_code;
  r.out = Lines(run.out);
  r.err = run.err;
  fs::remove_all(run.dir);
  return r;
}

bool Has(const RunResult& r, const std::string& line) {
  return std::find(r.out.begin(), r.out.end(), line) != r.out.end();
}

std::string Dump(const RunResult& r) {
  std::string s;
  for (const std::string& l : r.out)
    s += l + "\n";
  return s + r.err;
}

struct StartCase {
  const char* name;
  const char* env;
  const char* switches;
  std::vector<std::string> expected;
};

// Written from the adapter table, the button colour table and the background switch rule.
const StartCase kStartCases[] = {
    {"vga",
     "",
     "",
     {"mode 640x350 colours 16 driver 9", "buttons 14 8 15 0", "switches saveback 0 redraw 1 pages 1",
      "mouse present 1 shape 1 shown 1"}},
    {"vga_hi", "", "/VGA /HI", {"mode 640x480 colours 16 driver 9", "switches saveback 0 redraw 1 pages 1"}},
    {"hi_alone", "", "/HI", {"mode 640x350 colours 16 driver 9"}},
    {"ega", "", "/EGA", {"mode 640x200 colours 16 driver 3", "switches saveback 1 redraw 1 pages 1"}},
    {"ega_hi", "", "/EGA /HI", {"mode 640x350 colours 16 driver 3"}},
    {"vga_cga", "", "/VGA /CGA", {"mode 320x200 colours 4 driver 1", "buttons 0 1 1 0"}},
    {"pc", "", "/pc", {"buttons 15 8 15 0"}},
    {"cga_detected",
     "PLOTIX_ADAPTER=CGA",
     "",
     {"mode 640x200 colours 2 driver 1", "buttons 0 1 1 0", "fonts menu 0 dialog 0",
      "switches saveback 1 redraw 1 pages 1"}},
    {"ega_detected", "PLOTIX_ADAPTER=EGA", "", {"mode 640x350 colours 16 driver 3", "fonts menu 0 dialog 1"}},
    {"nomouse", "", "/NoMouse", {"mouse present 0 shape 0 shown 0"}},
    {"no_driver", "PLOTIX_MOUSE=0", "", {"mouse present 0 shape 0 shown 0"}},
};

class ProbeStart : public testing::TestWithParam<StartCase> {};

TEST_P(ProbeStart, ReportsTheTabledStart) {
  const StartCase& c = GetParam();
  const RunResult r = RunProbe(c.name, c.env, c.switches, "key Esc\n");
  EXPECT_EQ(r.exit_code, 0) << Dump(r);
  for (const std::string& line : c.expected)
    EXPECT_TRUE(Has(r, line)) << "missing \"" << line << "\" in\n" << Dump(r);
}

INSTANTIATE_TEST_SUITE_P(Switches, ProbeStart, testing::ValuesIn(kStartCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ProbeInput, KeysComeInOrderWithOneClickEach) {
  const RunResult r = RunProbe("keys", "", "", "key F10\nkey a\ntext Hi\nkey Up\nkey Alt-X\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 0) << Dump(r);
  std::vector<std::string> keys;
  for (const std::string& l : r.out)
    if (l.rfind("key ", 0) == 0) keys.push_back(l);
  EXPECT_EQ(keys, (std::vector<std::string>{"key -68", "key 97", "key 72", "key 105", "key -72", "key -45",
                                            "key 27"}))
      << Dump(r);
  EXPECT_TRUE(Has(r, "clicks 7")) << Dump(r);
}

TEST(ProbeInput, ScrollLockDoesNotSilenceClicksHere) {
  // Turning clicks off at Scroll Lock is the configuration's business, not the key fetch's.
  const RunResult r = RunProbe("scroll", "", "", "lock scroll on\nkey a\nkey Esc\n");
  EXPECT_TRUE(Has(r, "clicks 2")) << Dump(r);
}

TEST(ProbeInput, MouseButtonsAndPositions) {
  const RunResult r =
      RunProbe("mouse", "", "", "click 100 200\nmouse 300 40\npress right\nrelease right\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 0) << Dump(r);
  std::vector<std::string> mouse;
  for (const std::string& l : r.out)
    if (l.rfind("mouse ", 0) == 0 && l.rfind("mouse present", 0) != 0) mouse.push_back(l);
  EXPECT_EQ(mouse, (std::vector<std::string>{"mouse 100 200 1 0 0", "mouse 100 200 0 0 0",
                                             "mouse 300 40 0 1 0", "mouse 300 40 0 0 0"}))
      << Dump(r);
}

// FlushInput drops what is in the buffer, then waits for the release; a key typed after the
// flush began (while the button is still held) is the user's next key and must not be lost.
TEST(ProbeInput, FlushInputWaitsForTheReleaseAndLosesNoLaterKey) {
  const RunResult r =
      RunProbe("flush", "", "", "mouse 10 10\npress left\nkey f\nkey x\nrelease left\nkey Esc\n");
  EXPECT_EQ(r.exit_code, 0) << Dump(r);
  ASSERT_TRUE(Has(r, "flushed")) << Dump(r);
  auto at = [&](const std::string& line) {
    return std::find(r.out.begin(), r.out.end(), line) - r.out.begin();
  };
  EXPECT_TRUE(Has(r, "key 120")) << Dump(r);
  EXPECT_LT(at("flushed"), at("key 120")) << Dump(r);
}

TEST(ProbeInput, ExhaustedScriptEndsTheWait) {
  const RunResult r = RunProbe("exhausted", "", "", "key a\n");
  EXPECT_EQ(r.exit_code, 3) << Dump(r);
  EXPECT_TRUE(Has(r, "key 97"));
  EXPECT_NE(r.err.find("input script exhausted"), std::string::npos);
  EXPECT_TRUE(Has(r, "clicks 1")) << "the exit chain ran\n" << Dump(r);
}

TEST(ProbeStartFailure, NoDisplayForTheWindowEndsWithTheGraphicsError) {
  const RunResult r = RunProbe("nodisplay", "PLOTIX_VIDEO=sdl SDL_VIDEODRIVER=nosuchdriver", "", "key Esc\n");
  // A program whose graphics never started ends as a failure, said on standard error too.
  EXPECT_EQ(r.exit_code, 1) << Dump(r);
  EXPECT_NE(r.err.find("plotix: Ошибка графики : Graphics hardware not detected"), std::string::npos)
      << Dump(r);
  ASSERT_FALSE(r.out.empty()) << Dump(r);
  EXPECT_EQ(r.out.front().rfind("Ошибка графики : ", 0), 0u) << Dump(r);
  EXPECT_TRUE(Has(r, "Ошибка графики : Graphics hardware not detected")) << Dump(r);
  EXPECT_FALSE(Has(r, "mode 640x350 colours 16 driver 9"));
}

}  // namespace
