// Scripted headless runs of the help probe (HelpProbe.cpp): F1 from a key loop and the middle
// button of a choice loop, over help files made here and over the shipped one. What the probe
// reports (the window on top, its visible lines, the boxes, the tones) is checked against the
// window's rules: centred, 8/10 of the screen high, the title cut to 90 characters, the
// status line, the help font; F1 swallowed and clicked; the failure box and F1 given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/HelpImage.h"
#include "support/HelpRun.h"

namespace {

namespace fs = std::filesystem;

const std::string kTitle = "Помогите !!!";
const std::string kStatus = "Используйте стрелки для просмотра. ~Esc~ - возврат";

// Topic 0: forty numbered lines; topic 7 INTRO: three lines; topic 8 includes INTRO.
std::string NumberedText(int n) {
  std::string t;
  for (int i = 1; i <= n; ++i)
    t += "Строка " + std::to_string(i) + "\r\n";
  return t;
}

std::string SampleImage() {
  return helptest::MakeImage({
      {0, "СОДЕРЖАНИЕ", NumberedText(40)},
      {7, "INTRO", "Вступление\r\nвторая\r\nтретья\r\n"},
      {8, "ВКЛЮЧЕНИЕ", "До\r\n{intro}\r\nПосле\r\n"},
  });
}

// Runs the probe with a help file written from image (none when empty).
helprun::Run Probe(const std::string& name, const std::string& args, const std::vector<std::string>& steps,
                   const std::string& image = SampleImage()) {
  std::string all = args;
  if (!image.empty()) all += " --help help.HLP";
  return helprun::RunIn(name, HELP_PROBE, all, steps, [&](const fs::path& dir) {
    if (!image.empty()) std::ofstream(dir / "help.HLP", std::ios::binary) << image;
  });
}

std::string WindowLine(const std::string& title, const std::string& rect, int font = 0, int size = 1,
                       int windows = 2) {
  return "window " + title + " | " + kStatus + " | flags 32 rect " + rect + " font " + std::to_string(font) +
         " size " + std::to_string(size) + " windows " + std::to_string(windows);
}

int Count(const helprun::Run& r, const std::string& line) {
  const std::vector<std::string> lines = r.OutLines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

const std::string kFailBox = "box Неудача! | Помощи|по данному пункту|не обнаружено...#";

TEST(HelpKey, WithoutHelpF1OnlyClicksAndComesBackAsNoKey) {
  for (const bool click : {true, false}) {
    const helprun::Run r = Probe(click ? "off_click" : "off_quiet",
                                 std::string("keys") + (click ? "" : " --noclick"), {"F1", "a", "q"}, "");
    ASSERT_EQ(r.exit_code, 0) << r.Dump();
    EXPECT_EQ(r.Starting("key "), (std::vector<std::string>{"key 0", "key 97", "key 113"})) << r.Dump();
    EXPECT_TRUE(r.Starting("window ").empty()) << r.Dump();
    EXPECT_TRUE(r.Starting("box ").empty()) << r.Dump();
    EXPECT_EQ(Count(r, "tone 450 90"), click ? 1 : 0) << r.Dump();
  }
}

TEST(HelpKey, AnInvalidHelpFileLeavesHelpDisabled) {
  // Version 2.9 is older than the reader understands.
  const helprun::Run r = Probe("old_version", "keys", {"F1", "q"},
                               helptest::MakeImage({{0, "СОДЕРЖАНИЕ", NumberedText(3)}}, 2.9));
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_TRUE(r.Says("install 3")) << r.Dump();
  EXPECT_EQ(r.Starting("key "), (std::vector<std::string>{"key 0", "key 113"})) << r.Dump();
  EXPECT_TRUE(r.Starting("window ").empty()) << r.Dump();
}

TEST(HelpKey, F1ShowsTheContextTopicAndTheArrowsScrollIt) {
  const helprun::Run r =
      Probe("scroll", "keys", {"F1", "Down", "Down", "Up", "PgDn", "Ctrl-Home", "Esc", "q"});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_TRUE(r.Says("install 0"));
  // 640x350: 522 wide, 349 * 8 / 10 = 279 high, centred.
  EXPECT_EQ(r.Starting("window "), (std::vector<std::string>{WindowLine(kTitle, "58 35 580 314")}))
      << r.Dump();
  const std::vector<std::string> pages = r.Starting("page ");
  ASSERT_EQ(pages.size(), 6u) << r.Dump();
  const std::regex page(R"(page Строка (\d+) \| Строка (\d+) \| (\d+))");
  std::vector<int> tops;
  int rows = 0;
  for (const std::string& p : pages) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(p, m, page)) << p;
    tops.push_back(std::stoi(m[1]));
    rows = std::stoi(m[3]);
    EXPECT_EQ(std::stoi(m[2]), tops.back() + rows - 1) << p;
  }
  ASSERT_GT(rows, 10);
  ASSERT_LT(rows, 40);
  // PgDn from line 2 goes a page on, or to the last full page when less than a page follows.
  const int paged = 2 <= 40 - rows ? 2 + rows : 40 - rows + 1;
  EXPECT_EQ(tops, (std::vector<int>{1, 2, 3, 2, paged, 1}));
  // F1 is swallowed: the loop that read it gets no key, and the screen is the desktop again.
  EXPECT_EQ(r.Starting("key "), (std::vector<std::string>{"key 0", "key 113"})) << r.Dump();
  EXPECT_TRUE(r.Says("top none"));
  EXPECT_EQ(Count(r, "tone 450 90"), 1);
}

