// What a newcomer meets, on the real binary run headless and typed as a person types: the
// readable colour scheme measured from the screenshots' pixels, the hot letters reached from
// a keyboard on its Latin layout, the main menu's keys and bar reached while the result table
// is shown, forgiving entry, and boxes that say why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunPlotix;
using e2e::RunResult;
using e2e::SamePixels;
using e2e::Script;
using e2e::Slurp;

// A name typed whole into the file dialog's name field.
Script Name(const fs::path& file) {
  return Script().Key("Ctrl-Y").Text(file.string()).Key("Enter");
}

// "F3-реЗультаты..." on the menu bar of the 640x350 screen.
constexpr int kResultsX = 185, kResultsY = 8;

TEST(LatinLayout, TheKeysOfTheRussianHotLettersActAsTheLetters) {
  const fs::path dir = e2e::TestDir("latin_files");
  // F3 then p (the key of З) saves the table as F3 then З does; Alt-X then y (Н) stays, Alt-X
  // then l (Д) leaves.
  const RunResult r = RunPlotix("latin", "/demo",
                             Script().Key("F5").Key("Esc").Key("F3").Key("p") + Name(dir / "by_p.txt") +
                                 Script().Key("F3").Text("З") + Name(dir / "by_ze.txt") +
                                 Script().Key("Alt-X").Key("y").Key("Alt-X").Key("l"));
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const std::string table = Slurp(SAMPLE_TABLE);
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(Slurp(dir / "by_p.txt"), Slurp(dir / "by_ze.txt"));
  EXPECT_FALSE(Slurp(dir / "by_p.txt").empty());
  // Upper case works as well: Shift-D is В, the version box, closed by any key.
  const RunResult upper = RunPlotix("latin_upper", "", Script().Key("D").Shot("version.png").Key("Esc") +
                                                        Script().Key("F9").Shot("f9.png").Key("Esc") +
                                                        Script().Key("Alt-X").Key("L"));
  ASSERT_EQ(upper.exit_code, 0) << upper.Dump();
  EXPECT_TRUE(SamePixels(upper.Shot("version.png"), upper.Shot("f9.png")));
}

TEST(TableHandsOver, AltXWhileTheTableShowsAsksTheExitQuestion) {
  const RunResult at_once = RunPlotix("at_once", "/demo", Script().Key("F5").Key("Alt-X").Shot("q.png").Key("Enter"));
  ASSERT_EQ(at_once.exit_code, 0) << at_once.Dump();
  const RunResult after_esc =
      RunPlotix("after_esc", "/demo", Script().Key("F5").Key("Esc").Key("Alt-X").Shot("q.png").Key("Enter"));
  ASSERT_EQ(after_esc.exit_code, 0) << after_esc.Dump();
  EXPECT_TRUE(SamePixels(at_once.Shot("q.png"), after_esc.Shot("q.png")));
}

TEST(TableHandsOver, F3F9AndABarClickActAsAtTheMenu) {
  // The table shown again from the submenu, then the bar's F3 item clicked: the submenu opens.
  const RunResult click = RunPlotix("click", "/demo",
                                 Script().Key("F5").Key("Esc").Key("F3").Text("Т").Shot("table.png") +
                                     Script().Click(kResultsX, kResultsY).Shot("submenu.png").Key("Esc") +
                                     Script().Key("Alt-X").Key("Enter"));
  ASSERT_EQ(click.exit_code, 0) << click.Dump();
  const RunResult keys = RunPlotix("keys", "/demo",
                                Script().Key("F5").Key("F3").Shot("submenu.png").Key("Esc") +
                                    Script().Key("F3").Text("Т").Key("F9").Shot("version.png").Key("Esc") +
                                    Script().Key("Alt-X").Key("Enter"));
  ASSERT_EQ(keys.exit_code, 0) << keys.Dump();
  const RunResult menu = RunPlotix("menu", "/demo",
                                Script().Key("F5").Key("Esc").Key("F3").Shot("submenu.png").Key("Esc") +
                                    Script().Key("F9").Shot("version.png").Key("Esc") +
                                    Script().Key("Alt-X").Key("Enter"));
  ASSERT_EQ(menu.exit_code, 0) << menu.Dump();
  EXPECT_FALSE(SamePixels(click.Shot("table.png"), click.Shot("submenu.png")));
  EXPECT_TRUE(SamePixels(click.Shot("submenu.png"), menu.Shot("submenu.png")));
  EXPECT_TRUE(SamePixels(keys.Shot("submenu.png"), menu.Shot("submenu.png")));
  EXPECT_TRUE(SamePixels(keys.Shot("version.png"), menu.Shot("version.png")));
}

