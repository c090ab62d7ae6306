// Scripted headless runs of the menu probe (MenuProbe.cpp): the application's main menu and
// help submenu picked by arrows, hot letters, function keys and the mouse; the choice loop's
// edge cases; the message boxes; and golden pictures of the bar, a pull-down box, a Yes/No
// question and an error box.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/RunSupport.h"
#include "support/Golden.h"
#include "support/Run.h"

namespace {

namespace fs = std::filesystem;

struct Zone {
  int x1, y1, x2, y2;
  int cx() const { return (x1 + x2) / 2; }
  int cy() const { return (y1 + y2) / 2; }
};

struct RunResult {
  int exit_code = -1;
  std::vector<std::string> out;
  std::string err;
  fs::path dir;
  std::map<std::string, std::vector<Zone>> zones;  // the first layout reported for each
  std::map<std::string, int> visible;
  std::map<std::string, Zone> inner;

  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> v;
    for (const std::string& l : out)
      if (l.rfind(prefix, 0) == 0) v.push_back(l);
    return v;
  }
  bool Has(const std::string& line) const { return std::find(out.begin(), out.end(), line) != out.end(); }
  std::string Dump() const {
    std::string s;
    for (const std::string& l : out)
      s += l + "\n";
    return s + err;
  }
};

using e2e::Slurp;

std::string KeyLine(const std::string& name) {
  return e2e::Script().Key(name);
}
std::string TextLine(const std::string& letter) {
  return e2e::Script().Text(letter);
}
std::string Click(int x, int y, const std::string& button = "left") {
  return e2e::Script().Click(x, y, button);
}
std::string Click(const Zone& z, const std::string& button = "left") {
  return Click(z.cx(), z.cy(), button);
}
// Yes at the exit question ends the run with exit code 0.
const std::string kLeave = KeyLine("Alt-X") + KeyLine("Enter");

void ParseLayout(RunResult& r) {
  std::string current;
  for (const std::string& l : r.out) {
    std::istringstream in(l);
    std::string word;
    in >> word;
    if (word == "zones") {
      in >> current;
      if (r.zones.count(current))
        current = "";
      else
        r.zones[current];
    } else if (word == "zone" && !current.empty()) {
      int i;
      Zone z{};
      in >> i >> z.x1 >> z.y1 >> z.x2 >> z.y2;
      r.zones[current].push_back(z);
    } else if (word == "visible" && !current.empty() && !r.visible.count(current)) {
      in >> r.visible[current];
    } else if (word == "inner" && !current.empty() && !r.inner.count(current)) {
      Zone& z = r.inner[current];
      in >> z.x1 >> z.y1 >> z.x2 >> z.y2;
    }
  }
}

// Runs the probe in a directory of its own; the directory (with any screenshots) stays until
// the result goes.
struct ProbeRun : RunResult {
  ProbeRun(const std::string& name, const std::string& args, const std::string& script,
           const std::string& env = "") {
    e2e::RunOptions o;
    o.name = name;
    o.args = e2e::Words(args);
    o.env = e2e::Words(env);
    const e2e::RunResult run = e2e::Run(MENU_PROBE, script, o);
    exit_code = run.exit_code;
    dir = run.dir;
    out = e2e::Lines(run.out);
    err = run.err;
    ParseLayout(*this);
  }
  ~ProbeRun() { fs::remove_all(dir); }
};

// Two screenshots equal colour index for colour index, or where they first differ.
::testing::AssertionResult SameScreen(const fs::path& a, const fs::path& b) {
  platform::IndexedImage x, y;
  if (!platform::ReadIndexedPng(a.string(), x) || !platform::ReadIndexedPng(b.string(), y))
    return ::testing::AssertionFailure() << "missing screenshot " << a << " or " << b;
  if (x.width != y.width || x.height != y.height) return ::testing::AssertionFailure() << "sizes differ";
  for (int i = 0; i < x.width * x.height; ++i)
    if (x.pixels[i] != y.pixels[i])
      return ::testing::AssertionFailure() << "first difference at " << i % x.width << ", " << i / x.width
                                           << ": " << int(x.pixels[i]) << " then " << int(y.pixels[i]);
  return ::testing::AssertionSuccess();
}

std::vector<std::string> Commands(const RunResult& r) {
  return r.With("command ");
}

std::vector<std::string> Lines(std::initializer_list<int> codes, const char* prefix = "command ") {
  std::vector<std::string> v;
  for (int c : codes)
    v.push_back(prefix + std::to_string(c));
  return v;
}