TEST(HelpKey, LinkedTopicsAreShownInPlace) {
  const helprun::Run r = Probe("linked", "keys --context 8 --lines", {"F1", "Esc", "q"});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(r.Starting("line "), (std::vector<std::string>{"line До", "line Вступление", "line вторая",
                                                           "line третья", "line После"}))
      << r.Dump();
}

TEST(HelpKey, ALinkCycleShowsWhatItCanAndEnds) {
  const std::string image = helptest::MakeImage({
      {0, "ПЕРВАЯ", "Один\r\n{ВТОРАЯ}\r\nКонец\r\n"},
      {1, "ВТОРАЯ", "Два\r\n{первая}\r\n"},
  });
  const helprun::Run r = Probe("cycle", "keys --lines", {"F1", "Esc", "q"}, image);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(r.Starting("line "), (std::vector<std::string>{"line Один", "line Два", "line Конец"}))
      << r.Dump();
  EXPECT_EQ(r.Starting("key "), (std::vector<std::string>{"key 0", "key 113"}));
}

TEST(HelpKey, F1InsideTheHelpWindowOpensNoSecondOne) {
  const helprun::Run r = Probe("nested", "keys", {"F1", "F1", "F1", "Esc", "q"});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(r.Starting("window ").size(), 1u) << r.Dump();
  EXPECT_EQ(Count(r, "tone 450 90"), 3) << "every F1 clicks";
  EXPECT_EQ(r.Starting("key "), (std::vector<std::string>{"key 0", "key 113"})) << r.Dump();
}

TEST(HelpKey, AMissingTopicSaysSoAndGivesF1Back) {
  struct Case {
    int gender;
    const char* button;
  };
  for (const Case c :
       {Case{1, "Осознал!"}, Case{2, "Осознала!"}, Case{3, "Осознали!"}, Case{4, "Осознало!"}}) {
    const helprun::Run r =
        Probe("missing" + std::to_string(c.gender), "keys --context 77 --gender " + std::to_string(c.gender),
              {"F1", "Enter", "F1", "Esc", "q"});
    ASSERT_EQ(r.exit_code, 0) << r.Dump();
    // The same box both times: the box's own buttons do not change what F1 asks about.
    EXPECT_EQ(r.Starting("box "), (std::vector<std::string>{kFailBox + c.button, kFailBox + c.button}))
        << r.Dump();
    EXPECT_TRUE(r.Starting("window ").empty()) << r.Dump();
    EXPECT_EQ(r.Starting("key "), (std::vector<std::string>{"key -59", "key -59", "key 113"})) << r.Dump();
  }
}

struct GeometryCase {
  const char* name;
  const char* args;
  const char* rect;
};

class HelpGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(HelpGeometry, CentredAndEightTenthsOfTheScreenHigh) {
  const GeometryCase& c = GetParam();
  const helprun::Run r =
      Probe(std::string("geometry_") + c.name, std::string("show 0 ") + c.args, {"Esc", "q"});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(r.Starting("window "), (std::vector<std::string>{WindowLine(kTitle, c.rect)})) << r.Dump();
  EXPECT_TRUE(r.Says("shown 1 same 1 windows 0")) << r.Dump();
}

