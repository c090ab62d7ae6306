// Scripted headless runs of the editor probe (EditProbe.cpp): what the user typed and clicked,
// what came back, and what the screen showed while the editor waited.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/Golden.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;

// Drives the editor probe with a prepared script of keys, mouse actions and screenshots, then
// checks the report it printed, its exit code, the pictures and the files it left. RunProbe
// gathers these into a RunResult. The tables cover editing keys, value boxes and the output file;
// separate tests compare pictures or follow the file dialog. Pictures are loaded into memory,
// while other files stay in the run's directory until the test removes it. A failed ASSERT returns
// before that removal, so the directory then remains for inspection.
struct RunResult {
  // Stays -1 until a run has filled it in, so an unfilled result cannot pass for a successful
  // exit.
  int exit_code = -1;
  std::vector<std::string> out;
  std::string err;
  std::map<std::string, platform::IndexedImage> shots;  // by file name
  fs::path dir;                                         // files the run left, other than the shots
};

using e2e::Slurp;

// Runs the probe in a directory of its own with the arguments and the script; the PNG files
// the script's shot lines wrote are read back. `prepare` may put files into the directory.
RunResult RunProbe(const std::string& name, const std::vector<std::string>& args, const std::string& script,
                   void (*prepare)(const fs::path&) = nullptr) {
  e2e::RunOptions o;
  o.name = name;
  o.args = args;
  // A null pointer is not passed on, so the run options keep their own default for this hook.
  if (prepare) o.prepare = prepare;
  const e2e::RunResult run = e2e::Run(EDIT_PROBE, script, o);
  const fs::path dir = run.dir;
  RunResult r;
  r.exit_code = run.exit_code;
  r.out = e2e::Lines(run.out);
  r.err = run.err;
  // Only the top level of the directory is searched, so a shot line has to name a file without a
  // subdirectory to be found here.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") {
      platform::IndexedImage img;
      // A picture that cannot be read is left out of the map. The tests therefore check the number
      // of shots before they call at(), which would throw for a missing name.
      if (platform::ReadIndexedPng(e.path().string(), img)) r.shots[e.path().filename().string()] = img;
    }
  r.dir = dir;
  return r;
}

// Joins standard output and, after it, standard error into one text for failure messages. The
// order in which lines of the two streams appeared is not kept.
std::string Dump(const RunResult& r) {
  std::string s;
  for (const std::string& l : r.out)
    s += l + "\n";
  return s + r.err;
}

// The last line the probe printed for the scenario (it starts with the scenario's word).
std::string Result(const RunResult& r, const std::string& word) {
  // Stays empty when no line matches, so a missing report shows up as an unequal string and not as
  // a crash.
  std::string found;
  // The blank after the word is part of the prefix, so "int" does not match a line starting with
  // "integer". The loop does not stop at a match, which is how the last one wins.
  for (const std::string& l : r.out)
    if (l.rfind(word + " ", 0) == 0) found = l;
  return found;
}

using e2e::Region;

// Compares with tests/golden/dialogs/<name>.png (support/Golden.h).
testing::AssertionResult MatchesGolden(const std::string& name, const platform::IndexedImage& image) {
  return e2e::MatchesGolden("dialogs", name, image);
}

// --- The keys of the editor -----------------------------------------------------------------

struct EditCase {
  // Serves as both the gtest case name and the name of the run's directory. It must be unique and
  // use only letters, digits and underscores.
  const char* name;
  // Limits the caret and typing, not the initial text: "abcdef" in a field of 3 comes back whole
  // if nothing is typed.
  int max_length;
  const char* text;
  std::string script;
  // The number after "last" tells what ended the edit: 13 is Enter and 27 is Esc. Keys without a
  // character give their negated scan code, such as -80 for Down. The mouse cases expect 120 in
  // the client area and 0 on the desktop or the close box.
  const char* expected;  // the probe's report
  // An extra argument for the probe, which must not be null; an empty string means none. With
  // "viewer", Down and Ctrl-PgUp end the edit, while in the plain field Down does nothing.
  const char* option = "";
};