// The main menu's layout, learnt from a run that only leaves.
const std::map<std::string, std::vector<Zone>>& Layout() {
  static const std::map<std::string, std::vector<Zone>> layout = [] {
    ProbeRun r("layout", "main", KeyLine("F1") + KeyLine("Esc") + kLeave);
    return r.zones;
  }();
  return layout;
}

// --- The main menu --------------------------------------------------------------------------

// Esc dismisses the version box, closes the help submenu and cancels the exit question.
TEST(MainMenu, ArrowKeysPickEveryItemAndWrapAround) {
  const std::string script = KeyLine("Enter") + KeyLine("Right") + KeyLine("Enter") + KeyLine("Right") +
                             KeyLine("Enter") + KeyLine("Esc") + KeyLine("Right") + KeyLine("Enter") +
                             KeyLine("Esc") + KeyLine("Right") + KeyLine("Enter") + KeyLine("Esc") +
                             // Right on the last item goes to the first, Left on the first to the last.
                             KeyLine("Right") + KeyLine("Enter") + KeyLine("Left") + KeyLine("Enter") +
                             KeyLine("Enter");
  ProbeRun r("arrows", "main", script);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(Commands(r), Lines({110, 102, 104, 105, 30, 110, 30})) << r.Dump();
  EXPECT_TRUE(r.Has("exit"));
}

TEST(MainMenu, LowerCaseCyrillicHotLettersPickTheirItems) {
  const std::string script = TextLine("р") + TextLine("з") + TextLine("в") + KeyLine("Esc") + TextLine("п") +
                             KeyLine("Esc") + TextLine("х") + KeyLine("Esc") +
                             // Upper case too.
                             TextLine("Р") + kLeave;
  ProbeRun r("hot", "main", script);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(Commands(r), Lines({110, 102, 104, 105, 30, 110, 30})) << r.Dump();
}

TEST(MainMenu, LatinKeysOfTheRussianLettersPickTheirItems) {
  // The keyboard on its Latin layout: h, p, d, g and [ lie where Р, З, В, П and Х are.
  const std::string script = KeyLine("h") + KeyLine("p") + KeyLine("d") + KeyLine("Esc") + KeyLine("g") +
                             KeyLine("Esc") + KeyLine("[") + KeyLine("Esc") + KeyLine("H") + kLeave;
  ProbeRun r("hot_latin", "main", script);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(Commands(r), Lines({110, 102, 104, 105, 30, 110, 30})) << r.Dump();
}

TEST(MainMenu, FunctionKeysPickTheirItemsWhateverIsHighlighted) {
  // End moves the highlight to the last item; F9 still picks the version item.
  const std::string script = KeyLine("End") + KeyLine("F9") + KeyLine("Esc") + KeyLine("F5") + KeyLine("F3") +
                             KeyLine("F1") + KeyLine("Esc") + KeyLine("Alt-X") + KeyLine("Esc") +
                             KeyLine("Home") + KeyLine("Enter") + kLeave;
  ProbeRun r("fkeys", "main", script);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(Commands(r), Lines({104, 110, 102, 105, 30, 110, 30})) << r.Dump();
}

TEST(MainMenu, ClicksPickEveryItem) {
  const std::vector<Zone>& bar = Layout().at("VEKMAINPro");
  ASSERT_EQ(bar.size(), 5u);
  const std::string script = Click(bar[0]) + Click(bar[1]) + Click(bar[2]) + KeyLine("Esc") + Click(bar[3]) +
                             KeyLine("Esc") + Click(bar[4]) + KeyLine("Esc") + kLeave;
  ProbeRun r("clicks", "main", script);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(Commands(r), Lines({110, 102, 104, 105, 30, 30})) << r.Dump();
}

TEST(MainMenu, BarLiesAcrossTheScreenTopWithTheItemsInARow) {
  const std::vector<Zone>& bar = Layout().at("VEKMAINPro");
  ASSERT_EQ(bar.size(), 5u);
  // The first item starts 10 pixels into a window whose corner is at 10, 1; each item is its
  // label (8 pixels a character in the bitmap font) + 9 wide, and 16 pixels lie between labels.
  const int labels[5] = {9, 16, 9, 12, 5};
  int x = 20;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(bar[i].x1, x) << i;
    EXPECT_EQ(bar[i].x2 - bar[i].x1 + 1, labels[i] * 8 + 9) << i;
    EXPECT_EQ(bar[i].y1, 2) << i;
    EXPECT_EQ(bar[i].y2 - bar[i].y1 + 1, 13) << "8-pixel labels + 5";
    x += labels[i] * 8 + 16;
  }
}