// Written from the rule: width min(HelpWidth, max x), height max y * 8 div 10, centred.
INSTANTIATE_TEST_SUITE_P(Screens, HelpGeometry,
                         testing::Values(GeometryCase{"ega", "", "58 35 580 314"},
                                         GeometryCase{"vga_hi", "/VGA /HI", "58 48 580 431"},
                                         GeometryCase{"narrow", "--width 300", "169 35 469 314"},
                                         GeometryCase{"too_wide", "--width 700", "0 35 639 314"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ShowHelp, CutsTheTitleAndShowsInTheHelpFont) {
  const std::string long_title(100, 'T');
  const helprun::Run r =
      Probe("title_font", "show 7 --font 2 --fontsize 3 --title " + long_title, {"Esc", "q"});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(r.Starting("window "),
            (std::vector<std::string>{WindowLine(std::string(90, 'T'), "58 35 580 314", 2, 3)}))
      << r.Dump();
  EXPECT_TRUE(r.Says("shown 1 same 1 windows 0")) << r.Dump();
  EXPECT_TRUE(r.Says("viewer font 0 size 1")) << "the viewer's own font comes back";
}

TEST(ShowHelp, FailsWithoutAWindowWhenItCannotShow) {
  for (const char* topic : {"77", "0"}) {
    const bool disabled = std::string(topic) == "0";
    const helprun::Run r = Probe(std::string("fails_") + topic, std::string("show ") + topic, {"q"},
                                 disabled ? "" : SampleImage());
    ASSERT_EQ(r.exit_code, 0) << r.Dump();
    EXPECT_TRUE(r.Says("shown 0 same 1 windows 0")) << r.Dump();
    EXPECT_TRUE(r.Starting("window ").empty()) << r.Dump();
    EXPECT_TRUE(r.Starting("box ").empty()) << "only F1 says that there is no help";
  }
}

TEST(MiddleButton, ShowsTheTopicOfTheZoneUnderThePointer) {
  // Zones 1..3 carry topics 0, 7 and 999 (not in the file).
  const helprun::Run probe = Probe("zones", "choose --topic 7", {"Esc"});
  std::vector<std::string> at;
  for (const std::string& z : probe.Starting("zone "))
    at.push_back(z.substr(7));
  ASSERT_EQ(at.size(), 3u) << probe.Dump();
  const helprun::Run r =
      Probe("middle", "choose --topic 7 --lines",
            {"click " + at[1] + " middle", "Esc", "click " + at[0] + " middle", "click " + at[2] + " middle",
             "F1", "Esc", "click " + at[1] + " middle", "Esc", "Esc"});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  // Topic 7 twice; nothing for topic 0; for the missing topic nothing either until F1 asks.
  const std::string help = WindowLine(kTitle, "58 35 580 314", 0, 1, 3);
  std::vector<std::string> seen;
  for (const std::string& l : r.OutLines())
    if (l.rfind("window ", 0) == 0 || l.rfind("box ", 0) == 0 || l.rfind("choose ", 0) == 0)
      seen.push_back(l);
  const std::string choice = "window Выбор |  | flags 8 rect 100 100 520 180 font 0 size 1 windows 2";
  EXPECT_EQ(seen, (std::vector<std::string>{choice, help, choice, kFailBox + "Осознало!", choice, help,
                                            choice, "choose -1 context 7"}))
      << r.Dump();
  EXPECT_EQ(Count(r, "line Вступление"), 2);
}

// The source of the shipped help: every topic's own lines, as the window shows them (the
// word forms for the default form 4, trailing blanks dropped).
std::vector<std::string> TopicLines(const std::string& source) {
  std::vector<std::string> lines;
  std::istringstream in(source);
  const std::regex variant("`([^`]*)`");
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("@", 0) == 0 || l.find('{') != std::string::npos) continue;
    std::string shown;
    std::sregex_iterator it(l.begin(), l.end(), variant), end;
    std::size_t from = 0;
    for (; it != end; ++it) {
      shown += l.substr(from, it->position() - from);
      std::vector<std::string> forms;
      std::string f = (*it)[1];
      for (std::size_t p; (p = f.find('/')) != std::string::npos; f.erase(0, p + 1))
        forms.push_back(f.substr(0, p));
      forms.push_back(f);
      if (forms.size() >= 4) shown += forms[3];
      from = it->position() + it->length();
    }
    shown += l.substr(from);
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\r'))
      shown.pop_back();
    if (!shown.empty()) lines.push_back(shown);
  }
  return lines;
}

TEST(ShippedHelp, PagingThroughTopicZeroShowsEveryTopic) {
  const std::string image = e2e::Slurp(PLOTIX_HELP_FILE);
  ASSERT_FALSE(image.empty()) << PLOTIX_HELP_FILE;
  const helprun::Run r = Probe("shipped", "keys --lines", {"F1", "PgDn x20", "Esc", "q"}, image);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  std::set<std::string> seen;
  for (const std::string& l : r.Starting("line ")) {
    std::string s = l.substr(5);
    while (!s.empty() && s.back() == ' ')
      s.pop_back();
    seen.insert(s);
  }
  const std::vector<std::string> wanted = TopicLines(e2e::Slurp(PLOTIX_HELP_SOURCE));
  ASSERT_GT(wanted.size(), 100u);
  for (const std::string& w : wanted)
    EXPECT_TRUE(seen.count(w)) << "not shown: " << w;
  EXPECT_EQ(r.Starting("key "), (std::vector<std::string>{"key 0", "key 113"}));
}

}  // namespace
