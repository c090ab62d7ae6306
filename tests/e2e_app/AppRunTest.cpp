// Scripted headless sessions of the real program (build/plotix): the screen after start, the
// version box, the help submenu and each of its items, the exit question answered No and Yes;
// and of the program with the sample network computed (ChartWindowProgram.cpp): the chart in
// the chart window, checked against the chart's formulas at two window sizes.
//
// Screens are compared with reviewed pictures in tests/golden/app_main. A mismatch writes
// <name>.actual.png and <name>.diff.png into the build tree; PLOTIX_UPDATE_GOLDEN=1 writes the
// references instead (look at each before committing it).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "platform/types/Real.h"
#include "support/RunSupport.h"
#include "support/Golden.h"

namespace {

namespace fs = std::filesystem;

using e2e::RunResult;

using e2e::Slurp;

// wrapper and video choose how the program is started: headless by default.
RunResult RunProgram(const char* program, const std::string& name, const std::string& script,
                     const std::string& args = "", const std::string& wrapper = "",
                     const std::string& video = "PLOTIX_VIDEO=headless") {
  e2e::RunOptions o;
  o.name = name;
  o.args = e2e::Words(args);
  o.prefix = e2e::Words(wrapper);
  o.headless = video.find("headless") != std::string::npos;
  for (const std::string& w : e2e::Words(video))
    if (w.rfind("PLOTIX_VIDEO=", 0) != 0) o.env.push_back(w);
  return e2e::Run(program, script, o);
}

RunResult RunPlotix(const std::string& name, const std::string& script, const std::string& args = "") {
  return RunProgram(PLOTIX_BINARY, name, script, args);
}

std::string Key(const std::string& name) {
  return e2e::Script().Key(name);
}
std::string Text(const std::string& letters) {
  return e2e::Script().Text(letters);
}
std::string Click(int x, int y) {
  return e2e::Script().Click(x, y);
}
std::string Shot(const std::string& file) {
  return e2e::Script().Shot(file);
}
std::string Mouse(int x, int y) {
  return e2e::Script().Mouse(x, y);
}
std::string Press() {
  return "press left\n";
}
std::string Release() {
  return "release left\n";
}
// Alt-X and Yes (the default button).
std::string Leave() {
  return Key("Alt-X") + Key("Enter");
}

// Centres of the main menu items on the bar and of the buttons of the exit question, as a
// user aims at them on a 640x350 screen.
constexpr int kBarY = 8;
constexpr int kVersionX = 290, kHelpX = 390, kExitX = 515;
constexpr int kYesX = 320, kYesY = 187, kNoY = 222;
// The items of the help submenu (x, y of its third item, "режимы").
constexpr int kModesX = 400, kModesY = 77;

const char* kNormalEnd = "Программа завершена нормально. Код завершения : 0.";

using e2e::SamePixels;

// The image against tests/golden/app_main/<name>.png.
testing::AssertionResult MatchesGolden(const std::string& name, const platform::IndexedImage& actual) {
  return e2e::MatchesGolden("app_main", name, actual);
}

// The last line the program wrote to standard output.
std::string LastLine(const std::string& out) {
  std::string s = out;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
    s.pop_back();
  const std::size_t nl = s.rfind('\n');
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

int Pixel(const platform::IndexedImage& img, int x, int y) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return -1;
  return img.pixels[static_cast<std::size_t>(y) * img.width + x];
}

void ExpectNormalEnd(const RunResult& r) {
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(LastLine(r.out), kNormalEnd) << r.out;
  EXPECT_EQ(r.err.find("input script exhausted"), std::string::npos) << r.err;
}

// --- The screen after start ------------------------------------------------------------------

TEST(ProgramStart, ScreenAt640x350) {
  const RunResult r = RunPlotix("start_350", Shot("start.png") + Leave());
  ExpectNormalEnd(r);
  const platform::IndexedImage start = r.Shot("start.png");
  ASSERT_EQ(start.width, 640);
  ASSERT_EQ(start.height, 350);
  EXPECT_TRUE(MatchesGolden("start_640x350", start));
}

TEST(ProgramStart, ScreenAt640x480WithVgaHi) {
  const RunResult r = RunPlotix("start_480", Shot("start.png") + Leave(), "/VGA /HI");
  ExpectNormalEnd(r);
  const platform::IndexedImage start = r.Shot("start.png");
  ASSERT_EQ(start.width, 640);
  ASSERT_EQ(start.height, 480);
  EXPECT_TRUE(MatchesGolden("start_640x480", start));
}

struct WindowCase {
  const char* args;
  const char* result_window;
  const char* chart_window;
};

TEST(ProgramStart, BothWindowsHaveTheirRectangles) {
  // Result window: left 30, right 612, top 40 and bottom highest y - 30 above 200 lines, else
  // the initial 20 and 180. Chart window: left 15, top 10 above the result window's, right
  // highest x - 9, bottom highest y * 9 div 10.
  const WindowCase cases[] = {
      {"", "window 30 40 612 319", "window 15 30 630 314"},
      {"/VGA /HI", "window 30 40 612 449", "window 15 30 630 431"},
      {"/EGA", "window 30 20 612 180", "window 15 10 630 179"},
  };
  for (const WindowCase& c : cases) {
    const RunResult r = RunProgram(CHART_WINDOW_PROGRAM, "rects", Leave(), c.args);
    ExpectNormalEnd(r);
    EXPECT_TRUE(r.Says(c.result_window)) << c.args << "\n" << r.out;
    EXPECT_TRUE(r.Says(c.chart_window)) << c.args << "\n" << r.out;
  }
}

// --- Commands of the main menu ---------------------------------------------------------------

TEST(ProgramMenu, VersionBoxByKeyAndByMouse) {
  const RunResult r = RunPlotix(
      "version", Shot("start.png") + Key("F9") + Shot("box.png") + Key("q") + Shot("after.png") + Leave());
  ExpectNormalEnd(r);
  const platform::IndexedImage start = r.Shot("start.png"), box = r.Shot("box.png");
  EXPECT_FALSE(SamePixels(start, box));
  EXPECT_TRUE(MatchesGolden("version_box", box));
  // Any key closes it and gives the screen back (the highlight was on the first item before
  // and is on the version item now).
  const RunResult moved = RunPlotix("version_moved", Key("Right") + Key("Right") + Shot("s.png") + Leave());
  EXPECT_TRUE(SamePixels(r.Shot("after.png"), moved.Shot("s.png")));

  const RunResult m = RunPlotix("version_mouse", Click(kVersionX, kBarY) + Shot("box.png") + Click(300, 200) +
                                                     Shot("after.png") + Leave());
  ExpectNormalEnd(m);
  EXPECT_TRUE(SamePixels(m.Shot("box.png"), box));
  EXPECT_TRUE(SamePixels(m.Shot("after.png"), moved.Shot("s.png")));
}

TEST(ProgramMenu, EveryHelpItemSaysThereIsNoHelpYet) {
  // The highlight on the help item, as every pick of the submenu leaves it. Enter opens the
  // submenu: F1 itself opens the help window while the help file is beside the program.
  std::string script = Key("Right") + Key("Right") + Key("Right") + Shot("base.png") + Key("Enter") +
                       Shot("menu.png") + Key("Esc") + Shot("esc.png");
  const char* keys[] = {"Alt-H", "Alt-G", "Alt-O", "Alt-V", "Alt-X"};
  for (int i = 0; i < 5; ++i)
    script += Key("Enter") + Key(keys[i]) + Shot("box" + std::to_string(i + 1) + ".png") + Key("Enter") +
              Shot("after" + std::to_string(i + 1) + ".png");
  // By the arrows and Enter, and by the mouse.
  script += Key("Enter") + Key("Home") + Key("Down") + Key("Enter") + Shot("box_arrows.png") + Key("Enter");
  script += Click(kHelpX, kBarY) + Click(kModesX, kModesY) + Shot("box_mouse.png") + Key("Enter") +
            Shot("after_mouse.png");
  const RunResult r = RunPlotix("help", script + Leave());
  ExpectNormalEnd(r);
  const platform::IndexedImage base = r.Shot("base.png");
  EXPECT_TRUE(MatchesGolden("help_menu", r.Shot("menu.png")));
  EXPECT_TRUE(SamePixels(r.Shot("esc.png"), base)) << "Esc closes the submenu without a message";
  const platform::IndexedImage box = r.Shot("box1.png");
  EXPECT_FALSE(SamePixels(box, base));
  EXPECT_TRUE(MatchesGolden("no_help", box));
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(SamePixels(r.Shot("box" + std::to_string(i) + ".png"), box)) << "item " << i;
    EXPECT_TRUE(SamePixels(r.Shot("after" + std::to_string(i) + ".png"), base)) << "item " << i;
  }
  EXPECT_TRUE(SamePixels(r.Shot("box_arrows.png"), box));
  EXPECT_TRUE(SamePixels(r.Shot("box_mouse.png"), box));
  EXPECT_TRUE(SamePixels(r.Shot("after_mouse.png"), base));
}