TEST(MainMenu, HighlightStartsOnTheLastItemWhenCurrentIsTooLarge) {
  ProbeRun r("current7", "main 7", KeyLine("Enter") + KeyLine("Enter"));
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(Commands(r), Lines({30})) << r.Dump();
}

TEST(MainMenu, EscAndTheRightButtonDoNothingInTheBar) {
  const std::vector<Zone>& bar = Layout().at("VEKMAINPro");
  const std::string script = "shot before.png\n" + KeyLine("Esc") + Click(bar[2], "right") +
                             "mouse 600 200\n" + "shot after.png\n" + KeyLine("Enter") + kLeave;
  ProbeRun r("barcancel", "main", script);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(Commands(r), Lines({110, 30})) << r.Dump();
  EXPECT_FALSE(r.Has("menu returned"));
  EXPECT_TRUE(SameScreen(r.dir / "before.png", r.dir / "after.png")) << "the bar is unchanged";
}

// --- The help submenu -----------------------------------------------------------------------

// Each pick of the submenu hands its code to the handler, returns it from PickMenu, and shows
// the box that there is no help yet, closed with Enter on its "O'kay".
TEST(HelpMenu, ArrowKeysPickEveryItem) {
  std::string script = KeyLine("F1") + KeyLine("Enter") + KeyLine("Enter");
  for (int i = 2; i <= 5; ++i)
    script += KeyLine("F1") + KeyLine("Down") + KeyLine("Enter") + KeyLine("Enter");
  // Up on the first item wraps to the last.
  script += KeyLine("F1") + KeyLine("Home") + KeyLine("Up") + KeyLine("Enter") + KeyLine("Enter") + kLeave;
  ProbeRun r("help_arrows", "main", script);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(r.With("help "), Lines({1, 2, 3, 4, 5, 5}, "help ")) << r.Dump();
  EXPECT_EQ(Commands(r), Lines({105, 1, 105, 2, 105, 3, 105, 4, 105, 5, 105, 5, 30})) << r.Dump();
}

TEST(HelpMenu, HotLettersKeysAndClicksPickEveryItem) {
  std::string script;
  for (const char* letter : {"п", "р", "ж", "з", "х"})
    script += KeyLine("F1") + TextLine(letter) + KeyLine("Enter");
  for (const char* key : {"Alt-H", "Alt-G", "Alt-O", "Alt-V", "Alt-X"})
    script += KeyLine("F1") + KeyLine(key) + KeyLine("Enter");
  const std::vector<Zone>& box = Layout().at("VEKHelp");
  ASSERT_EQ(box.size(), 5u);
  for (const Zone& z : box)
    script += KeyLine("F1") + Click(z) + KeyLine("Enter");
  ProbeRun r("help_all", "main", script + kLeave);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(r.With("help "), Lines({1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5}, "help ")) << r.Dump();
}

TEST(HelpMenu, EscAndTheRightButtonCloseTheBoxWithNothingPicked) {
  // The highlight on the help item, where F1 leaves it.
  const std::string script = KeyLine("End") + KeyLine("Left") + "shot before.png\n" + KeyLine("F1") +
                             KeyLine("Esc") + KeyLine("F1") + "press right\nrelease right\n" +
                             "shot after.png\n" + kLeave;
  ProbeRun r("help_cancel", "main", script);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(r.With("help "), Lines({0, 0}, "help ")) << r.Dump();
  EXPECT_EQ(Commands(r), Lines({105, 105, 30})) << "no submenu code reaches the handler\n" << r.Dump();
  EXPECT_TRUE(SameScreen(r.dir / "before.png", r.dir / "after.png")) << "the box left nothing behind";
}

TEST(HelpMenu, BoxOpensBelowItsCornerWithItemsStacked) {
  const std::vector<Zone>& box = Layout().at("VEKHelp");
  ASSERT_EQ(box.size(), 5u);
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(box[i].y1 - box[i - 1].y1, 13 + 2) << "ItemHeight + 2 apart";
    EXPECT_EQ(box[i].x1, box[0].x1);
  }
  EXPECT_EQ(Layout().at("VEKHelp").size(), 5u);
}

// --- Menus out of the ordinary --------------------------------------------------------------

TEST(Menus, ModeZeroAndThreeReturnAtOnceAndDrawNothing) {
  ProbeRun r("modes", "modes", "");
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_TRUE(r.Has("mode 0 pick 0 same 1 windows 1")) << r.Dump();
  EXPECT_TRUE(r.Has("mode 3 pick 0 same 1 windows 1")) << r.Dump();
}

