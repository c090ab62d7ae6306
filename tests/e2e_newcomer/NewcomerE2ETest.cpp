// What a newcomer meets, on the real binary run headless and typed as a person types: the hot
// letters reached from a keyboard on its Latin layout, the main menu's keys and bar reached
// while the result table is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunResult;
using e2e::SamePixels;
using e2e::Script;
using e2e::Slurp;

RunResult Plotix(const std::string& name, const std::string& args, const std::string& script,
                 const std::vector<std::string>& env = {}) {
  e2e::RunOptions o;
  o.name = name;
  o.args = e2e::Words(args);
  o.env = env;
  return e2e::RunPlotix(script, o);
}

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
  const RunResult r = Plotix("latin", "/demo",
                             Script().Key("F5").Key("Esc").Key("F3").Key("p") + Name(dir / "by_p.txt") +
                                 Script().Key("F3").Text("З") + Name(dir / "by_ze.txt") +
                                 Script().Key("Alt-X").Key("y").Key("Alt-X").Key("l"));
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  const std::string table = Slurp(SAMPLE_TABLE);
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(Slurp(dir / "by_p.txt"), Slurp(dir / "by_ze.txt"));
  EXPECT_FALSE(Slurp(dir / "by_p.txt").empty());
  // Upper case works as well: Shift-D is В, the version box, closed by any key.
  const RunResult upper = Plotix("latin_upper", "", Script().Key("D").Shot("version.png").Key("Esc") +
                                                        Script().Key("F9").Shot("f9.png").Key("Esc") +
                                                        Script().Key("Alt-X").Key("L"));
  ASSERT_EQ(upper.exit_code, 0) << upper.Dump();
  EXPECT_TRUE(SamePixels(upper.Shot("version.png"), upper.Shot("f9.png")));
}

TEST(TableHandsOver, AltXWhileTheTableShowsAsksTheExitQuestion) {
  const RunResult at_once = Plotix("at_once", "/demo", Script().Key("F5").Key("Alt-X").Shot("q.png").Key("Enter"));
  ASSERT_EQ(at_once.exit_code, 0) << at_once.Dump();
  const RunResult after_esc =
      Plotix("after_esc", "/demo", Script().Key("F5").Key("Esc").Key("Alt-X").Shot("q.png").Key("Enter"));
  ASSERT_EQ(after_esc.exit_code, 0) << after_esc.Dump();
  EXPECT_TRUE(SamePixels(at_once.Shot("q.png"), after_esc.Shot("q.png")));
}

TEST(TableHandsOver, F3F9AndABarClickActAsAtTheMenu) {
  // The table shown again from the submenu, then the bar's F3 item clicked: the submenu opens.
  const RunResult click = Plotix("click", "/demo",
                                 Script().Key("F5").Key("Esc").Key("F3").Text("Т").Shot("table.png") +
                                     Script().Click(kResultsX, kResultsY).Shot("submenu.png").Key("Esc") +
                                     Script().Key("Alt-X").Key("Enter"));
  ASSERT_EQ(click.exit_code, 0) << click.Dump();
  const RunResult keys = Plotix("keys", "/demo",
                                Script().Key("F5").Key("F3").Shot("submenu.png").Key("Esc") +
                                    Script().Key("F3").Text("Т").Key("F9").Shot("version.png").Key("Esc") +
                                    Script().Key("Alt-X").Key("Enter"));
  ASSERT_EQ(keys.exit_code, 0) << keys.Dump();
  const RunResult menu = Plotix("menu", "/demo",
                                Script().Key("F5").Key("Esc").Key("F3").Shot("submenu.png").Key("Esc") +
                                    Script().Key("F9").Shot("version.png").Key("Esc") +
                                    Script().Key("Alt-X").Key("Enter"));
  ASSERT_EQ(menu.exit_code, 0) << menu.Dump();
  EXPECT_FALSE(SamePixels(click.Shot("table.png"), click.Shot("submenu.png")));
  EXPECT_TRUE(SamePixels(click.Shot("submenu.png"), menu.Shot("submenu.png")));
  EXPECT_TRUE(SamePixels(keys.Shot("submenu.png"), menu.Shot("submenu.png")));
  EXPECT_TRUE(SamePixels(keys.Shot("version.png"), menu.Shot("version.png")));
}

TEST(TableHandsOver, TheViewersOwnKeysStillScrollTheTable) {
  const RunResult r = Plotix("own_keys", "/demo",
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
  const RunResult r = Plotix("comma", "",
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
  const RunResult missing = Plotix("missing", "/demo", PrintAndShoot("box.png") + Script().Key("Alt-X").Key("Enter"),
                                   {complaint("lp: Error - The printer or class does not exist")});
  ASSERT_EQ(missing.exit_code, 0) << missing.Dump();
  const RunResult again = Plotix("again", "/demo", PrintAndShoot("box.png") + Script().Key("Alt-X").Key("Enter"),
                                 {complaint("lp: Error - The printer or class does not exist")});
  const RunResult other = Plotix("other", "/demo", PrintAndShoot("box.png") + Script().Key("Alt-X").Key("Enter"),
                                 {complaint("lp: Error - The printer is paused")});
  const RunResult silent =
      Plotix("silent", "/demo", PrintAndShoot("box.png") + Script().Key("Alt-X").Key("Enter"), {"PLOTIX_PRINTER=|false"});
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
  const RunResult absent = Plotix("absent", "", open + Script().Key("Alt-X").Key("Enter"));
  fs::create_directory(dir / "net.txt");
  const RunResult directory = Plotix("directory", "", open + Script().Key("Alt-X").Key("Enter"));
  ASSERT_EQ(absent.exit_code, 0) << absent.Dump();
  ASSERT_EQ(directory.exit_code, 0) << directory.Dump();
  EXPECT_FALSE(SamePixels(absent.Shot("box.png"), directory.Shot("box.png")));
}

TEST(BoxesSayWhy, SavingTheNetworkBeforeAnyEntrySaysThereIsNothing) {
  const fs::path dir = e2e::TestDir("nothing_files");
  const RunResult r = Plotix("nothing", "",
                             Script().Key("F3").Key("Esc").Shot("menu.png").Key("F3").Text("с").Shot("box.png").Key("Enter") +
                                 Script().Shot("after.png").Key("Alt-X").Key("Enter"));
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_FALSE(SamePixels(r.Shot("menu.png"), r.Shot("box.png")));
  EXPECT_TRUE(SamePixels(r.Shot("menu.png"), r.Shot("after.png")));
}

}  // namespace