// F5 starts the work entry with its first question; F3 opens the results submenu. Esc leaves
// each, and the program goes on to its normal end.
TEST(ProgramMenu, CalculationAsksAndResultsOpenTheirSubmenu) {
  const RunResult r = RunPlotix("codes", Shot("start.png") + Key("F5") + Shot("f5.png") + Key("Esc") +
                                             Key("F3") + Shot("f3.png") + Key("Esc") + Leave());
  ExpectNormalEnd(r);
  EXPECT_FALSE(SamePixels(r.Shot("f5.png"), r.Shot("start.png")));
  EXPECT_FALSE(SamePixels(r.Shot("f3.png"), r.Shot("start.png")));
  EXPECT_FALSE(SamePixels(r.Shot("f3.png"), r.Shot("f5.png")));
}

// --- Clicks on window frames ----------------------------------------------------------------

// The chart window's title bar (away from its buttons), its maximise button, the restore
// button of the maximised window, its close box, and a point of its client area that no box
// or pull-down covers; the title bars of the exit question and of the results pull-down.
constexpr int kChartTitleX = 300, kChartTitleY = 40;
constexpr int kChartMaxX = 618, kChartMaxY = 40;
constexpr int kChartRestoreX = 611, kChartRestoreY = 30;
constexpr int kChartCloseX = 27, kChartCloseY = 40;
constexpr int kChartClientX = 600, kChartClientY = 290;
constexpr int kExitTitleX = 320, kExitTitleY = 100;
constexpr int kResultsTitleX = 250, kResultsTitleY = 28;
// The menu bar's rows.
constexpr int kBarBottom = 19;