TEST(TableHandsOver, HelpOverTheTableKeepsItsKeys) {
  // F1 in the table opens help over it; Alt-X there is help's (it does nothing), Esc goes back
  // to the table, where Alt-X asks the exit question.
  const RunResult r = RunPlotix("help_over", "/demo",
                             Script().Key("F5").Key("F1").Shot("help.png").Key("Alt-X").Shot("still.png") +
                                 Script().Key("Esc").Key("Alt-X").Shot("question.png").Key("Enter"));
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const RunResult menu = RunPlotix("help_over_menu", "/demo",
                                Script().Key("F5").Key("Esc").Key("Alt-X").Shot("question.png").Key("Enter"));
  EXPECT_TRUE(SamePixels(r.Shot("help.png"), r.Shot("still.png")));
  EXPECT_TRUE(SamePixels(r.Shot("question.png"), menu.Shot("question.png")));
}

TEST(TableHandsOver, TheViewersOwnKeysStillScrollTheTable) {
  const RunResult r = RunPlotix("own_keys", "/demo",
                             Script().Key("F5").Shot("top.png").Key("Down").Shot("down.png").Key("Up") +
                                 Script().Shot("up.png").Key("Esc").Key("Alt-X").Key("Enter"));
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_FALSE(SamePixels(r.Shot("top.png"), r.Shot("down.png")));
  EXPECT_TRUE(SamePixels(r.Shot("top.png"), r.Shot("up.png")));
}

// One answer in a value box: the field emptied, the text typed, Enter.
Script Answer(const std::string& text) {
  return Script().Key("Ctrl-Y").Text(text).Key("Enter");
}

// F5, two works (the first with the duration as given), Нет to "Еще ?", the table left, and
// the table saved to the file.
Script EntryAndSave(const std::string& duration, const fs::path& file) {
  return Script().Key("F5") + Answer("0") + Answer("1") + Answer(duration) + Answer("3") + Script().Key("Enter") +
         Answer("1") + Answer("2") + Answer("4") + Answer("1") + Script().Text("Н").Key("Esc") +
         Script().Key("F3").Text("З") + Name(file);
}

TEST(ForgivingEntry, ADecimalCommaGivesTheSameTableAsThePoint) {
  const fs::path dir = e2e::TestDir("comma_files");
  const RunResult r = RunPlotix("comma", "",
                             EntryAndSave("2,5", dir / "comma.txt") + EntryAndSave("2.5", dir / "point.txt") +
                                 EntryAndSave("2", dir / "two.txt") + Script().Key("Alt-X").Key("Enter"));
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const std::string comma = Slurp(dir / "comma.txt");
  ASSERT_FALSE(comma.empty());
  EXPECT_EQ(comma, Slurp(dir / "point.txt"));
  // The duration did count: another one gives another table.
  EXPECT_NE(comma, Slurp(dir / "two.txt"));
}

// --- Boxes that say why ---------------------------------------------------------------------

// The table printed (the results submenu's third item), the box pictured and closed.
Script PrintAndShoot(const std::string& shot) {
  return Script().Key("F5").Key("Esc").Key("F3").Text("П").Shot(shot).Key("Enter");
}