TEST(Menus, PullDownTallerThanTheScreenDrawsTheVisibleItemsAndKeepsEveryZone) {
  // The tenth item picked by its key (F10) and by its hot letter, the first by its key (F1).
  ProbeRun r("tall", "tall", KeyLine("F10") + TextLine("j") + KeyLine("F1") + KeyLine("Esc"));
  ASSERT_EQ(r.zones.count("Tall"), 1u) << r.Dump();
  EXPECT_EQ(r.zones.at("Tall").size(), 10u);
  EXPECT_GT(r.visible.at("Tall"), 0);
  EXPECT_LT(r.visible.at("Tall"), 10);
  EXPECT_EQ(r.With("pick "), (std::vector<std::string>{"pick 210", "pick 210", "pick 201", "pick 0"}))
      << r.Dump();
}

// --- The choice loop over plain zones ---------------------------------------------------------

TEST(ChooseLoop, EscReturnsMinusOneAndLeavesNoHighlight) {
  ProbeRun r("esc", "zones 2", KeyLine("Esc") + KeyLine("Right") + KeyLine("Esc"));
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(r.With("choose "),
            (std::vector<std::string>{"choose -1 same 1 user 0", "choose -1 same 1 user 0"}))
      << r.Dump();
}

TEST(ChooseLoop, EnterPicksTheHighlightedZoneAndTheRightButtonCancels) {
  ProbeRun r("enter", "zones 3",
             KeyLine("Right") + KeyLine("Right") + KeyLine("Enter") + "press right\nrelease right\n" +
                 KeyLine("Tab") + KeyLine("Enter"));
  EXPECT_EQ(r.With("choose "), (std::vector<std::string>{"choose 3 same 1 user 0", "choose -1 same 1 user 0",
                                                         "choose 4 same 1 user 0"}))
      << r.Dump();
}

TEST(ChooseLoop, StartsOnTheLastZoneWhenCurrentIsTooLarge) {
  ProbeRun r("seven", "zones 1", KeyLine("Enter"), "PROBE_CURRENT=7");
  EXPECT_EQ(r.With("choose "), (std::vector<std::string>{"choose 5 same 1 user 0"})) << r.Dump();
}

TEST(ChooseLoop, PressOnOneZoneAndReleaseOnAnotherPicksNothing) {
  ProbeRun layout("drag_layout", "zones 1", KeyLine("Esc"));
  ASSERT_EQ(layout.zones.count("choice"), 1u) << layout.Dump();
  const std::vector<Zone>& z = layout.zones.at("choice");
  const std::string drag = "mouse " + std::to_string(z[1].cx()) + " " + std::to_string(z[1].cy()) +
                           "\npress left\nmouse " + std::to_string(z[2].cx()) + " " +
                           std::to_string(z[2].cy()) + "\nrelease left\n";
  ProbeRun r("drag", "zones 2", drag + KeyLine("Enter") + Click(z[3]));
  EXPECT_EQ(r.With("choose "), (std::vector<std::string>{"choose 1 same 1 user 0", "choose 4 same 1 user 0"}))
      << r.Dump();
}

TEST(ChooseLoop, HotLettersKeysMiddleButtonAndCloseBox) {
  ProbeRun layout("mid_layout", "zones 1", KeyLine("Esc"));
  const std::vector<Zone>& z = layout.zones.at("choice");
  ASSERT_EQ(z.size(), 5u);
  // The middle button moves the highlight (zone 2 has no help topic, zone 3 has 77); Enter
  // then picks where it went. The close box of the window (its top-left corner) cancels.
  const std::string script = TextLine("т") + KeyLine("F9") + Click(z[1], "middle") + KeyLine("Enter") +
                             Click(z[2], "middle") + KeyLine("Enter") + Click(105, 105) + TextLine("Д");
  ProbeRun r("middle", "zones 6", script);
  EXPECT_EQ(r.With("choose "),
            (std::vector<std::string>{"choose 3 same 1 user 0", "choose 5 same 1 user 0",
                                      "choose 2 same 1 user 0", "choose 3 same 1 user 0",
                                      "choose -1 same 1 user 0", "choose 2 same 1 user 0"}))
      << r.Dump();
  EXPECT_EQ(r.With("help topic"), (std::vector<std::string>{"help topic 77"})) << r.Dump();
}

// --- Message boxes ------------------------------------------------------------------------------