// Written from the key table: a field of 5 unless said otherwise, the caret starting on
// position 1, Insert lock off unless the script turns it on.
const EditCase kEditCases[] = {
    {"overwrite", 5, "12345", e2e::Script().Text("abc").Key("Enter"),
     "edit [abc45] cancelled 0 frame 0 last 13"},
    {"insert_lock", 5, "abcde", e2e::Script().Lock("insert", true).Text("x").Key("Enter"),
     "edit [xabcd] cancelled 0 frame 0 last 13"},
    {"insert_inside", 5, "abcde", e2e::Script().Lock("insert", true).Key("Right", 2).Text("Z").Key("Enter"),
     "edit [abZcd] cancelled 0 frame 0 last 13"},
    {"ins_key_toggles_the_lock", 5, "abcde", e2e::Script().Key("Ins").Text("x").Key("Enter"),
     "edit [xabcd] cancelled 0 frame 0 last 13"},
    {"ins_key_twice_overwrites", 5, "abcde", e2e::Script().Key("Ins").Key("Ins").Text("x").Key("Enter"),
     "edit [xbcde] cancelled 0 frame 0 last 13"},
    {"typing_stays_on_the_last", 3, "", e2e::Script().Text("abcd").Key("Enter"),
     "edit [abd] cancelled 0 frame 0 last 13"},
    {"end_full_buffer_on_last", 5, "abcde", e2e::Script().Key("End").Text("x").Key("Enter"),
     "edit [abcdx] cancelled 0 frame 0 last 13"},
    {"end_past_the_text", 5, "ab", e2e::Script().Key("End").Text("x").Key("Enter"),
     "edit [abx] cancelled 0 frame 0 last 13"},
    {"end_blank_buffer", 5, "", e2e::Script().Key("End").Text("q").Key("Enter"),
     "edit [q] cancelled 0 frame 0 last 13"},
    {"end_over_inner_blanks", 8, "a  b", e2e::Script().Key("End").Text("x").Key("Enter"),
     "edit [a  bx] cancelled 0 frame 0 last 13"},
    {"right_stops_at_max", 3, "abc", e2e::Script().Key("Right", 5).Text("z").Key("Enter"),
     "edit [abz] cancelled 0 frame 0 last 13"},
    {"left_stops_at_1", 5, "abcde", e2e::Script().Key("Left", 3).Text("z").Key("Enter"),
     "edit [zbcde] cancelled 0 frame 0 last 13"},
    {"home", 5, "abcde", e2e::Script().Key("End").Key("Home").Text("X").Key("Enter"),
     "edit [Xbcde] cancelled 0 frame 0 last 13"},
    {"left", 5, "abcde", e2e::Script().Key("End").Key("Left").Text("X").Key("Enter"),
     "edit [abcXe] cancelled 0 frame 0 last 13"},
    {"backspace", 5, "abcde", e2e::Script().Key("End").Key("Backspace").Key("Enter"),
     "edit [abce] cancelled 0 frame 0 last 13"},
    {"backspace_at_1", 5, "abcde", e2e::Script().Key("Backspace").Key("Enter"),
     "edit [abcde] cancelled 0 frame 0 last 13"},
    {"backspace_then_type", 5, "abcde", e2e::Script().Key("Right", 2).Key("Backspace").Text("Q").Key("Enter"),
     "edit [aQde] cancelled 0 frame 0 last 13"},
    {"del", 5, "abcde", e2e::Script().Key("Del").Key("Enter"), "edit [bcde] cancelled 0 frame 0 last 13"},
    {"del_pads_at_the_end", 5, "abcde", e2e::Script().Key("Del").Key("End").Text("Z").Key("Enter"),
     "edit [bcdeZ] cancelled 0 frame 0 last 13"},
    {"esc_keeps_the_edit", 5, "abcde", e2e::Script().Text("xy").Key("Esc"),
     "edit [xycde] cancelled 1 frame 0 last 27"},
    {"ctrl_c_clears", 5, "abcde", e2e::Script().Key("Right").Key("Ctrl-C").Text("q").Key("Enter"),
     "edit [q] cancelled 0 frame 0 last 13"},
    {"ctrl_y_clears", 5, "abcde", e2e::Script().Key("End").Key("Ctrl-Y").Key("Enter"),
     "edit [] cancelled 0 frame 0 last 13"},
    {"ctrl_l_restores", 5, "abcde", e2e::Script().Text("xy").Key("Ctrl-L").Key("Enter"),
     "edit [abcde] cancelled 0 frame 0 last 13"},
    {"ctrl_r_restores_to_1", 5, "abcde", e2e::Script().Text("xy").Key("Ctrl-R").Text("Q").Key("Enter"),
     "edit [Qbcde] cancelled 0 frame 0 last 13"},
    {"ctrl_s_trims", 10, "  ab  c", e2e::Script().Key("End").Key("Ctrl-S").Text("X").Key("Enter"),
     "edit [Xb  c] cancelled 0 frame 0 last 13"},
    {"ctrl_t_word", 12, "hello world", e2e::Script().Key("Ctrl-T").Key("Enter"),
     "edit [ world] cancelled 0 frame 0 last 13"},
    {"ctrl_t_blanks", 12, "hello   world", e2e::Script().Key("Right", 5).Key("Ctrl-T").Key("Enter"),
     "edit [helloworld] cancelled 0 frame 0 last 13"},
    {"ctrl_t_to_the_end", 3, "abc", e2e::Script().Key("Right").Key("Ctrl-T").Key("Enter"),
     "edit [a] cancelled 0 frame 0 last 13"},
    {"ctrl_u", 10, "abc эюя", e2e::Script().Key("Ctrl-U").Key("Enter"),
     "edit [ABC ЭЮЯ] cancelled 0 frame 0 last 13"},
    {"ctrl_d", 10, "ABC ЭЮЯ", e2e::Script().Key("End").Key("Ctrl-D").Text("!").Key("Enter"),
     "edit [abc эюя!] cancelled 0 frame 0 last 13"},
    {"other_keys_do_nothing", 5, "abc", e2e::Script().Key("Tab").Key("F5").Key("Down").Key("Enter"),
     "edit [abc] cancelled 0 frame 0 last 13"},
    {"longer_text_kept_whole", 3, "abcdef", e2e::Script().Key("End").Key("Enter"),
     "edit [abcdef] cancelled 0 frame 0 last 13"},
    {"viewer_down_ends", 5, "abc", e2e::Script().Text("x").Key("Down"),
     "edit [xbc] cancelled 0 frame 0 last -80", "viewer"},
    {"viewer_ctrl_pgup_ends", 5, "abc", e2e::Script().Key("Ctrl-PgUp"),
     "edit [abc] cancelled 0 frame 0 last -132", "viewer"},
    {"viewer_esc_still_cancels", 5, "abc", e2e::Script().Key("Esc"), "edit [abc] cancelled 1 frame 0 last 27",
     "viewer"},
    {"viewer_left_still_moves", 5, "abc", e2e::Script().Key("End").Key("Left").Text("Z").Key("Enter"),
     "edit [abZ] cancelled 0 frame 0 last 13", "viewer"},
    // The window is (80, 60)-(560, 130) with its close box at its top-left corner.
    {"click_in_client_area", 5, "abc", e2e::Script().Text("x").Click(300, 110),
     "edit [xbc] cancelled 0 frame 0 last 120"},
    {"click_on_the_desktop", 5, "abc", e2e::Script().Click(20, 300), "edit [abc] cancelled 0 frame 0 last 0"},
    {"close_box", 5, "abc", e2e::Script().Text("x").Click(91, 70), "edit [xbc] cancelled 0 frame 8 last 0"},
    {"right_button", 5, "abc", e2e::Script().Text("x").Press("right").Release("right"),
     "edit [xbc] cancelled 1 frame 0 last 120"},
    {"swallowed_key_redraws", 5, "abc", e2e::Script().Key("F2").Text("x").Key("Enter"),
     "edit [xbc] cancelled 0 frame 0 last 13"},
};