TEST(BoxesSayWhy, AFailedPrintNamesThePrintersComplaint) {
  const auto complaint = [](const std::string& what) {
    return "PLOTIX_PRINTER=|sh -c 'echo \"" + what + "\" >&2; echo more >&2; exit 1'";
  };
  const RunResult missing = RunPlotix("missing", "/demo", PrintAndShoot("box.png") + Script().Key("Alt-X").Key("Enter"),
                                   {complaint("lp: Error - The printer or class does not exist")});
  ASSERT_EQ(missing.exit_code, 0) << missing.Dump();
  const RunResult again = RunPlotix("again", "/demo", PrintAndShoot("box.png") + Script().Key("Alt-X").Key("Enter"),
                                 {complaint("lp: Error - The printer or class does not exist")});
  const RunResult other = RunPlotix("other", "/demo", PrintAndShoot("box.png") + Script().Key("Alt-X").Key("Enter"),
                                 {complaint("lp: Error - The printer is paused")});
  const RunResult silent =
      RunPlotix("silent", "/demo", PrintAndShoot("box.png") + Script().Key("Alt-X").Key("Enter"), {"PLOTIX_PRINTER=|false"});
  EXPECT_TRUE(SamePixels(missing.Shot("box.png"), again.Shot("box.png")));
  EXPECT_FALSE(SamePixels(missing.Shot("box.png"), other.Shot("box.png"))) << "the complaint is not in the box";
  EXPECT_FALSE(SamePixels(missing.Shot("box.png"), silent.Shot("box.png")));
  // The first line only: the second one goes nowhere, the first also to the terminal.
  EXPECT_NE(missing.err.find("lp: Error - The printer or class does not exist"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.err.find("more"), std::string::npos) << missing.err;
}

TEST(BoxesSayWhy, ANetworkFileThatCannotBeOpenedSaysWhy) {
  // The same name both times: once no such file, once a directory of that name.
  const fs::path dir = e2e::TestDir("open_files");
  const Script open = Script().Key("F3").Text("О") + Name(dir / "net.txt") + Script().Shot("box.png").Key("Enter");
  const RunResult absent = RunPlotix("absent", "", open + Script().Key("Alt-X").Key("Enter"));
  fs::create_directory(dir / "net.txt");
  const RunResult directory = RunPlotix("directory", "", open + Script().Key("Alt-X").Key("Enter"));
  ASSERT_EQ(absent.exit_code, 0) << absent.Dump();
  ASSERT_EQ(directory.exit_code, 0) << directory.Dump();
  EXPECT_FALSE(SamePixels(absent.Shot("box.png"), directory.Shot("box.png")));
}

TEST(BoxesSayWhy, AFileThatCannotBeCreatedSaysWhy) {
  // The retry question after a failed creation names the reason: a missing directory is not
  // a directory where no file may be made.
  const auto save = [](const std::string& name) {
    return Script().Key("F5").Key("Esc").Key("F3").Text("З").Key("Ctrl-Y").Text(name).Key("Enter") +
           Script().Shot("box.png").Key("Esc").Key("Enter").Key("Alt-X").Key("Enter");
  };
  const RunResult missing = RunPlotix("no_directory", "/demo", save("/proc/nosuch/x.txt"));
  const RunResult refused = RunPlotix("no_files_here", "/demo", save("/proc/x.txt"));
  ASSERT_EQ(missing.exit_code, 0) << missing.Dump();
  ASSERT_EQ(refused.exit_code, 0) << refused.Dump();
  EXPECT_FALSE(SamePixels(missing.Shot("box.png"), refused.Shot("box.png")));
}

TEST(BoxesSayWhy, SavingTheNetworkBeforeAnyEntrySaysThereIsNothing) {
  const fs::path dir = e2e::TestDir("nothing_files");
  const RunResult r = RunPlotix("nothing", "",
                             Script().Key("F3").Key("Esc").Shot("menu.png").Key("F3").Text("с").Shot("box.png").Key("Enter") +
                                 Script().Shot("after.png").Key("Alt-X").Key("Enter"));
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_FALSE(SamePixels(r.Shot("menu.png"), r.Shot("box.png")));
  EXPECT_TRUE(SamePixels(r.Shot("menu.png"), r.Shot("after.png")));
}

// --- The readable colour scheme -----------------------------------------------------------

// A copy of the program with its fonts and help in a directory of the test's own: the scheme
// is kept in the settings beside the program, which the other tests' runs must not see.
fs::path Install(const std::string& name) {
  const fs::path dir = e2e::TestDir("install_" + name);
  const fs::path program(e2e::PlotixBinary());
  fs::copy_file(program, dir / "plotix");
  for (const auto& e : fs::directory_iterator(program.parent_path()))
    if (e.path().extension() == ".ZUL" || e.path().extension() == ".HLP")
      fs::copy_file(e.path(), dir / e.path().filename());
  return dir;
}

RunResult InstalledRun(const fs::path& dir, const std::string& args, const std::string& script) {
  e2e::RunOptions o;
  o.in_dir = dir;
  o.args = e2e::Words(args);
  return e2e::Run((dir / "plotix").string(), script, o);
}

// WCAG 2 relative luminance of a colour of the picture's palette, and the ratio of two.
double Luminance(std::uint32_t rgb) {
  const auto channel = [](std::uint32_t v) {
    const double s = static_cast<double>(v & 0xFF) / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
}
double Ratio(const platform::IndexedImage& img, int a, int b) {
  const double la = Luminance(img.palette.at(a)), lb = Luminance(img.palette.at(b));
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Rect {
  int x1, y1, x2, y2;
};
// A place with text on one of the screens: the area the text lies in, and a part of it (or of
// a face drawn alike) where only what is behind the text shows.
struct TextArea {
  const char* shot;
  const char* what;
  Rect area, behind;
};

// The colours behind the text (those of `behind`), the text's (the others in `area`, a few
// stray pixels not counted) and the lowest ratio between one of each.
struct Measured {
  std::set<int> behind, text;
  double worst = 0;
  std::string Describe() const {
    std::ostringstream o;
    o << "text colours";
    for (int c : text) o << ' ' << c;
    o << " behind";
    for (int c : behind) o << ' ' << c;
    o << ", lowest ratio " << worst;
    return o.str();
  }
};
Measured Measure(const platform::IndexedImage& img, const TextArea& t) {
  Measured m;
  for (int y = t.behind.y1; y <= t.behind.y2; ++y)
    for (int x = t.behind.x1; x <= t.behind.x2; ++x)
      m.behind.insert(img.pixels.at(static_cast<std::size_t>(y) * img.width + x));
  std::map<int, int> counts;
  for (int y = t.area.y1; y <= t.area.y2; ++y)
    for (int x = t.area.x1; x <= t.area.x2; ++x)
      ++counts[img.pixels.at(static_cast<std::size_t>(y) * img.width + x)];
  for (const auto& [c, n] : counts)
    if (!m.behind.count(c) && n >= 3) m.text.insert(c);
  m.worst = 99;
  for (int f : m.text)
    for (int b : m.behind)
      m.worst = std::min(m.worst, Ratio(img, f, b));
  return m;
}

// The screens of the done-when list on the 640x350 screen: the table, the F3 menu with its
// highlight on "показать Таблицу" (whose hot letter is then inverted), the menu bar and the
// status line, help with its status line and title, the exit question's text, title and two
// buttons (one highlighted), the first value box, and the file list with its bar.
const Script kScreens = Script().Key("F5").Shot("table.png").Key("Esc").Key("F3").Shot("menu.png").Key("Esc") +
                        Script().Key("F1").Shot("help.png").Key("Esc").Key("Alt-X").Shot("box.png").Key("Esc") +
                        Script().Key("F5").Shot("input.png").Key("Esc") +
                        Script().Key("F3").Text("З").Key("Ctrl-Y").Text("@DIR@/*").Key("Enter").Key("Down") +
                        Script().Shot("files.png").Key("Esc").Key("Esc").Key("Alt-X").Key("Enter");

const TextArea kTextAreas[] = {
    {"table.png", "the result table", {42, 62, 580, 296}, {42, 270, 580, 296}},
    {"menu.png", "the highlighted item and its hot letter", {119, 42, 352, 58}, {300, 42, 352, 58}},
    {"menu.png", "an item of the F3 menu", {119, 63, 352, 79}, {300, 63, 352, 79}},
    {"menu.png", "an item of the bar and its hot letter", {124, 3, 258, 17}, {300, 63, 352, 79}},
    {"menu.png", "the status line of the menus", {2, 332, 200, 348}, {400, 332, 630, 348}},
    {"help.png", "the help text", {70, 55, 555, 278}, {545, 55, 555, 278}},
    {"help.png", "the status line of the help window", {70, 283, 555, 293}, {450, 283, 555, 293}},
    {"help.png", "the title of the help window", {80, 40, 540, 50}, {80, 40, 200, 50}},
    {"box.png", "the text of the exit question", {100, 112, 540, 168}, {100, 112, 115, 168}},
    {"box.png", "the title of the exit question", {115, 94, 530, 107}, {115, 94, 250, 107}},
    {"box.png", "the highlighted button and its hot letter", {108, 176, 533, 200}, {400, 176, 533, 200}},
    {"box.png", "the other button and its hot letter", {108, 210, 533, 234}, {400, 210, 533, 234}},
    {"input.png", "the prompt and the field of a value box", {135, 84, 420, 110}, {140, 104, 420, 110}},
    {"input.png", "the status line of a value box", {135, 118, 505, 130}, {350, 118, 505, 130}},
    {"files.png", "the file list", {44, 70, 335, 300}, {305, 70, 335, 300}},
    {"files.png", "the file list's bar", {44, 57, 335, 68}, {305, 57, 335, 68}},
};

TEST(ReadableScheme, EveryTextIsAtLeastFourAndAHalfToOneAgainstWhatIsBehindIt) {
  const fs::path dir = Install("contrast");
  const RunResult r = InstalledRun(dir, "/demo /CONTRAST", kScreens);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  for (const TextArea& t : kTextAreas) {
    const platform::IndexedImage img = r.Shot(t.shot);
    ASSERT_EQ(img.width, 640) << t.shot;
    const Measured m = Measure(img, t);
    EXPECT_FALSE(m.text.empty()) << t.what << ": no text found";
    EXPECT_GE(m.worst, 4.5) << t.what << ": " << m.Describe();
  }
}

TEST(ReadableScheme, TheMeasureFindsTheDefaultColoursTooFaint) {
  // Without the switch the screens keep the colours they had, which the same measure finds
  // below 4.5:1 where the newcomer could not read them.
  const fs::path dir = Install("default");
  const RunResult r = InstalledRun(dir, "/demo", kScreens);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  std::set<std::string> faint;
  for (const TextArea& t : kTextAreas) {
    const Measured m = Measure(r.Shot(t.shot), t);
    if (!m.text.empty() && m.worst < 4.5) faint.insert(t.what);
  }
  for (const char* what : {"the result table", "the highlighted item and its hot letter",
                           "the status line of the help window", "the file list"})
    EXPECT_TRUE(faint.count(what)) << what;
}

TEST(ReadableScheme, TheSchemeLastsUntilItIsSwitchedOff) {
  // The runs share the directory, so each pictures the table under a name of its own.
  const fs::path dir = Install("lasts");
  const auto table = [](const std::string& shot) {
    return Script().Key("F5").Shot(shot).Key("Esc").Key("Alt-X").Key("Enter");
  };
  const RunResult on = InstalledRun(dir, "/demo /contrast", table("on.png"));
  ASSERT_EQ(on.exit_code, 0) << on.Dump();
  const std::string ini = Slurp(dir / "SAVE" / "standard.ini");
  EXPECT_NE(ini.find("Contrast=Yes"), std::string::npos) << ini;
  const RunResult kept = InstalledRun(dir, "/demo", table("kept.png"));
  const RunResult off = InstalledRun(dir, "/demo /CONTRAST-", table("off.png"));
  const fs::path other = Install("fresh");
  const RunResult fresh = InstalledRun(other, "/demo", table("fresh.png"));
  ASSERT_EQ(off.exit_code, 0) << off.Dump();
  EXPECT_TRUE(SamePixels(on.Shot("on.png"), kept.Shot("kept.png")));
  EXPECT_FALSE(SamePixels(on.Shot("on.png"), off.Shot("off.png")));
  EXPECT_TRUE(SamePixels(off.Shot("off.png"), fresh.Shot("fresh.png")));
  EXPECT_NE(Slurp(dir / "SAVE" / "standard.ini").find("Contrast=No"), std::string::npos);
}

TEST(ReadableScheme, HelpKeepsItsColourAfterTheTableInBothSchemes) {
  // Help before any calculation and after the table was shown: the same help window.
  const Script steps = Script().Key("F1").Shot("before.png").Key("Esc").Key("F5").Key("Esc") +
                       Script().Key("F1").Shot("after.png").Key("Esc").Key("Alt-X").Key("Enter");
  for (const char* args : {"/demo", "/demo /CONTRAST"}) {
    SCOPED_TRACE(args);
    const fs::path dir = Install(std::string("help_") + (args[6] != 0 ? "contrast" : "default"));
    const RunResult r = InstalledRun(dir, args, steps);
    ASSERT_EQ(r.exit_code, 0) << r.Dump();
    const platform::IndexedImage before = r.Shot("before.png"), after = r.Shot("after.png");
    // The help window's text area.
    EXPECT_TRUE(e2e::SamePixelsIn(before, after, 70, 55, 555, 278));
    const Measured m = Measure(after, kTextAreas[5]);
    EXPECT_FALSE(m.text.empty());
  }
}

TEST(ReadableScheme, TheTableRowsStandApart) {
  // Between two rows of numbers a row of the table's background: the rows do not touch.
  const fs::path dir = Install("rows");
  const RunResult r = InstalledRun(dir, "/demo /CONTRAST", kScreens);
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const platform::IndexedImage img = r.Shot("table.png");
  ASSERT_EQ(img.width, 640);
  // The numbers' column of "Трудовые затраты": rows with ink, rows without.
  int runs = 0, longest = 0, run = 0;
  bool inked_before = false;
  for (int y = 110; y <= 260; ++y) {
    bool inked = false;
    for (int x = 200; x <= 265; ++x)
      inked = inked || img.pixels[static_cast<std::size_t>(y) * img.width + x] != 15;
    run = inked ? run + 1 : 0;
    longest = std::max(longest, run);
    if (inked && !inked_before) ++runs;
    inked_before = inked;
  }
  EXPECT_GE(runs, 10) << "the rows of numbers run into each other";
  EXPECT_LE(longest, 8);
}

}  // namespace