// Whether two screens have the same rows from y1 to y2.
bool SameRows(const platform::IndexedImage& a, const platform::IndexedImage& b, int y1, int y2) {
  if (a.width != b.width || a.height <= y2 || b.height <= y2 || a.pixels.empty()) return false;
  const auto from = static_cast<std::ptrdiff_t>(y1) * a.width, to = static_cast<std::ptrdiff_t>(y2 + 1) * a.width;
  return std::equal(a.pixels.begin() + from, a.pixels.begin() + to, b.pixels.begin() + from);
}

struct FrameCase {
  const char* name;
  std::string steps;
};

TEST(FrameClicks, ALowerWindowsFrameLeavesOneHighlightOnTheBar) {
  // The chart window lies below the menu bar, which is on top while the bar waits. Whatever
  // its frame does, the bar keeps one highlight, and Right moves it.
  const RunResult alone = RunPlotix("frame_right", Key("Right") + Shot("bar.png") + Leave());
  ExpectNormalEnd(alone);
  const FrameCase cases[] = {
      {"title", Mouse(kChartTitleX, kChartTitleY) + Press() + Release()},
      {"drag", Mouse(kChartTitleX, kChartTitleY) + Press() + Mouse(kChartTitleX + 40, kChartTitleY + 40) +
                   Release()},
      {"restore", Click(kChartMaxX, kChartMaxY) + Click(kChartRestoreX, kChartRestoreY)},
  };
  for (const FrameCase& c : cases) {
    const RunResult r = RunPlotix(std::string("frame_") + c.name, c.steps + Key("Right") + Shot("bar.png") + Leave());
    ExpectNormalEnd(r);
    EXPECT_TRUE(SameRows(r.Shot("bar.png"), alone.Shot("bar.png"), 0, kBarBottom)) << c.name;
  }
}