// Adds no state of its own; it only carries the table row to the test.
class EditKeys : public testing::TestWithParam<EditCase> {};

// Two rows show the edges of the field. With a maximum of 3, typing "abcd" puts a, b and c on
// positions 1 to 3; the caret stays on 3, so d replaces c and gives "abd". With the insert lock
// on, x typed before "abcde" in a field of 5 pushes out the last letter and gives "xabcd".
TEST_P(EditKeys, GiveTheTabledText) {
  const EditCase& c = GetParam();
  std::vector<std::string> args = {"edit", std::to_string(c.max_length), c.text};
  // Tests the first character, so the empty default adds no argument at all, not an empty one.
  if (*c.option) args.push_back(c.option);
  const RunResult r = RunProbe(c.name, args, c.script);
  EXPECT_EQ(r.exit_code, 0) << Dump(r);
  // The whole line is compared, so a wrong cancel flag, frame code or last key fails the case even
  // when the text is right.
  EXPECT_EQ(Result(r, "edit"), c.expected) << Dump(r);
  fs::remove_all(r.dir);
}

// The lambda puts the row's name into the test name, so a single row can be picked with a filter,
// for example Table/EditKeys.GiveTheTabledText/overwrite.
INSTANTIATE_TEST_SUITE_P(Table, EditKeys, testing::ValuesIn(kEditCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// --- What the screen shows ------------------------------------------------------------------

// The field's bar and the caret lie in the window's client area: the window is (80, 60) to
// (560, 130); the field starts 10 pixels into the client area.
constexpr int kWinX = 80, kWinY = 60, kWinW = 481, kWinH = 71;

// Counts positions where the stored colour numbers differ; palettes are not looked at. Both
// pictures must have the same size, because the loop runs over the first one's pixels and uses the
// same index in the second.
int CountDiff(const platform::IndexedImage& a, const platform::IndexedImage& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    n += a.pixels[i] != b.pixels[i];
  return n;
}

// The probe's "hold" option keeps the field on the screen after Enter has ended the edit. The
// second shot can so show the same field without the caret, and Esc then lets the probe finish.
TEST(EditScreen, CaretIsXorAndLeavesTheFieldAsItWas) {
  const RunResult r =
      RunProbe("caret", {"edit", "5", "abc", "hold"},
               e2e::Script().Text("ab").Shot("with.png").Key("Enter").Shot("without.png").Key("Esc"));
  ASSERT_EQ(r.exit_code, 0) << Dump(r);
  ASSERT_EQ(r.shots.count("with.png"), 1u) << Dump(r);
  ASSERT_EQ(r.shots.count("without.png"), 1u) << Dump(r);
  const platform::IndexedImage& with = r.shots.at("with.png");
  const platform::IndexedImage& without = r.shots.at("without.png");
  // Two columns, one pixel above and one below the 8-pixel text: 2 x 10 pixels, each the
  // field's pixel xor colour 4.
  int diffs = 0, min_x = 9999, max_x = -1, min_y = 9999, max_y = -1;
  for (int y = 0; y < with.height; ++y)
    for (int x = 0; x < with.width; ++x) {
      // Pixels are stored row by row, and the one index is used for both shots, which show the
      // same screen.
      const int i = y * with.width + x;
      if (with.pixels[i] == without.pixels[i]) continue;
      ++diffs;
      // Xor with the same value twice gives back the first value, so drawing the caret again
      // removes it without saving what was underneath.
      EXPECT_EQ(with.pixels[i], without.pixels[i] ^ 4) << x << ", " << y;
      min_x = std::min(min_x, x), max_x = std::max(max_x, x);
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
  // The count and the two extents belong together: 20 differing pixels within a box 2 wide and 10
  // high leave no gap, so the caret is a solid bar and nothing else on the screen changed.
  EXPECT_EQ(diffs, 20);
  EXPECT_EQ(max_x - min_x, 1);
  // The extents are inclusive, so a difference of 9 means 10 rows.
  EXPECT_EQ(max_y - min_y, 9);
  fs::remove_all(r.dir);
}

// All three shots are taken with the caret on position 2. The first way back is 2 to 5 and back to
// 2; the second goes by End to 7, by Home to 1 and by Right to 2. A caret not erased at a stop on
// the way would show up as differing pixels.
TEST(EditScreen, MovingTheCaretAndBackGivesTheSamePicture) {
  const RunResult r = RunProbe("caret_moves", {"edit", "8", "abcdef"},
                               e2e::Script()
                                   .Key("Right")
                                   .Shot("a.png")
                                   .Key("Right", 3)
                                   .Key("Left", 3)
                                   .Shot("b.png")
                                   .Key("End")
                                   .Key("Home")
                                   .Key("Right")
                                   .Shot("c.png")
                                   .Key("Enter"));
  ASSERT_EQ(r.exit_code, 0) << Dump(r);
  ASSERT_EQ(r.shots.size(), 3u) << Dump(r);
  // The whole screen is compared, so traces outside the field would count too.
  EXPECT_EQ(CountDiff(r.shots.at("a.png"), r.shots.at("b.png")), 0);
  EXPECT_EQ(CountDiff(r.shots.at("a.png"), r.shots.at("c.png")), 0);
  fs::remove_all(r.dir);
}

// The caret is moved off its starting position first, so the second shot also proves that it
// returns to where it was and not to position 1.
TEST(EditScreen, ASwallowedKeyLeavesTheFieldIntact) {
  // The filter covers the field with a window and closes it again; the editor activates its
  // window again and draws the field and the caret once.
  const RunResult r = RunProbe("swallowed", {"edit", "5", "abc"},
                               e2e::Script().Key("Right").Shot("a.png").Key("F2").Shot("b.png").Key("Enter"));
  ASSERT_EQ(r.exit_code, 0) << Dump(r);
  ASSERT_EQ(r.shots.size(), 2u) << Dump(r);
  // Only the editor's window is compared, not the screen around it. Its corners are inclusive,
  // hence the width 560 - 80 + 1 = 481 and the height 130 - 60 + 1 = 71.
  EXPECT_EQ(CountDiff(Region(r.shots.at("a.png"), kWinX, kWinY, kWinW, kWinH),
                      Region(r.shots.at("b.png"), kWinX, kWinY, kWinW, kWinH)),
            0);
  fs::remove_all(r.dir);
}

// The text has 14 characters in a field of 20, so End puts the caret on position 15, just past the
// text, and the picture also covers the blank rest of the bar.
TEST(EditScreen, GoldenFieldWithCaret) {
  const RunResult r = RunProbe("golden_field", {"edit", "20", "Сетевой график"},
                               e2e::Script().Key("End").Shot("a.png").Key("Enter"));
  ASSERT_EQ(r.exit_code, 0) << Dump(r);
  ASSERT_EQ(r.shots.count("a.png"), 1u) << Dump(r);
  EXPECT_TRUE(MatchesGolden("edit_field_caret", Region(r.shots.at("a.png"), kWinX, kWinY, kWinW, kWinH)));
  fs::remove_all(r.dir);
}

}  // namespace

namespace {

// --- The value-input boxes ------------------------------------------------------------------

struct ValueCase {
  // Names the run's directory as well as the case, so the rules for EditCase names hold here too.
  const char* name;
  // The kind of box comes first and its initial value second. The kind is also the word that
  // starts the probe's report, and the test uses it to find that line.
  std::vector<std::string> args;
  std::string script;
  // The value is what the box returned, also after an abort, where it is the initial one. Reals
  // are reported with 4 decimals whatever the field showed.
  const char* expected;
};

// The scripts depend on how the box shows its default. A real 0 appears as "0.00", so End and 5
// make "0.005", reported as 0.0050; 1.5 appears as "1.50", and a 7 makes it 1.507. A bad number
// such as "12a" is replaced by 0 and the box waits again, which is why these rows need a second
// Enter. Esc on bad text asks again as well, while Esc on a good number aborts. The text box
// refuses an empty text and "0" on Enter, yet still lets the user abort with them.
const ValueCase kValueCases[] = {
    {"text_refuses_empty_and_zero",
     {"text", ""},
     e2e::Script().Key("Enter").Text("0").Key("Enter").Key("Ctrl-Y").Text("ab").Key("Enter"),
     "text [ab] aborted 0"},
    {"text_initial_kept",
     {"text", "Иванов"},
     e2e::Script().Key("End").Text("!").Key("Enter"),
     "text [Иванов!] aborted 0"},
    {"text_esc_on_empty", {"text", ""}, e2e::Script().Key("Esc"), "text [] aborted 1"},
    {"text_right_button_on_zero",
     {"text", "0"},
     e2e::Script().Press("right").Release("right"),
     "text [0] aborted 1"},
    {"int_default_shown_without_blanks",
     {"int", "5"},
     e2e::Script().Text("7").Key("Enter"),
     "int 7 aborted 0"},
    {"int_12a_shows_0_and_asks_again",
     {"int", "5"},
     e2e::Script().Key("Ctrl-Y").Text("12a").Key("Enter").Key("Enter"),
     "int 0 aborted 0"},
    {"int_leading_blank",
     {"int", "5"},
     e2e::Script().Key("Ctrl-Y").Text(" 7").Key("Enter"),
     "int 7 aborted 0"},
    {"int_negative", {"int", "0"}, e2e::Script().Text("-12").Key("Enter"), "int -12 aborted 0"},
    {"int_esc_keeps_the_default", {"int", "5"}, e2e::Script().Key("Esc"), "int 5 aborted 1"},
    {"int_esc_on_bad_text_asks_again",
     {"int", "5"},
     e2e::Script().Key("Ctrl-Y").Text("x").Key("Esc").Key("Enter"),
     "int 0 aborted 0"},
    {"int_close_box_ends_as_enter", {"int", "5"}, e2e::Script().Text("8").Click(135, 70), "int 8 aborted 0"},
    {"real_default_0_shows_0_00",
     {"real", "0"},
     e2e::Script().Key("End").Text("5").Key("Enter"),
     "real 0.0050 aborted 0"},
    {"real_fraction",
     {"real", "0"},
     e2e::Script().Key("Ctrl-Y").Text("2.5").Key("Enter"),
     "real 2.5000 aborted 0"},
    {"real_exponent",
     {"real", "1"},
     e2e::Script().Key("Ctrl-Y").Text("-3E2").Key("Enter"),
     "real -300.0000 aborted 0"},
    {"real_default_shown_with_2_decimals",
     {"real", "1.5"},
     e2e::Script().Key("End").Text("7").Key("Enter"),
     "real 1.5070 aborted 0"},
    {"real_bad_text_asks_again",
     {"real", "3"},
     e2e::Script().Key("Ctrl-Y").Text("1e").Key("Enter").Key("Enter"),
     "real 0.0000 aborted 0"},
    {"real_esc", {"real", "3"}, e2e::Script().Key("Esc"), "real 3.0000 aborted 1"},
};

class ValueBoxes : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueBoxes, ReturnWhatWasTyped) {
  const ValueCase& c = GetParam();
  const RunResult r = RunProbe(c.name, c.args, c.script);
  EXPECT_EQ(r.exit_code, 0) << Dump(r);
  // The first argument doubles as the report's word, so one test body serves the text, integer and
  // real boxes.
  EXPECT_EQ(Result(r, c.args[0]), c.expected) << Dump(r);
  fs::remove_all(r.dir);
}

INSTANTIATE_TEST_SUITE_P(Table, ValueBoxes, testing::ValuesIn(kValueCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// The shot comes before any key, so the picture holds the box as it opens, with the default 5 and
// the caret at its start. The compared area runs from (128, 64) to (512, 136) inclusive; the other
// box tests use the same one.
TEST(ValueBoxScreen, GoldenIntegerBox) {
  const RunResult r = RunProbe("golden_int", {"int", "5"}, e2e::Script().Shot("a.png").Key("Enter"));
  ASSERT_EQ(r.exit_code, 0) << Dump(r);
  ASSERT_EQ(r.shots.count("a.png"), 1u) << Dump(r);
  EXPECT_TRUE(MatchesGolden("integer_box", Region(r.shots.at("a.png"), 128, 64, 385, 73)));
  fs::remove_all(r.dir);
}

// Two separate runs are compared, so no stored picture is needed. In the first, the second Enter
// accepts the 0 that replaced the bad text; without it the script would run out while the box
// still waited.
TEST(ValueBoxScreen, ABadNumberIsShownAsZero) {
  // The field after "12a" was refused looks as the field of a box whose default is 0.
  const RunResult bad =
      RunProbe("bad_shown", {"int", "5"},
               e2e::Script().Key("Ctrl-Y").Text("12a").Key("Enter").Shot("a.png").Key("Enter"));
  const RunResult zero = RunProbe("zero_shown", {"int", "0"}, e2e::Script().Shot("a.png").Key("Enter"));
  ASSERT_EQ(bad.exit_code, 0) << Dump(bad);
  ASSERT_EQ(zero.exit_code, 0) << Dump(zero);
  ASSERT_EQ(bad.shots.count("a.png"), 1u);
  ASSERT_EQ(zero.shots.count("a.png"), 1u);
  // The caret lies inside the compared area, so this also shows that the refused field puts it
  // where a freshly opened box does.
  EXPECT_EQ(CountDiff(Region(bad.shots.at("a.png"), 128, 64, 385, 73),
                      Region(zero.shots.at("a.png"), 128, 64, 385, 73)),
            0);
  fs::remove_all(bad.dir);
  fs::remove_all(zero.dir);
}

// End moves the caret behind the 5 before the first shot, so a repaint that put it back at the
// start of the field would be noticed.
TEST(ValueBoxScreen, ARepaintGivesTheSamePicture) {
  // F2 stands for help: a window over the box, closed again; the box is repainted with its
  // prompt and its field, and the caret comes back once.
  const RunResult r = RunProbe("repaint", {"int", "5"},
                               e2e::Script().Key("End").Shot("a.png").Key("F2").Shot("b.png").Key("Enter"));
  ASSERT_EQ(r.exit_code, 0) << Dump(r);
  ASSERT_EQ(r.shots.size(), 2u) << Dump(r);
  EXPECT_EQ(
      CountDiff(Region(r.shots.at("a.png"), 128, 64, 385, 73), Region(r.shots.at("b.png"), 128, 64, 385, 73)),
      0);
  // The help key must neither enter the field nor end the box: the default comes back unchanged
  // and only the later Enter closes it.
  EXPECT_EQ(Result(r, "int"), "int 5 aborted 0");
  fs::remove_all(r.dir);
}

// --- The output file ------------------------------------------------------------------------

// The keys of the boxes: a key name, or a whole line.
std::string BoxKeys(const std::vector<std::string>& keys) {
  // A blank in an entry marks a whole script line, so "Down" becomes a key press while "text
  // C:\dir\other.txt" is passed on as written. An entry for a key must therefore contain no blank.
  e2e::Script s;
  for (const std::string& k : keys)
    k.find(' ') == std::string::npos ? s.Key(k) : s.Line(k);
  return s;
}

// Gives the run an existing file to collide with. It is made for every row of the output table,
// including those that write elsewhere.
void MakeOldFile(const fs::path& dir) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before the probe starts.
  std::ofstream(dir / "old.txt") << "old contents\n";
}

struct OutputCase {
  const char* name;
  // The form of the name picks the situation: "old.txt" already exists, "missing/x.txt" lies in a
  // directory that does not exist so it cannot be created, and blanks stand for no name.
  const char* file;  // in the run's directory
  // An empty list means that no box may wait for an answer, as with a new file or a blank name.
  std::vector<std::string> keys;
  int exit_code;  // 3: a box still waited when the keys ran out
  // The first 8 characters of the report, with 1 for a file opened and 0 for none. It is empty
  // where the keys run out in a box, and the report is then not checked.
  const char* expected;
  const char* contents;  // of the file afterwards; nullptr: it must not exist
};

// The rows rely on the order of choices. For an existing file the first choice asks for a new
// name, Down reaches erasing the old one and End reaches cancelling. After a write error the first
// choice is retry and the next is cancel. Cancelling, by choice or by Esc, brings up a message
// that needs one more Enter: "End, Enter" alone stops with exit code 3, and a further Enter gives
// "output 0" and exit code 0.
const OutputCase kOutputCases[] = {
    {"new_file_is_created", "new.txt", {}, 0, "output 1", "written\r\n"},
    {"existing_erase_old", "old.txt", {"Down", "Enter"}, 0, "output 1", "written\r\n"},
    {"existing_erase_by_hot_letter", "old.txt", {"С"}, 0, "output 1", "written\r\n"},
    {"existing_new_name_asks_again", "old.txt", {"Enter"}, 3, "", "old contents\n"},
    {"existing_cancel_writing", "old.txt", {"End", "Enter", "Enter"}, 0, "output 0", "old contents\n"},
    {"existing_cancel_shows_the_message", "old.txt", {"End", "Enter"}, 3, "", "old contents\n"},
    {"existing_esc_cancels", "old.txt", {"Esc", "Enter"}, 0, "output 0", "old contents\n"},
    {"blank_name", "   ", {}, 0, "output 0", nullptr},
    {"write_error_retry_asks_again", "missing/x.txt", {"Enter"}, 3, "", nullptr},
    {"write_error_retry_then_cancel",
     "missing/x.txt",
     {"Enter", "Down", "Enter", "Enter"},
     0,
     "output 0",
     nullptr},
    {"write_error_esc", "missing/x.txt", {"Esc", "Enter"}, 0, "output 0", nullptr},
};

class OutputFile : public testing::TestWithParam<OutputCase> {};

// The file is checked after the exit code and the report, also in rows where a box was still
// waiting, to show that an unanswered question leaves the old contents alone.
TEST_P(OutputFile, FollowsTheAnswers) {
  const OutputCase& c = GetParam();
  // The path is needed before the run because it goes into the probe's arguments, so the name
  // given here must be the one given to RunProbe.
  const fs::path dir = e2e::TestDir(c.name);  // where RunProbe runs
  // A blank name is passed as it is, since joining it to the directory would make it a name that
  // is no longer blank. The others become full paths.
  const std::string name = std::string(c.file).find_first_not_of(' ') == std::string::npos
                               ? std::string(c.file)
                               : (dir / c.file).string();
  // The final "0" turns the file dialog off, so the keys go straight to the question boxes.
  const RunResult r = RunProbe(c.name, {"output", name, "0"}, BoxKeys(c.keys), MakeOldFile);
  EXPECT_EQ(r.exit_code, c.exit_code) << Dump(r);
  if (*c.expected) {
    // The cut drops the file name that follows the flag. If there is no report, substr on the
    // empty string gives an empty string and the comparison simply fails.
    EXPECT_EQ(Result(r, "output").substr(0, 8), c.expected) << Dump(r);
  }
  if (c.contents != nullptr)
    EXPECT_EQ(Slurp(dir / c.file), c.contents);
  else
    EXPECT_FALSE(fs::exists(dir / "missing"));
  fs::remove_all(r.dir);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFile, testing::ValuesIn(kOutputCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// With ask the file dialog comes first; the user types into its name field.
std::string DosName(const fs::path& p) {
  // Turns a full path into the form the program reports and accepts: /tmp/run/new.txt becomes
  // C:\tmp\run\new.txt. The path must be absolute, or no backslash would follow the colon.
  std::string s = "C:" + p.string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// The dialog opens with the given name already in its field, so one Enter accepts it. No old file
// is prepared here, so no question about overwriting follows.
TEST(OutputFileAsk, EnterInTheDialogTakesTheName) {
  const fs::path dir = e2e::TestDir("ask_enter");  // where RunProbe runs
  const RunResult r = RunProbe("ask_enter", {"output", (dir / "new.txt").string(), "1"}, BoxKeys({"Enter"}));
  EXPECT_EQ(r.exit_code, 0) << Dump(r);
  // The name is passed with slashes but reported in DOS form, and here the whole line is compared,
  // name included.
  EXPECT_EQ(Result(r, "output"), "output 1 name [" + DosName(dir / "new.txt") + "]") << Dump(r);
  EXPECT_EQ(Slurp(dir / "new.txt"), "written\r\n");
  fs::remove_all(r.dir);
}

// The first Enter accepts old.txt in the dialog and the second takes the first choice of the
// question, a new name. The dialog then returns with a filled field, so Ctrl-Y has to clear it
// before the other name is typed and accepted.
TEST(OutputFileAsk, NewNameShowsTheDialogAgain) {
  const fs::path dir = e2e::TestDir("ask_new_name");  // where RunProbe runs
  const RunResult r = RunProbe(
      "ask_new_name", {"output", (dir / "old.txt").string(), "1"},
      BoxKeys({"Enter", "Enter", "Ctrl-Y", "text " + DosName(dir / "other.txt"), "Enter"}), MakeOldFile);
  EXPECT_EQ(r.exit_code, 0) << Dump(r);
  EXPECT_EQ(Result(r, "output"), "output 1 name [" + DosName(dir / "other.txt") + "]") << Dump(r);
  // Going on to another name must leave the first file alone, so both files are checked.
  EXPECT_EQ(Slurp(dir / "old.txt"), "old contents\n");
  EXPECT_EQ(Slurp(dir / "other.txt"), "written\r\n");
  fs::remove_all(r.dir);
}

// Esc is the only key in the script, so exit code 0 proves that no message box waited afterwards;
// one would have ended the run with 3. Cancelling at the question boxes, by contrast, needs an
// extra Enter.
TEST(OutputFileAsk, EscInTheDialogEndsWithoutAMessage) {
  const fs::path dir = e2e::TestDir("ask_esc");  // where RunProbe runs
  const RunResult r =
      RunProbe("ask_esc", {"output", (dir / "old.txt").string(), "1"}, BoxKeys({"Esc"}), MakeOldFile);
  EXPECT_EQ(r.exit_code, 0) << Dump(r);
  // The report still carries the name that was passed in, although nothing was written.
  EXPECT_EQ(Result(r, "output"), "output 0 name [" + DosName(dir / "old.txt") + "]") << Dump(r);
  EXPECT_EQ(Slurp(dir / "old.txt"), "old contents\n");
  fs::remove_all(r.dir);
}

}  // namespace
