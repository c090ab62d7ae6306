// Scripted runs of the list viewer probe (ViewerProbe.cpp) through the real binary: every key
// of the viewer in both modes, the scroll bars and clicks by mouse, the remembered line, and
// the pictures of pages (compared with pages written straight into the window by the probe).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProbeScript.h"
#include "support/Run.h"
#include "platform/png/Png.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;

// The probe's window on 640x350: a client area 272 pixels high holds 34 lines of the 8-pixel
// bitmap font; scroll buttons are 16 wide and 14 high there.
constexpr int kRows = 34;
// HBarClick measures along the bar with the width, VBarClick with the height.
constexpr int kButtonW = 16;
constexpr int kButtonH = 14;

// Screen corners as the probe prints them. They stay 0 when the probe printed no such line.
struct Box {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Copies share the run's directory through the base's cleanup pointer, so screenshots can be read
// as long as one copy lives.
struct ViewerRun : probe::Run {
  std::vector<std::string> lines;  // of standard output
  Box client, vbar, hbar;
  int close_x = 0, close_y = 0;
};

using e2e::Slurp;

Box ParseBox(const ViewerRun& r, const std::string& word) {
  Box b;
  // The blank after the word keeps a longer word with the same start from matching. Scanning
  // begins right at that blank, which %d skips.
  for (const std::string& l : r.lines)
    if (l.rfind(word + " ", 0) == 0)
      std::sscanf(l.c_str() + word.size(), "%d %d %d %d", &b.x1, &b.y1, &b.x2, &b.y2);
  return b;
}

// Runs the probe in a directory of its own; the directory (with its screenshots) stays until
// the last copy of the run goes.
ViewerRun RunProbe(const std::string& name, const std::string& args, const std::vector<std::string>& steps) {
  ViewerRun r;
  // Assigns only the base part, including the cleanup pointer; without that pointer the directory
  // would be gone once the temporary is destroyed.
  static_cast<probe::Run&>(r) = probe::RunIn(name, VIEWER_PROBE, "", args, steps, [](const fs::path&) {});
  // Has to come before the ParseBox calls, which search r.lines and would otherwise find nothing
  // and give empty boxes.
  r.lines = r.OutLines();
  r.client = ParseBox(r, "client");
  r.vbar = ParseBox(r, "vbar");
  r.hbar = ParseBox(r, "hbar");
  for (const std::string& l : r.lines)
    if (l.rfind("close ", 0) == 0) std::sscanf(l.c_str() + 6, "%d %d", &r.close_x, &r.close_y);
  return r;
}

// One line for each call of the viewer, in order. The probe calls again after a call that ended
// with Enter, so the number of lines also tells how often the viewer returned.
std::vector<std::string> Results(const ViewerRun& r) {
  return r.Starting("result ");
}

// The defaults are values that no test here expects, so a line that is absent or cannot be parsed
// fails the comparisons instead of passing as zeros.
struct Outcome {
  int result = -1, cancelled = -1, exit = -99, user = -1, vpos = -1, hpos = -1;
};

Outcome Parse(const std::string& line) {
  Outcome o;
  // The format has to follow the probe's own result line word for word: sscanf stops at the first
  // mismatch, and the fields after it keep their defaults.
  std::sscanf(line.c_str(), "result %d cancelled %d exit %d user %d vpos %d hpos %d", &o.result, &o.cancelled,
              &o.exit, &o.user, &o.vpos, &o.hpos);
  return o;
}

// With no result line at all this gives the defaults, so the caller's checks fail without reading
// from an empty vector.
Outcome Last(const ViewerRun& r) {
  const auto v = Results(r);
  return v.empty() ? Outcome{} : Parse(v.back());
}

// Points of the scroll bars' regions on the screen.
std::string VBarClick(const ViewerRun& r, const std::string& where) {
  // The arrow points are the middles of the buttons, and the trough points lie midway between a
  // button and the middle of the bar. For a bar from y 0 to 272: up 7, pgup (14 + 136) / 2 = 75,
  // pgdn (136 + 258) / 2 = 197, down 265. An unknown word leaves y at 0, which is above the
  // window.
  const Box& b = r.vbar;
  const int x = (b.x1 + b.x2) / 2;
  const int mid = b.y1 + (b.y2 - b.y1) / 2;
  int y = 0;
  if (where == "up") y = b.y1 + kButtonH / 2;
  if (where == "down") y = b.y2 - kButtonH / 2;
  if (where == "pgup") y = (b.y1 + kButtonH + mid) / 2;
  if (where == "pgdn") y = (mid + b.y2 - kButtonH) / 2;
  return "click " + std::to_string(x) + " " + std::to_string(y);
}

std::string HBarClick(const ViewerRun& r, const std::string& where) {
  // Unlike the vertical bar, this one keeps one button width free at its right end, so the right
  // arrow is aimed at x2 - 24 and the trough ends at x2 - 32. For a bar from x 0 to 584: left 8,
  // pgleft (16 + 292) / 2 = 154, pgright (292 + 552) / 2 = 422, right 560.
  const Box& b = r.hbar;
  const int y = (b.y1 + b.y2) / 2;
  const int mid = b.x1 + (b.x2 - b.x1) / 2;
  int x = 0;
  if (where == "left") x = b.x1 + kButtonW / 2;
  if (where == "right") x = b.x2 - kButtonW - kButtonW / 2;
  if (where == "pgleft") x = (b.x1 + kButtonW + mid) / 2;
  if (where == "pgright") x = (mid + b.x2 - 2 * kButtonW) / 2;
  return "click " + std::to_string(x) + " " + std::to_string(y);
}

// A point in row `row` (1-based) of the client area.
std::string RowClick(const ViewerRun& r, int row, const std::string& button = "") {
  // The 4 puts the point in the middle of an 8-pixel row: row 3 is y1 + 16 + 4. The tests count on
  // a click without a button name being a left click.
  return "click " + std::to_string(r.client.x1 + 40) + " " + std::to_string(r.client.y1 + (row - 1) * 8 + 4) +
         (button.empty() ? "" : " " + button);
}

// The probe's geometry, from a run that only looks.
const ViewerRun& Geometry() {
  // Made once, at the first use, and kept until the process ends. It holds for other runs because
  // the probe opens its window at the same place whatever its arguments are. The tests need it
  // beforehand, since a script's clicks must be known before its run starts.
  static const ViewerRun g = RunProbe("geometry", "view", {"Esc"});
  return g;
}

// --- Keys ------------------------------------------------------------------------------------

struct KeyCase {
  // Names the test and its run, so it must be unique in the table and valid as a gtest name.
  const char* name;
  const char* args;
  std::vector<std::string> steps;  // Esc is added at the end
  // In view mode this is the top line: Ctrl-End shows 200 at the top, and PgUp gives 200 - 34 =
  // 166. In choice mode it is the line of the bar: Down x40 puts the bar on 41 in the last row,
  // the page then starts at 41 - 33 = 8, and Home goes there. PgDn x5 would pass from 137 to 171,
  // but stops at the last full page, 200 - 33 = 167.
  int user;                        // the current line afterwards
  // Tab moves by 8 columns, so eight of them lead from 1 to 65. The last stop is 1 + 31 * 8 = 249,
  // as the next would lie beyond the limit of 255 that single Rights can reach.
  int hpos;                        // the first column shown afterwards
};

// Written from the key table of both modes for a list of 200 lines and pages of 34.
const KeyCase kKeyCases[] = {
    // view mode: the keys scroll the text
    {"view_down", "view", {"Down x3"}, 4, 1},
    {"view_up_at_top", "view", {"Up x2"}, 1, 1},
    {"view_down_up", "view", {"Down x5", "Up x2"}, 4, 1},
    {"view_pgdn", "view", {"PgDn"}, 35, 1},
    {"view_pgdn_twice", "view", {"PgDn x2"}, 69, 1},
    {"view_pgup", "view", {"PgDn x2", "PgUp"}, 35, 1},
    {"view_pgup_near_top", "view", {"Down x10", "PgUp"}, 1, 1},
    {"view_ctrl_end", "view", {"Ctrl-End"}, 200, 1},
    {"view_ctrl_end_down_stays", "view", {"Ctrl-End", "Down"}, 200, 1},
    {"view_ctrl_pgdn", "view", {"Ctrl-PgDn"}, 200, 1},
    {"view_ctrl_end_pgup", "view", {"Ctrl-End", "PgUp"}, 166, 1},
    {"view_pgdn_last_full_page", "view", {"Ctrl-End", "PgUp", "PgDn"}, 200, 1},
    {"view_pgdn_past_end", "view", {"Ctrl-End", "Up x5", "PgDn"}, 200, 1},
    {"view_ctrl_home", "view", {"PgDn x3", "Ctrl-Home"}, 1, 1},
    {"view_ctrl_pgup", "view", {"PgDn x3", "Ctrl-PgUp"}, 1, 1},
    {"view_letters_do_nothing", "view", {"text C7"}, 1, 1},
    {"view_tab_eight", "view", {"Tab x8"}, 1, 65},
    {"view_tab_stops", "view", {"Tab x40"}, 1, 249},
    {"view_right_stops_at_255", "view", {"Right x300"}, 1, 255},
    {"view_left_at_1", "view", {"Left"}, 1, 1},
    {"view_right_left", "view", {"Right x3", "Left"}, 1, 3},
    {"view_backspace", "view", {"Tab x8", "Backspace"}, 1, 57},
    {"view_backspace_to_1", "view", {"Right x4", "Backspace"}, 1, 1},
    {"view_end", "view", {"End"}, 1, 40},
    {"view_home", "view", {"End", "Home"}, 1, 1},
    // choice mode: the bar moves, the page follows
    {"choice_down", "choose", {"Down x3"}, 4, 1},
    {"choice_down_scrolls", "choose", {"Down x40"}, 41, 1},
    {"choice_up_at_top", "choose", {"Up"}, 1, 1},
    {"choice_up", "choose", {"Down x40", "Up x5"}, 36, 1},
    {"choice_home", "choose", {"Down x40", "Home"}, 8, 1},
    {"choice_end", "choose", {"Down x40", "Up x5", "End"}, 41, 1},
    {"choice_pgdn", "choose", {"PgDn"}, 35, 1},
    {"choice_pgdn_last_page", "choose", {"PgDn x5"}, 167, 1},
    {"choice_pgdn_last_line", "choose", {"PgDn x6"}, 200, 1},
    {"choice_pgup_at_top", "choose", {"Down x3", "PgUp"}, 1, 1},
    {"choice_pgup", "choose", {"PgDn", "Down x3", "PgUp"}, 4, 1},
    {"choice_ctrl_end", "choose", {"Ctrl-End"}, 200, 1},
    {"choice_ctrl_end_down_stays", "choose", {"Ctrl-End", "Down"}, 200, 1},
    {"choice_ctrl_home", "choose", {"Ctrl-End", "Ctrl-Home"}, 1, 1},
    {"choice_ctrl_pgup", "choose", {"Ctrl-PgDn", "Ctrl-PgUp"}, 1, 1},
    {"choice_tab", "choose", {"Tab x2"}, 1, 17},
    {"choice_letter", "choose", {"text C"}, 3, 1},
    {"choice_letter_again", "choose", {"text CC"}, 29, 1},
    {"choice_letter_scrolls", "choose", {"text ZZ"}, 52, 1},
    {"choice_letter_exact_case", "choose", {"text c"}, 1, 1},
    {"choice_letter_no_wrap", "choose", {"Ctrl-End", "text A"}, 200, 1},
    // a list shorter than a page
    {"short_down_stops", "choose lines 5", {"Down x10"}, 5, 1},
    {"short_pgdn", "choose lines 5", {"PgDn"}, 5, 1},
    {"short_end", "choose lines 5", {"End"}, 5, 1},
    {"short_ctrl_end", "choose lines 5", {"Ctrl-End"}, 5, 1},
    {"short_view_pgdn", "view lines 5", {"PgDn"}, 5, 1},
    // the remembered line
    {"remembered", "choose remember 100", {}, 100, 1},
    {"remembered_beyond_count", "choose remember 500", {}, 200, 1},
    {"remembered_beyond_short", "choose lines 5 remember 9", {}, 5, 1},
    {"remembered_view", "view remember 120", {}, 120, 1},
    {"remembered_near_end_view", "view remember 190", {}, 167, 1},
    // no window: the viewer still works in the current viewport
    {"no_window", "choose nowin", {"Down x2"}, 3, 1},
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewerKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(ViewerKeys, MoveAsTheTableSays) {
  const KeyCase& c = GetParam();
  std::vector<std::string> steps = c.steps;
  // Ends the viewer with a key other than Enter, so the probe calls it once and then halts.
  steps.push_back("Esc");
  const ViewerRun r = RunProbe(c.name, c.args, steps);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  // The table's numbers hold for pages of 34 rows. A window of another height is reported here,
  // before it shows up as wrong line numbers.
  ASSERT_EQ(r.client.y2 - r.client.y1, kRows * 8) << r.Dump();
  const auto results = Results(r);
  ASSERT_EQ(results.size(), 1u) << r.Dump();
  const Outcome o = Parse(results[0]);
  EXPECT_EQ(o.exit, 27) << r.Dump();
  EXPECT_EQ(o.user, c.user) << r.Dump();
  // With nowin the viewer gets a handle of no window, while the probe still prints the bars of its
  // real one, so those positions say nothing about the viewer.
  if (std::string(c.args).find("nowin") == std::string::npos) {
    EXPECT_EQ(o.vpos, c.user) << "the vertical thumb follows the current line\n" << r.Dump();
    EXPECT_EQ(o.hpos, c.hpos) << r.Dump();
  }
  // Only ChooseFromList gives a result and a cancelled flag; in view mode the probe prints its
  // initial zeros. After Esc the result is still the line of the bar, with cancelled set.
  if (std::string(c.args).find("choose") != std::string::npos) {
    EXPECT_EQ(o.result, c.user) << r.Dump();
    EXPECT_EQ(o.cancelled, 1) << r.Dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ViewerKeys, testing::ValuesIn(kKeyCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ViewerEnds, EnterChoosesAndTheNextCallStartsThere) {
  const ViewerRun r = RunProbe("enter", "choose", {"Down x4", "Enter", "Down", "Enter", "Esc"});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const auto res = Results(r);
  ASSERT_EQ(res.size(), 3u) << r.Dump();
  EXPECT_EQ(Parse(res[0]).result, 5);
  EXPECT_EQ(Parse(res[0]).exit, 13);
  EXPECT_EQ(Parse(res[0]).cancelled, 0);
  EXPECT_EQ(Parse(res[1]).result, 6) << "the second call starts from the remembered line 5\n" << r.Dump();
  EXPECT_EQ(Parse(res[2]).cancelled, 1);
}

TEST(ViewerEnds, RightButtonCancelsInViewMode) {
  const ViewerRun r = RunProbe("right", "view", {"Down x2", RowClick(Geometry(), 10, "right")});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(Last(r).exit, 27) << r.Dump();
  EXPECT_EQ(Last(r).user, 3) << r.Dump();
}

TEST(ViewerEnds, RightButtonCancelsInChoiceMode) {
  const ViewerRun r = RunProbe("right_choice", "choose", {"Down", RowClick(Geometry(), 10, "right")});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(Last(r).exit, 27) << r.Dump();
  EXPECT_EQ(Last(r).cancelled, 1) << r.Dump();
  EXPECT_EQ(Last(r).result, 2) << r.Dump();
}

TEST(ViewerEnds, CloseBoxCancelsWithExitKey0) {
  const ViewerRun& g = Geometry();
  const ViewerRun r = RunProbe(
      "close", "choose", {"Down x2", "click " + std::to_string(g.close_x) + " " + std::to_string(g.close_y)});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  // Exit key 0 tells the close box from Esc and the right button, which both give 27. It is not
  // Enter either, so the probe does not call the viewer again.
  EXPECT_EQ(Last(r).exit, 0) << r.Dump();
  EXPECT_EQ(Last(r).cancelled, 1) << r.Dump();
  EXPECT_EQ(Last(r).result, 3) << r.Dump();
}

// --- Mouse on the lines -----------------------------------------------------------------------

TEST(ViewerMouse, LeftClickChoosesTheLineUnderThePointer) {
  const ViewerRun r = RunProbe("click_line", "choose", {"PgDn", RowClick(Geometry(), 3), "Esc"});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const auto res = Results(r);
  ASSERT_GE(res.size(), 1u) << r.Dump();
  EXPECT_EQ(Parse(res[0]).result, 37) << "row 3 of the page from line 35\n" << r.Dump();
  EXPECT_EQ(Parse(res[0]).exit, 13) << r.Dump();
  EXPECT_EQ(Parse(res[0]).cancelled, 0) << r.Dump();
}

TEST(ViewerMouse, ClickBelowTheLastLineChoosesNothing) {
  const ViewerRun r = RunProbe("click_empty", "choose lines 5", {"Down", RowClick(Geometry(), 12), "Esc"});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const auto res = Results(r);
  ASSERT_EQ(res.size(), 1u) << r.Dump();
  EXPECT_EQ(Parse(res[0]).exit, 27) << r.Dump();
  EXPECT_EQ(Parse(res[0]).result, 2) << r.Dump();
}

TEST(ViewerMouse, MiddleButtonMovesTheBarWithoutChoosing) {
  const ViewerRun r = RunProbe("middle", "choose", {RowClick(Geometry(), 6, "middle"), "Down", "Esc"});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const auto res = Results(r);
  ASSERT_EQ(res.size(), 1u) << r.Dump();
  EXPECT_EQ(Parse(res[0]).result, 7) << r.Dump();
  EXPECT_EQ(Parse(res[0]).exit, 27) << r.Dump();
}

// --- Scroll bars --------------------------------------------------------------------------------

struct BarCase {
  const char* name;
  const char* args;
  // The prefixed steps are turned into clicks by VBarClick and HBarClick when the test runs, once
  // the geometry is known.
  std::vector<std::string> steps;  // "v:down", "h:right", or keys
  int user, hpos;
};

// An arrow moves by one line or column, the trough by a page of 34 lines or by 8 columns. In
// choice_up_arrow_scrolls PgDn leaves the bar on the page's first line, 35, so going up to 34 has
// to scroll. In right_arrow_stops_at_255, 31 Tabs give 249 and five Rights 254; the first click
// reaches 255 and the second changes nothing.
const BarCase kBarCases[] = {
    {"view_down_arrow", "view", {"v:down", "v:down", "v:down"}, 4, 1},
    {"view_up_arrow", "view", {"Down x5", "v:up"}, 5, 1},
    {"view_up_arrow_at_top", "view", {"v:up"}, 1, 1},
    {"view_trough_pgdn", "view", {"v:pgdn"}, 35, 1},
    {"view_trough_pgup", "view", {"PgDn x2", "v:pgup"}, 35, 1},
    {"choice_down_arrow", "choose", {"v:down", "v:down"}, 3, 1},
    {"choice_trough_pgdn", "choose", {"v:pgdn"}, 35, 1},
    {"choice_up_arrow_scrolls", "choose", {"PgDn", "v:up"}, 34, 1},
    {"right_arrow", "view", {"h:right", "h:right"}, 1, 3},
    {"left_arrow", "view", {"Tab", "h:left"}, 1, 8},
    {"left_arrow_at_1", "view", {"h:left"}, 1, 1},
    {"trough_right", "view", {"h:pgright"}, 1, 9},
    {"trough_left", "view", {"Tab x2", "h:pgleft"}, 1, 9},
    {"trough_left_to_1", "view", {"Right x3", "h:pgleft"}, 1, 1},
    {"right_arrow_stops_at_255", "view", {"Tab x31", "Right x5", "h:right", "h:right"}, 1, 255},
};

void PrintTo(const BarCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewerBars : public testing::TestWithParam<BarCase> {};

TEST_P(ViewerBars, ScrollAsTheKeysDo) {
  const BarCase& c = GetParam();
  const ViewerRun& g = Geometry();
  std::vector<std::string> steps;
  for (const std::string& s : c.steps) {
    // Searching backwards from position 0 can only match at the start, so this is a plain prefix
    // test, and substr(2) is the word after the colon.
    if (s.rfind("v:", 0) == 0)
      steps.push_back(VBarClick(g, s.substr(2)));
    else if (s.rfind("h:", 0) == 0)
      steps.push_back(HBarClick(g, s.substr(2)));
    else
      steps.push_back(s);
  }
  steps.push_back("Esc");
  const ViewerRun r = RunProbe(c.name, c.args, steps);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const auto res = Results(r);
  // Clicks on the bars must not end the call; if one did so as Enter, there would be a second
  // result.
  ASSERT_EQ(res.size(), 1u) << r.Dump();
  EXPECT_EQ(Parse(res[0]).user, c.user) << r.Dump();
  EXPECT_EQ(Parse(res[0]).hpos, c.hpos) << r.Dump();
  EXPECT_EQ(Parse(res[0]).exit, 27) << r.Dump();
}

INSTANTIATE_TEST_SUITE_P(Clicks, ViewerBars, testing::ValuesIn(kBarCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// --- Pictures -----------------------------------------------------------------------------------

// Pixels that differ between two shots inside the client area.
int ClientDiff(const platform::IndexedImage& a, const platform::IndexedImage& b, const Box& c) {
  // The -1 can be neither the 0 that means equal nor above the 1000 asked for in the cover test,
  // so missing or unlike pictures fail both kinds of check.
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return -1;
  int n = 0;
  // Both corners are included, so with y2 - y1 = 272 this covers 273 pixel rows: the 34 text rows
  // and the edge below them.
  for (int y = c.y1; y <= c.y2; ++y)
    for (int x = c.x1; x <= c.x2; ++x)
      n += a.pixels[y * a.width + x] != b.pixels[y * b.width + x];
  return n;
}

struct PageCase {
  const char* name;
  const char* args;
  std::vector<std::string> steps;
  // Passed to the probe's ref mode, which writes the expected page from this line and this
  // character.
  int top, column;  // the page that should be shown
};

const PageCase kPageCases[] = {
    {"first_page", "view", {}, 1, 1},
    {"scrolled", "view", {"Down x5"}, 6, 1},
    {"end_shows_from_40", "view", {"End"}, 1, 40},
    {"tab_eight", "view", {"Tab x8"}, 1, 65},
    {"last_lines", "view", {"Ctrl-End", "Up x3"}, 197, 1},
    {"by_the_bar", "view", {"v:pgdn", "h:right"}, 35, 2},
    // The same lines made on demand by a line source give the same pages.
    {"source_scrolled", "view source", {"Down x5"}, 6, 1},
    {"source_last_lines", "view source", {"Ctrl-End", "Up x3"}, 197, 1},
    {"source_by_the_bar", "view source", {"v:pgdn", "h:right", "Up"}, 34, 2},
};

void PrintTo(const PageCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewerPages : public testing::TestWithParam<PageCase> {};

TEST_P(ViewerPages, ShowTheLinesFromTheTopLineAndColumn) {
  const PageCase& c = GetParam();
  const ViewerRun& g = Geometry();
  std::vector<std::string> steps;
  for (const std::string& s : c.steps)
    steps.push_back(s.rfind("v:", 0) == 0   ? VBarClick(g, s.substr(2))
                    : s.rfind("h:", 0) == 0 ? HBarClick(g, s.substr(2))
                                            : s);
  // The picture has to be taken before Esc, while the viewer is still running.
  steps.push_back("shot page.png");
  steps.push_back("Esc");
  const ViewerRun r = RunProbe(std::string("page_") + c.name, c.args, steps);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  // A second run in ref mode draws the same page without the viewer. The prefixes page_ and ref_
  // keep the two runs of one case apart.
  const ViewerRun ref =
      RunProbe(std::string("ref_") + c.name, "ref " + std::to_string(c.top) + " " + std::to_string(c.column),
               {"shot ref.png", "Esc"});
  ASSERT_EQ(ref.exit_code, 0) << ref.Dump();
  const auto page = r.Shot("page.png");
  const auto expected = ref.Shot("ref.png");
  // Only the client area is compared, because the ref run never moves the scroll bars and their
  // thumbs may differ.
  EXPECT_EQ(ClientDiff(page, expected, r.client), 0) << r.Dump();
}

INSTANTIATE_TEST_SUITE_P(Pages, ViewerPages, testing::ValuesIn(kPageCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Over a line source a key makes as many lines near the end of 100 000 as near the start, in
// both directions: the lines shown, never a walk to them.
TEST(ViewerSource, AKeyCostsTheSameWhereverTheTextIsScrolledTo) {
  // Five calls: the page alone, then Down, then Up, then PgDn with PgUp, and last Esc alone. The
  // probe sets its counter to 0 before each call, so every "made" line is the cost of one call.
  const std::vector<std::string> steps = {"Enter", "Down", "Enter", "Up", "Enter", "PgDn", "PgUp", "Enter", "Esc"};
  std::vector<long> made[2];
  int i = 0;
  // Both places are far enough from the ends for whole pages: from 99,900 a PgDn shows lines up to
  // 99,967, and from 10 no key here goes above the starting line. A shorter page would make fewer
  // lines and spoil the comparison.
  for (const int at : {10, 99'900}) {
    const ViewerRun r = RunProbe("source_cost_" + std::to_string(at), "view source lines 100000 remember " + std::to_string(at), steps);
    ASSERT_EQ(r.exit_code, 0) << r.Dump();
    for (const std::string& l : r.lines)
      if (l.rfind("made ", 0) == 0) made[i].push_back(std::atol(l.c_str() + 5));
    ASSERT_EQ(made[i].size(), 5u) << r.Dump();
    // The second call ended after Down and the third after Up, so the current line is one further
    // and then back at the start.
    EXPECT_EQ(Parse(Results(r)[1]).user, at + 1) << r.Dump();
    EXPECT_EQ(Parse(Results(r)[2]).user, at) << r.Dump();
    ++i;
  }
  EXPECT_EQ(made[0], made[1]);
  // A call makes each line of its first page once, a line key the line that comes into view, a
  // page key the page: nowhere near the length of the text.
  for (long m : made[1])
    EXPECT_LE(m, 2 * kRows + 2);
  // The first call has to make at least the 34 lines of its page. This catches a counter that
  // stays at 0, which would satisfy the equality and the upper limit.
  EXPECT_GE(made[1][0], kRows);
}

TEST(ViewerDrawing, AKeyTypedStopsThePageWhichIsCompletedLater) {
  const ViewerRun r = RunProbe("typeahead", "view typeahead", {"Esc"});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const std::vector<std::string> drawn(std::find(r.lines.begin(), r.lines.end(), "drawn 0 last 1"), r.lines.end());
  ASSERT_GE(drawn.size(), 2u) << "the first line only, then the drawing stops\n" << r.Dump();
  EXPECT_EQ(drawn[1], "drawn 1 last 30") << r.Dump();
}

TEST(ViewerPictures, TheBarInvertsExactlyTheCurrentRow) {
  const ViewerRun r = RunProbe("bar", "choose", {"Down x3", "shot bar.png", "Esc"});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const auto img = r.Shot("bar.png");
  // The loop below reads the pixels by index, so a picture that could not be loaded must stop the
  // test here.
  ASSERT_FALSE(img.pixels.empty());
  // Background 7 inverts to 15 - 7 = 8; lines in choice mode are not written in 8.
  for (int row = 1; row <= kRows; ++row) {
    int inverted = 0;
    // The end is left out, so row 4 covers y1 + 24 to y1 + 31 and no pixel row is counted for two
    // text rows.
    for (int y = r.client.y1 + (row - 1) * 8; y < r.client.y1 + row * 8; ++y)
      for (int x = r.client.x1; x < r.client.x2; ++x)
        inverted += img.pixels[y * img.width + x] == 8;
    if (row == 4)
      EXPECT_GT(inverted, (r.client.x2 - r.client.x1) * 8 / 2) << "row " << row;
    else
      EXPECT_EQ(inverted, 0) << "row " << row;
  }
}

// The window repaints the page the viewer left from its own copy of the lines: one made for a
// page drawn anew, or moved along a line at a time by Downs, also into the end of the list
// where the page grows shorter.
struct CoverCase {
  const char* name;
  const char* args;
  std::vector<std::string> keys;
};
const CoverCase kCoverCases[] = {
    {"line_6_column_9", "view cover", {"Down x5", "Tab"}},
    {"downs", "view cover", {"Down x5"}},
    {"downs_to_the_end", "view cover", {"Down x180"}},
    {"source_downs", "view source cover", {"Down x5"}},
};
class ViewerCover : public testing::TestWithParam<CoverCase> {};

TEST_P(ViewerCover, WindowRepaintsTheLastPageAfterTheViewerReturned) {
  const CoverCase& c = GetParam();
  std::vector<std::string> steps = c.keys;
  // The first picture shows the viewer at work. Esc ends it, and only then does the probe open its
  // second window and wait for a key. The first Space closes that window and the second ends the
  // probe, so each picture must stand before the key that changes the screen.
  steps.insert(steps.end(), {"shot page.png", "Esc", "shot covered.png", "Space", "shot uncovered.png", "Space"});
  const ViewerRun r = RunProbe(std::string("cover_") + c.name, c.args, steps);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  // This line is printed after the second window has closed, so finding it proves that the script
  // reached the last stage.
  ASSERT_NE(std::find(r.lines.begin(), r.lines.end(), "uncovered"), r.lines.end()) << r.Dump();
  const auto page = r.Shot("page.png");
  const auto covered = r.Shot("covered.png");
  const auto uncovered = r.Shot("uncovered.png");
  EXPECT_GT(ClientDiff(page, covered, r.client), 1000) << "the other window lies over the page";
  EXPECT_EQ(ClientDiff(page, uncovered, r.client), 0) << "the page is back as it was";
}

INSTANTIATE_TEST_SUITE_P(Pages, ViewerCover, testing::ValuesIn(kCoverCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

namespace {

TEST(ViewerGolden, ChoicePageWithScrollBars) {
  const probe::Run r =
      probe::RunIn("golden_viewer", VIEWER_PROBE, "", "choose",
                   {"PgDn", "Down x5", "Tab", "shot page.png", "Esc"}, [](const fs::path&) {});
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  platform::IndexedImage shot;
  std::string error;
  // Read directly rather than through Shot, so that a failure shows the reader's own error text.
  ASSERT_TRUE(platform::ReadIndexedPng((r.dir / "page.png").string(), shot, &error)) << error;
  // The probe's window, frame included.
  EXPECT_TRUE(probe::MatchesGolden("viewer_choice_page", e2e::Region(shot, 20, 20, 601, 311)));
}

}  // namespace