TEST(FrameClicks, BoxesAndPullDownsComeBackWholeAfterAClickBeside) {
  // A click into the chart window brings it up under the box, and the box back over it: the
  // box is drawn again with its frame, title bar and close box, and with its highlight. A
  // press and release on the box's own title bar moves nothing and changes nothing.
  const FrameCase cases[] = {
      {"exit_question", Key("Alt-X")},
      {"results", Key("F3")},
      {"results_third", Key("F3") + Key("Down") + Key("Down")},
  };
  for (const FrameCase& c : cases) {
    const RunResult r = RunPlotix(std::string("repaint_") + c.name,
                                  c.steps + Shot("before.png") + Click(kChartClientX, kChartClientY) +
                                      Shot("after.png") + Key("Esc") + Leave());
    ExpectNormalEnd(r);
    EXPECT_TRUE(SamePixels(r.Shot("before.png"), r.Shot("after.png"))) << c.name;
  }
  const FrameCase own_title[] = {
      {"exit_question", Key("Alt-X") + Shot("before.png") + Mouse(kExitTitleX, kExitTitleY)},
      {"results", Key("F3") + Key("Down") + Shot("before.png") + Mouse(kResultsTitleX, kResultsTitleY)},
  };
  for (const FrameCase& c : own_title) {
    const RunResult r = RunPlotix(std::string("own_title_") + c.name,
                                  c.steps + Press() + Release() + Shot("after.png") + Key("Esc") + Leave());
    ExpectNormalEnd(r);
    EXPECT_TRUE(SamePixels(r.Shot("before.png"), r.Shot("after.png"))) << c.name;
  }
}

TEST(FrameClicks, AnotherWindowsCloseBoxDoesNotEndTheEntry) {
  // The chart window's close box, clicked while the first work-entry box waits: the chart
  // comes up over the result window and the box back over both, still asking, its field as
  // it was (the box of a whole number spans 128, 64 to 512, 136).
  const RunResult r = RunPlotix("entry_close_box", Key("F5") + Text("7") + Shot("before.png") +
                                                       Click(kChartCloseX, kChartCloseY) + Shot("after.png") +
                                                       Key("Esc") + Leave());
  ExpectNormalEnd(r);
  const platform::IndexedImage before = r.Shot("before.png"), after = r.Shot("after.png");
  EXPECT_FALSE(SamePixels(before, after)) << "the chart window came up";
  for (int y = 64; y <= 136; ++y)
    for (int x = 128; x <= 512; ++x)
      ASSERT_EQ(Pixel(after, x, y), Pixel(before, x, y)) << x << ", " << y;
}

// --- Leaving ---------------------------------------------------------------------------------