TEST(MessageBoxes, YesNoDefaultsAndAnswers) {
  struct Case {
    const char* name;
    const char* args;
    std::string script;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"yesno2", "yesno 2", KeyLine("Enter") + KeyLine("Esc"), {"answer 2", "answer 0"}},
      {"yesno5", "yesno 5", KeyLine("Enter"), {"answer 2"}},
      {"yesno0", "yesno 0", KeyLine("Enter"), {"answer 1"}},
      {"yesno_keys",
       "yesno 1",
       TextLine("н") + TextLine("Д") + KeyLine("Down") + KeyLine("Enter") + KeyLine("Tab") + KeyLine("Tab") +
           KeyLine("Enter"),
       {"answer 2", "answer 1", "answer 2", "answer 1"}},
      // On the Latin layout y and l are the keys of Н and Д, in either case.
      {"yesno_latin", "yesno 1", KeyLine("y") + KeyLine("L") + KeyLine("Y") + KeyLine("l"),
       {"answer 2", "answer 1", "answer 2", "answer 1"}},
  };
  for (const Case& c : cases) {
    ProbeRun r(c.name, c.args, c.script);
    EXPECT_EQ(r.With("answer "), c.answers) << c.name << "\n" << r.Dump();
  }
}

TEST(MessageBoxes, YesNoAnswersByClicks) {
  ProbeRun layout("yesno_layout", "yesno 1", KeyLine("Esc"));
  ASSERT_EQ(layout.zones.count("box"), 1u) << layout.Dump();
  const std::vector<Zone>& z = layout.zones.at("box");
  ASSERT_EQ(z.size(), 2u);
  ProbeRun r("yesno_clicks", "yesno 1", Click(z[1]) + Click(z[0]) + Click(z[0], "right"));
  EXPECT_EQ(r.With("answer "), (std::vector<std::string>{"answer 2", "answer 1", "answer 0"})) << r.Dump();
}

TEST(MessageBoxes, InfoBoxSwallowsTheKeyThatClosesIt) {
  // The box flushes the keyboard as it opens; the key comes once it waits.
  ProbeRun r("info", "info", KeyLine("x") + KeyLine("y"));
  EXPECT_TRUE(r.Has("next key 121")) << r.Dump();
}

TEST(MessageBoxes, ErrorBoxHasOneOkayButton) {
  ProbeRun r("error", "error", KeyLine("Enter"));
  EXPECT_TRUE(r.Has("answer done")) << r.Dump();
  EXPECT_EQ(r.zones.at("box").size(), 1u) << r.Dump();
}

TEST(MessageBoxes, TrailingLineBreakAddsNoButtonAndLeftLinesStartAtIndentTen) {
  ProbeRun r("lines", "lines", "shot lines.png\n" + TextLine("к"));
  EXPECT_EQ(r.With("answer "), (std::vector<std::string>{"answer 1"})) << r.Dump();
  ASSERT_EQ(r.zones.at("box").size(), 1u) << r.Dump();
  // Above the button: the centred first line and the left-aligned second one, in colour 7
  // over the box pattern (colours 1 and 0). The leftmost text pixel is the second line's.
  platform::IndexedImage shot;
  ASSERT_TRUE(platform::ReadIndexedPng((r.dir / "lines.png").string(), shot));
  const Zone in = r.inner.at("box");
  const Zone button = r.zones.at("box")[0];
  int leftmost = shot.width;
  for (int y = in.y1; y < button.y1; ++y)
    for (int x = in.x1; x <= in.x2; ++x)
      if (shot.pixels[y * shot.width + x] == 7) leftmost = std::min(leftmost, x - in.x1);
  EXPECT_GE(leftmost, 10);
  EXPECT_LE(leftmost, 15) << "the glyph's own side bearing at most";
}

// --- Golden pictures --------------------------------------------------------------------------

::testing::AssertionResult MatchesGolden(const std::string& name, const fs::path& shot) {
  platform::IndexedImage actual;
  std::string error;
  if (!platform::ReadIndexedPng(shot.string(), actual, &error))
    return ::testing::AssertionFailure() << "no screenshot " << shot << ": " << error;
  return e2e::MatchesGolden("menus", name, actual);
}

TEST(MenuGolden, BarPullDownYesNoAndErrorBox) {
  const std::string script = "shot bar.png\n" + KeyLine("F1") + "shot pulldown.png\n" + KeyLine("Enter") +
                             "shot errorbox.png\n" + KeyLine("Enter") + KeyLine("Alt-X") +
                             "shot yesno.png\n" + KeyLine("Enter");
  ProbeRun r("golden", "main", script);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  for (const char* name : {"bar", "pulldown", "errorbox", "yesno"})
    EXPECT_TRUE(MatchesGolden(std::string("menu_") + name, r.dir / (std::string(name) + ".png"))) << name;
}

}  // namespace
