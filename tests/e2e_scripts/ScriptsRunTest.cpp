// Scripts as a new user writes them: the keys one after another, no waits between them. Each
// runs headless and in the SDL window under Xvfb; both must end normally, do what a person
// expects, and give the same screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/Golden.h"
#include "support/Run.h"
#include "support/Script.h"

namespace {

using e2e::RunOptions;
using e2e::RunResult;
using e2e::Script;

const char* kNormalEnd = "Программа завершена нормально. Код завершения : 0.";
// The rows of the menu bar at the top of the screen, which shows the item last chosen.
constexpr int kBarRows = 22;
constexpr int kWidth = 640, kHeight = 350;

Script Leave() {
  return Script().Key("Alt-X").Key("Enter");
}

// The table the batch mode computes for a network file, as the program saves it.
std::string BatchTable(const std::string& network) {
  RunOptions o;
  o.script = false;
  o.args = {"--batch", network, "--cp866"};
  o.name = "batch";
  const RunResult r = e2e::RunPlotix("", o);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  return r.out;
}

struct Mode {
  const char* name;
  bool headless;
};

class Scripts : public testing::TestWithParam<Mode> {
 protected:
  RunResult Run(const Script& script, std::vector<std::string> args = {}) {
    RunOptions o;
    o.args = std::move(args);
    o.headless = GetParam().headless;
    if (!o.headless) {
      if (!e2e::Have("xvfb-run")) {
        ADD_FAILURE() << "xvfb-run is missing (tools/setup.sh installs it)";
        return {};
      }
      o.prefix = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"};
    }
    RunResult r = e2e::RunPlotix(script, o);
    EXPECT_EQ(r.exit_code, 0) << r.Dump();
    EXPECT_EQ(r.LastLine(), kNormalEnd) << r.Dump();
    EXPECT_EQ(r.err.find("input script exhausted"), std::string::npos) << r.Dump();
    return r;
  }
  // Headless and windowed runs are compared with the same references.
  static testing::AssertionResult Golden(const std::string& name, const platform::IndexedImage& shot) {
    return e2e::MatchesGolden("e2e_scripts", name, shot);
  }
};

TEST_P(Scripts, TheVersionBoxComesAndGoes) {
  const RunResult r = Run(Script().Shot("start.png").Key("F9").Shot("box.png").Key("Enter").Shot("after.png") +
                          Leave());
  const auto start = r.Shot("start.png"), box = r.Shot("box.png"), after = r.Shot("after.png");
  EXPECT_TRUE(Golden("start", start));
  EXPECT_TRUE(Golden("version_box", box));
  EXPECT_FALSE(e2e::SamePixelsIn(start, box, 0, kBarRows, kWidth - 1, kHeight - 1));
  EXPECT_TRUE(e2e::SamePixelsIn(start, after, 0, kBarRows, kWidth - 1, kHeight - 1));
}

TEST_P(Scripts, MenusOpenedAndClosedOneAfterAnother) {
  Run(Script().Key("F3").Key("Esc").Key("F9").Key("Esc") + Leave());
}

TEST_P(Scripts, TheExitQuestionAnsweredNoLeavesTheScreenAsItWas) {
  const RunResult r = Run(Script()
                              .Key("End")
                              .Shot("base.png")
                              .Key("Alt-X")
                              .Shot("q.png")
                              .Key("Down")
                              .Key("Enter")
                              .Shot("no.png") +
                          Leave());
  EXPECT_TRUE(Golden("exit_question", r.Shot("q.png")));
  EXPECT_TRUE(e2e::SamePixels(r.Shot("base.png"), r.Shot("no.png")));
}

TEST_P(Scripts, TheSampleTableIsSavedUnderTheNameTyped) {
  const RunResult r = Run(Script()
                              .Key("F5")
                              .Key("Esc")
                              .Key("F3")
                              .Text("З")
                              .Key("Ctrl-Y")
                              .Text("@DIR@/table.txt")
                              .Key("Enter") +
                              Leave(),
                          {"/Demo"});
  EXPECT_EQ(r.File("table.txt"), BatchTable(SAMPLE_NETWORK));
}

TEST_P(Scripts, ATypedNetworkIsComputedAndSaved) {
  struct Work {
    const char *start, *end, *duration, *workers;
  };
  const Work works[] = {{"0", "1", "3", "2"}, {"0", "2", "5", "4"}, {"1", "3", "2.5", "1"}, {"2", "3", "1", "3"}};
  Script s;
  s.Key("F5");
  std::string network;
  for (std::size_t i = 0; i < std::size(works); ++i) {
    const Work& w = works[i];
    for (const char* answer : {w.start, w.end, w.duration, w.workers})
      s.Key("Ctrl-Y").Text(answer).Key("Enter");
    network += std::string(w.start) + " " + w.end + " " + w.duration + " " + w.workers + "\n";
    // "Еще ?": Yes is the default button, No the one below it.
    if (i + 1 < std::size(works))
      s.Key("Enter");
    else
      s.Key("Down").Key("Enter");
  }
  s.Shot("table.png").Key("Esc");
  // The results menu's fourth item saves the table.
  s.Key("F3").Key("Home").Key("Down", 3).Key("Enter").Key("Ctrl-Y").Text("@DIR@/saved.txt").Key("Enter");
  const RunResult r = Run(s + Leave());
  const e2e::fs::path file = r.dir / "network.txt";
  std::ofstream(file) << network;
  EXPECT_EQ(r.File("saved.txt"), BatchTable(file.string()));
  EXPECT_TRUE(Golden("typed_network_table", r.Shot("table.png")));
}

INSTANTIATE_TEST_SUITE_P(Modes, Scripts, testing::Values(Mode{"headless", true}, Mode{"sdl_xvfb", false}),
                         [](const testing::TestParamInfo<Mode>& i) { return std::string(i.param.name); });

}  // namespace