TEST(ProgramExit, NoLeavesWindowsAndMenuAsTheyWere) {
  // The highlight on the exit item first, where Alt-X puts it.
  const RunResult r =
      RunPlotix("exit_no", Key("End") + Shot("base.png") + Key("Alt-X") + Shot("question.png") + Text("н") +
                               Shot("no_key.png") + Key("Alt-X") + Key("Esc") + Shot("no_esc.png") +
                               Click(kExitX, kBarY) + Click(kYesX, kNoY) + Shot("no_mouse.png") + Leave());
  ExpectNormalEnd(r);
  const platform::IndexedImage base = r.Shot("base.png"), question = r.Shot("question.png");
  EXPECT_FALSE(SamePixels(question, base));
  EXPECT_TRUE(MatchesGolden("exit_question", question));
  EXPECT_TRUE(SamePixels(r.Shot("no_key.png"), base));
  EXPECT_TRUE(SamePixels(r.Shot("no_esc.png"), base));
  EXPECT_TRUE(SamePixels(r.Shot("no_mouse.png"), base));
}

TEST(ProgramExit, YesEndsWithCodeZeroAndTheReport) {
  const RunResult by_key = RunPlotix("exit_yes_key", Key("Alt-X") + Text("д"));
  ExpectNormalEnd(by_key);
  const RunResult by_mouse = RunPlotix("exit_yes_mouse", Click(kExitX, kBarY) + Click(kYesX, kYesY));
  ExpectNormalEnd(by_mouse);
  // The settings are saved after graphics ended, then the report; nothing else is written.
  EXPECT_EQ(by_mouse.out, "Сохраняю файл инициализации... Ok!\n\n" + std::string(kNormalEnd) + "\n");
}

TEST(ProgramWindow, TheSdlWindowShowsTheSameStartScreenAndLeavesByAltX) {
  if (!e2e::HaveXvfb())
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the real-window run is skipped";
  const RunResult r = RunProgram(
      PLOTIX_BINARY, "sdl", Shot("start.png") + "key Alt-X\n" + "key Enter\n", "",
      "xvfb-run -a -s '-screen 0 1280x1024x24'", "PLOTIX_VIDEO=sdl SDL_AUDIODRIVER=dummy");
  ExpectNormalEnd(r);
  EXPECT_TRUE(MatchesGolden("start_640x350", r.Shot("start.png")));
}

// --- The chart in the chart window -----------------------------------------------------------

struct Client {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Every "client X1 Y1 X2 Y2" line, in order.
std::vector<Client> Clients(const std::string& out) {
  std::vector<Client> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    Client c;
    if (std::sscanf(line.c_str(), "client %d %d %d %d", &c.x1, &c.y1, &c.x2, &c.y2) == 4) v.push_back(c);
  }
  return v;
}

int TruncReal(Real r) {
  return static_cast<int>(Trunc(r));
}

// The sample network: project duration 22, the largest load 90 workers (in units 7, 8, 9, 12,
// 14 and 17), the average workforce 70, nine works with a float.
constexpr int kUnits = 22;
constexpr int kMaxLoad = 90;
constexpr int kAverage = 70;
constexpr int kFloatRows = 9;
const int kFullUnits[] = {7, 8, 9, 12, 14, 17};

// Checks the chart drawn into the client area c of the screen image against its formulas.
void ExpectSampleChart(const platform::IndexedImage& img, const Client& c) {
  const int ox = c.x1, oy = c.y1;
  auto at = [&](int x, int y) { return Pixel(img, ox + x, oy + y); };
  const Real width = Real(double(c.x2 - c.x1 - 22));
  const Real height = Real(double(c.y2 - c.y1));
  const Real x_scale = width / Real(double(kUnits));
  const Real y_scale = height / Real(2.0) / Real(double(kMaxLoad));
  auto x_of = [&](int t) { return TruncReal(Real(double(t)) * x_scale) + 14; };
  const int right = TruncReal(width) + 14;

  // The average line in colour 4, all along the chart.
  const int ya = TruncReal(height - Real(double(kAverage)) * y_scale);
  for (int x = 14; x <= right; ++x)
    ASSERT_EQ(at(x, ya), 4) << "average line at x " << x << ", y " << ya;

  // The tallest bars reach half the height: their outline in colour 0, nothing above them;
  // every other bar is lower.
  const int top = TruncReal(height - Real(double(kMaxLoad)) * y_scale);
  for (int t = 0; t < kUnits; ++t) {
    const bool full = std::find(std::begin(kFullUnits), std::end(kFullUnits), t) != std::end(kFullUnits);
    const int mid = (x_of(t) + x_of(t + 1)) / 2;
    EXPECT_EQ(at(mid, top), full ? 0 : 15) << "unit " << t;
    EXPECT_EQ(at(mid, top - 1), 15) << "unit " << t;
  }
  // A full bar: outline down both sides to the bottom, inside the AA 55 pattern in colour 7.
  const int x1 = x_of(7), x2 = x_of(8);
  int grey = 0, black = 0;
  for (int y = top + 1; y < TruncReal(height); ++y) {
    if (y == ya) continue;
    EXPECT_EQ(at(x1, y), 0) << "left edge at y " << y;
    for (int x = x1 + 1; x < x2; ++x) {
      const int p = at(x, y);
      EXPECT_EQ(p, ((ox + x + oy + y) % 2 == 0) ? 7 : 0) << x << ", " << y;
      (p == 7 ? grey : black) += 1;
    }
  }
  EXPECT_GT(grey, 0);
  EXPECT_GT(black, 0);

  // The time axis in colour 3 at y 3, a tick at every unit from y 1 to 5.
  for (int x = 14; x <= right; ++x)
    ASSERT_EQ(at(x, 3), 3) << "time axis at x " << x;
  for (int t = 0; t <= kUnits; ++t) {
    EXPECT_EQ(at(x_of(t), 1), 3) << "tick " << t;
    EXPECT_EQ(at(x_of(t), 5), 3) << "tick " << t;
  }

  // The critical chain on the top row, y 19, from the project's start to its end.
  for (int x = x_of(0); x <= x_of(kUnits); ++x)
    ASSERT_EQ(at(x, 19), 0) << "critical row at x " << x;
  // Nine further rows, one RowStep apart: each has a line of colour 0 at least one time unit
  // long; below the last row's circles nothing is drawn in colour 0 down to the bars.
  const Real row_step = (height / Real(2.0) - Real(19.0) + Real(4.0)) / Real(double(kFloatRows + 1));
  auto longest_run = [&](int y) {
    int best = 0, run = 0;
    for (int x = 14; x <= right; ++x) {
      run = at(x, y) == 0 ? run + 1 : 0;
      best = std::max(best, run);
    }
    return best;
  };
  for (int row = 1; row <= kFloatRows; ++row) {
    const int y = TruncReal(Real(double(row)) * row_step) + 19;
    EXPECT_GE(longest_run(y), TruncReal(x_scale) - 4) << "row " << row << " at y " << y;
  }
  const int last_row = TruncReal(Real(double(kFloatRows)) * row_step) + 19;
  ASSERT_LT(last_row + 3, top);
  for (int y = last_row + 3; y < top; ++y)
    EXPECT_EQ(longest_run(y), 0) << "y " << y;
}

TEST(ProgramChart, SampleInTheChartWindowAndMaximised) {
  // The size button at the right end of the chart window's title bar.
  const RunResult r = RunProgram(CHART_WINDOW_PROGRAM, "chart",
                                 Shot("chart.png") + Click(615, 41) + Shot("max.png") + Leave());
  ExpectNormalEnd(r);
  const std::vector<Client> clients = Clients(r.out);
  ASSERT_EQ(clients.size(), 2u) << r.out;
  const platform::IndexedImage chart = r.Shot("chart.png");
  EXPECT_TRUE(MatchesGolden("chart_window_640x350", chart));
  {
    SCOPED_TRACE("chart window");
    ExpectSampleChart(chart, clients[0]);
  }
  // The maximised window is wider: the chart follows it.
  EXPECT_GT(clients[1].x2 - clients[1].x1, clients[0].x2 - clients[0].x1);
  {
    SCOPED_TRACE("maximised");
    ExpectSampleChart(r.Shot("max.png"), clients[1]);
  }
}

}  // namespace
