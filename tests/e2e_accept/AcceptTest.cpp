// The acceptance suite: the real program (build/plotix) run in a directory of its own with an
// input script, as a user runs it. One tour goes through every main menu item, the help
// submenu and each of its items, the help window, work entry with its prompts, the results
// submenu with the table, the chart, printing and the save dialog (new file, cancelled, file
// that exists), the version box and the exit question; it is run in 640x350, 640x480 and
// 640x200, with and without a mouse, with a small heap and without extended memory, and once
// through the SDL window under Xvfb. Further sessions check the switches of the command line.
//
// What is checked is what a user sees or gets: exit code and the normal-end report, the files
// written (equal to the batch mode's table of the same network), and screenshots: a dialog
// changes the screen, closing it gives the same screen back, the same session gives the same
// screens in every setting that must not change them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/RunSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::IndexedImage;

const char* kNormalEnd = "Программа завершена нормально. Код завершения : 0.";

using e2e::Slurp;

struct RunResult : e2e::RunResult {
  RunResult(e2e::RunResult r) : e2e::RunResult(std::move(r)) {}
  std::map<std::string, IndexedImage> shots;
  const IndexedImage& Shot(const std::string& name) {
    auto it = shots.find(name);
    if (it != shots.end()) return it->second;
    IndexedImage img;
    std::string error;
    EXPECT_TRUE(platform::ReadIndexedPng((dir / name).string(), img, &error)) << name << ": " << error;
    return shots[name] = img;
  }
};

// "@DIR@" in a script or the environment stands for the run's own directory (the runner puts
// it in): names typed in the save dialog and the printer file are given whole.

// Runs the program in a fresh directory. `prefix` goes before the command (xvfb-run).
RunResult RunPlotix(const std::string& name, const std::string& script, const std::string& args = "",
                    const std::string& env = "", const std::string& prefix = "",
                    const std::string& video = "env -u DISPLAY -u WAYLAND_DISPLAY PLOTIX_VIDEO=headless") {
  e2e::RunOptions o;
  o.name = name;
  o.args = e2e::Words(args);
  o.env = e2e::Words(env);
  o.prefix = e2e::Words(prefix);
  o.headless = video.find("headless") != std::string::npos;
  for (const std::string& w : e2e::Words(video))
    if (w.find('=') != std::string::npos && w.rfind("PLOTIX_VIDEO=", 0) != 0) o.env.push_back(w);
  return e2e::Run(PLOTIX_BIN, script, o);
}

std::string LastLine(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
    s.pop_back();
  const std::size_t nl = s.rfind('\n');
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

void ExpectNormalEnd(const RunResult& r, const std::string& what) {
  EXPECT_EQ(r.exit_code, 0) << what << "\n" << r.err;
  EXPECT_EQ(LastLine(r.out), kNormalEnd) << what << "\n" << r.out;
  EXPECT_EQ(r.err.find("input script exhausted"), std::string::npos) << what << "\n" << r.err;
}

std::string KeyLine(const std::string& name) {
  return e2e::Script().Key(name);
}
std::string TextLine(const std::string& text) {
  return e2e::Script().Text(text);
}
std::string Click(int x, int y) {
  return e2e::Script().Click(x, y);
}
std::string Shot(const std::string& name) {
  return e2e::Script().Shot(name);
}
std::string Answer(const std::string& text) {
  return KeyLine("Ctrl-Y") + TextLine(text) + KeyLine("Enter");
}
// The results submenu: item 1 table, 2 chart, 3 print, 4 save.
std::string Results(int item) {
  std::string s = KeyLine("F3") + KeyLine("Home");
  for (int i = 1; i < item; ++i)
    s += KeyLine("Down");
  return s + KeyLine("Enter");
}
const std::string kLeave = KeyLine("Alt-X") + KeyLine("Enter");

bool Same(const IndexedImage& a, const IndexedImage& b) {
  return a.width == b.width && a.height == b.height && !a.pixels.empty() && a.pixels == b.pixels;
}
// The same pixels in the rectangle x1, y1 .. x2, y2.
bool SameIn(const IndexedImage& a, const IndexedImage& b, int x1, int y1, int x2, int y2) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty() || y2 >= a.height || x2 >= a.width)
    return false;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (a.pixels[y * a.width + x] != b.pixels[y * a.width + x]) return false;
  return true;
}

struct Work {
  const char* start;
  const char* end;
  const char* duration;
  const char* workers;
};
// A network of its own: two parallel branches joined, one fractional duration.
const std::vector<Work> kNetwork = {{"0", "1", "3", "2"},
                                    {"0", "2", "5", "4"},
                                    {"1", "3", "2.5", "1"},
                                    {"2", "3", "1", "3"},
                                    {"3", "4", "4", "2"}};

// The batch mode's table of the network in the file.
std::string BatchTable(const fs::path& network) {
  e2e::RunOptions o;
  o.script = false;
  o.args = {"--batch", network.string(), "--cp866"};
  o.name = "batch_" + network.filename().string();
  const RunResult r = e2e::Run(PLOTIX_BIN, "", o);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  return r.out;
}

std::string NetworkBatchTable() {
  const fs::path file =
      fs::path(testing::TempDir()) / ("e2e_accept_network_" + std::to_string(getpid()) + ".txt");
  {
    std::ofstream out(file);
    for (const Work& w : kNetwork)
      out << w.start << ' ' << w.end << ' ' << w.duration << ' ' << w.workers << '\n';
  }
  return BatchTable(file);
}

// --- The tour --------------------------------------------------------------------------------

struct Setting {
  const char* name;
  const char* args;
  const char* env;
  int height;
  bool mouse;  // whether clicks reach the program
  // Known fault: with a heap this small the file dialog's background is not given back when
  // it closes (a band of the table stays white). False while the fault lasts.
  bool screen_back_after_file_dialog = true;
};

// Every item, every dialog, once; shots named for what they show.
std::string TourScript(const Setting& s) {
  std::string t = Shot("start.png");
  // The version box, by the highlight and Enter, then by F9 from elsewhere and by the mouse.
  t += KeyLine("Right") + KeyLine("Right") + Shot("base_version.png") + KeyLine("Enter") +
       Shot("version.png") + KeyLine("q") + Shot("after_version.png");
  t += Click(290, 8) + Shot("version_mouse.png") + Click(320, s.height / 2) + Shot("after_version_mouse.png");
  // The help submenu and each of its items, each answered by the box that there is no help.
  t += KeyLine("Right") + Shot("base_help.png") + KeyLine("Enter") + Shot("help_menu.png") + KeyLine("Esc") +
       Shot("after_help_menu.png");
  const char* items[] = {"Alt-H", "Alt-G", "Alt-O", "Alt-V", "Alt-X"};
  for (int i = 0; i < 5; ++i)
    t += KeyLine("Enter") + KeyLine(items[i]) + Shot("no_help" + std::to_string(i) + ".png") +
         KeyLine("Enter") + Shot("after_no_help" + std::to_string(i) + ".png");
  // The help window (the help file lies beside the program).
  t += KeyLine("F1") + Shot("help_window.png") + KeyLine("Down") + Shot("help_down.png") + KeyLine("Esc") +
       Shot("after_help_window.png");
  // Work entry: the prompts, the echo, the question for more, the table.
  t += KeyLine("Home") + Shot("base_work.png") + KeyLine("F5") + Shot("prompt.png");
  for (std::size_t i = 0; i < kNetwork.size(); ++i) {
    const Work& w = kNetwork[i];
    t += Answer(w.start) + Answer(w.end) + Answer(w.duration) + Answer(w.workers);
    if (i == 0) t += Shot("more.png");
    t += i + 1 < kNetwork.size() ? KeyLine("Enter") : TextLine("Н");
  }
  t += Shot("table.png") + KeyLine("Esc");
  // The results submenu and each item.
  t += KeyLine("F3") + Shot("results_menu.png") + KeyLine("Esc") + Shot("after_results_menu.png");
  t += Results(2) + Shot("chart.png");
  t += Results(1) + Shot("table_again.png") + KeyLine("Esc");
  t += Results(3) + Shot("printed.png");
  t += Results(4) + Shot("save_dialog.png") + KeyLine("Ctrl-Y") + TextLine("@DIR@/saved.txt") +
       KeyLine("Enter") + Shot("saved.png");
  t += Results(4) + KeyLine("Esc") + Shot("save_cancelled.png");
  t += Results(4) + KeyLine("Ctrl-Y") + TextLine("@DIR@/saved.txt") + KeyLine("Enter") + Shot("exists.png") +
       TextLine("С") + Shot("replaced.png");
  // The exit question answered No, then Yes.
  t += KeyLine("End") + Shot("base_exit.png") + KeyLine("Alt-X") + Shot("exit_question.png") + TextLine("н") +
       Shot("after_exit.png");
  return t + kLeave;
}

void PrintTo(const Setting& s, std::ostream* os) {
  *os << s.name;
}

class Tour : public testing::TestWithParam<Setting> {};

void CheckTour(RunResult& r, const Setting& s, const std::string& batch) {
  ExpectNormalEnd(r, s.name);
  const IndexedImage& start = r.Shot("start.png");
  ASSERT_EQ(start.width, 640) << s.name;
  ASSERT_EQ(start.height, s.height) << s.name;
  auto differs = [&](const char* a, const char* b) {
    EXPECT_FALSE(Same(r.Shot(a), r.Shot(b))) << s.name << ": " << a << " shows nothing new against " << b;
  };
  auto same = [&](const char* a, const char* b) {
    EXPECT_TRUE(Same(r.Shot(a), r.Shot(b))) << s.name << ": " << a << " is not " << b;
  };
  differs("version.png", "base_version.png");
  same("after_version.png", "base_version.png");
  if (s.mouse) {
    same("version_mouse.png", "version.png");
    same("after_version_mouse.png", "base_version.png");
  } else {
    same("version_mouse.png", "base_version.png");
    same("after_version_mouse.png", "base_version.png");
  }
  differs("base_help.png", "base_version.png");
  differs("help_menu.png", "base_help.png");
  same("after_help_menu.png", "base_help.png");
  differs("no_help0.png", "base_help.png");
  differs("no_help0.png", "help_menu.png");
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_TRUE(Same(r.Shot("no_help" + n + ".png"), r.Shot("no_help0.png"))) << s.name << " item " << i;
    EXPECT_TRUE(Same(r.Shot("after_no_help" + n + ".png"), r.Shot("base_help.png")))
        << s.name << " item " << i;
  }
  differs("help_window.png", "base_help.png");
  differs("help_down.png", "help_window.png");
  same("after_help_window.png", "base_help.png");
  differs("prompt.png", "base_work.png");
  differs("more.png", "prompt.png");
  differs("table.png", "more.png");
  differs("results_menu.png", "table.png");
  differs("chart.png", "table.png");
  // The table shown again is the table shown first, in the result window.
  const int top = s.height > 201 ? 40 : 20, bottom = s.height > 201 ? s.height - 31 : 180;
  EXPECT_TRUE(SameIn(r.Shot("table.png"), r.Shot("table_again.png"), 30, top, 612, bottom)) << s.name;
  differs("save_dialog.png", "printed.png");
  differs("exists.png", "printed.png");
  if (s.screen_back_after_file_dialog) {
    same("saved.png", "printed.png");
    same("save_cancelled.png", "printed.png");
    same("replaced.png", "printed.png");
  }
  differs("exit_question.png", "base_exit.png");
  same("after_exit.png", "base_exit.png");
  // The files written: printed and saved, each the batch mode's table of the same network.
  EXPECT_EQ(Slurp(r.dir / "printer.out"), batch) << s.name;
  EXPECT_EQ(Slurp(r.dir / "saved.txt"), batch) << s.name;
}

TEST_P(Tour, EveryItemAndDialog) {
  const Setting& s = GetParam();
  RunResult r =
      RunPlotix(s.name, TourScript(s), s.args, std::string("PLOTIX_PRINTER=@DIR@/printer.out ") + s.env);
  const std::string batch = NetworkBatchTable();
  ASSERT_FALSE(batch.empty());
  CheckTour(r, s, batch);
}

// The tour gives the same screens with and without a mouse (the cursor is not in the shots),
// with a small heap and without extended memory as in the plain run of the same mode.
TEST(TourAcrossSettings, SameScreensWhateverTheMemoryAndMouse) {
  const Setting plain{"plain350", "", "", 350, true};
  RunResult base = RunPlotix("across_plain", TourScript(plain), "", "PLOTIX_PRINTER=@DIR@/printer.out");
  ExpectNormalEnd(base, "plain");
  const Setting others[] = {{"nomouse", "", "PLOTIX_MOUSE=0", 350, false},
                            {"heap", "", "PLOTIX_HEAP=140000", 350, true},
                            {"noxms", "", "PLOTIX_XMS=0", 350, true}};
  const char* shots[] = {"start.png",       "version.png",     "help_menu.png",    "no_help0.png",
                         "help_window.png", "prompt.png",      "more.png",         "table.png",
                         "chart.png",       "save_dialog.png", "exit_question.png"};
  for (const Setting& s : others) {
    RunResult r = RunPlotix(std::string("across_") + s.name, TourScript(s), "",
                            std::string("PLOTIX_PRINTER=@DIR@/printer.out ") + s.env);
    ExpectNormalEnd(r, s.name);
    for (const char* shot : shots) {
      // The file dialog's leftover (see Setting) shows under the exit question too.
      if (!s.screen_back_after_file_dialog && std::string(shot) == "exit_question.png") continue;
      EXPECT_TRUE(Same(r.Shot(shot), base.Shot(shot))) << s.name << ": " << shot;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Tour,
    testing::Values(Setting{"vga350", "", "", 350, true}, Setting{"vga480", "/VGA /HI", "", 480, true},
                    Setting{"ega200", "/EGA", "", 200, true},
                    Setting{"nomouse_driver", "", "PLOTIX_MOUSE=0", 350, false},
                    Setting{"nomouse_driver480", "/VGA /HI", "PLOTIX_MOUSE=0", 480, false},
                    Setting{"nomouse_driver200", "/EGA", "PLOTIX_MOUSE=0", 200, false},
                    // "/NoMouse" keeps graphics start-up from touching the mouse; the
                    // application's own set-up still resets it and shows the cursor.
                    Setting{"nomouse_switch", "/NoMouse", "", 350, true},
                    Setting{"small_heap", "", "PLOTIX_HEAP=140000", 350, true},
                    Setting{"small_heap200", "/EGA", "PLOTIX_HEAP=140000", 200, true},
                    Setting{"no_xms", "", "PLOTIX_XMS=0", 350, true},
                    Setting{"no_xms480", "/VGA /HI", "PLOTIX_XMS=0", 480, true},
                    Setting{"lean", "/EGA /NoMouse", "PLOTIX_MOUSE=0 PLOTIX_HEAP=140000 PLOTIX_XMS=0", 200,
                            false}),
    [](const testing::TestParamInfo<Setting>& p) { return std::string(p.param.name); });

TEST(TourInTheSdlWindow, SameScreensAsHeadless) {
  if (!e2e::HaveXvfb())
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the real-window pass is skipped";
  const Setting s{"sdl", "", "", 350, true};
  RunResult headless = RunPlotix("sdl_headless", TourScript(s), "", "PLOTIX_PRINTER=@DIR@/printer.out");
  RunResult sdl =
      RunPlotix("sdl_window", TourScript(s), "", "PLOTIX_PRINTER=@DIR@/printer.out",
                "xvfb-run -a -s '-screen 0 1280x1024x24'", "env PLOTIX_VIDEO=sdl SDL_AUDIODRIVER=dummy");
  const std::string batch = NetworkBatchTable();
  CheckTour(sdl, s, batch);
  for (const auto& entry : fs::directory_iterator(headless.dir)) {
    const std::string name = entry.path().filename().string();
    // The replace question names the file with its directory, which differs between the runs.
    if (entry.path().extension() != ".png" || name == "exists.png") continue;
    EXPECT_TRUE(Same(sdl.Shot(name), headless.Shot(name))) << name;
  }
}

// --- The switches ----------------------------------------------------------------------------

struct ModeCase {
  const char* args;
  int width, height;
  const char* same_as;  // args of an earlier case giving the same screen, or nullptr
};

// The adapter switches and "/HI": the screen's size, and the same start screen where the
// mode is the same.
TEST(Switches, AdapterAndHiChooseTheMode) {
  const ModeCase cases[] = {
      {"", 640, 350, nullptr},          {"/VGA", 640, 350, ""},          {"/HI", 640, 350, ""},
      {"/vga /hi", 640, 480, nullptr},  {"/EGA", 640, 200, nullptr},     {"/EGA /HI", 640, 350, ""},
      {"/CGA", 320, 200, nullptr},      {"/CGA /HI", 640, 200, nullptr}, {"/MCGA", 640, 200, "/CGA /HI"},
      {"/MCGA /HI", 640, 480, nullptr}, {"/VGA /CGA", 320, 200, "/CGA"}, {"/CGA /VGA", 320, 200, "/CGA"},
  };
  std::map<std::string, IndexedImage> starts;
  for (const ModeCase& c : cases) {
    RunResult r = RunPlotix(
        "mode", Shot("start.png") + KeyLine("F9") + Shot("version.png") + KeyLine("q") + kLeave, c.args);
    ExpectNormalEnd(r, c.args);
    const IndexedImage& start = r.Shot("start.png");
    EXPECT_EQ(start.width, c.width) << c.args;
    EXPECT_EQ(start.height, c.height) << c.args;
    EXPECT_FALSE(Same(start, r.Shot("version.png"))) << c.args;
    if (c.same_as) {
      EXPECT_TRUE(Same(start, starts[c.same_as])) << c.args << " against " << c.same_as;
    }
    starts[c.args] = start;
  }
}

TEST(Switches, AnAdapterThatIsNotThereEndsWithTheGraphicsError) {
  for (const char* args : {"/IBM8514", "/IBM8514 /HI"}) {
    RunResult r = RunPlotix("ibm", Shot("start.png") + kLeave, args);
    // The program never ran: a failure, said on standard error too.
    EXPECT_EQ(r.exit_code, 1) << args << r.err;
    EXPECT_NE(r.out.find("Ошибка графики : "), std::string::npos) << args << "\n" << r.out;
    EXPECT_NE(r.err.find("plotix: Ошибка графики : "), std::string::npos) << args << "\n" << r.err;
    EXPECT_EQ(LastLine(r.out), "Программа завершена нормально. Код завершения : 1.") << args;
    EXPECT_FALSE(fs::exists(r.dir / "start.png")) << args;
  }
}

TEST(Switches, PcChoosesOtherColours) {
  RunResult plain =
      RunPlotix("pc_plain", Shot("start.png") + KeyLine("F9") + Shot("box.png") + KeyLine("q") + kLeave);
  RunResult pc =
      RunPlotix("pc", Shot("start.png") + KeyLine("F9") + Shot("box.png") + KeyLine("q") + kLeave, "/pc");
  ExpectNormalEnd(plain, "plain");
  ExpectNormalEnd(pc, "/pc");
  EXPECT_FALSE(Same(plain.Shot("start.png"), pc.Shot("start.png")));
  EXPECT_FALSE(Same(plain.Shot("box.png"), pc.Shot("box.png")));
}

// Every spelling of the demonstration switch: F5 shows the sample's table at once, the
// second F5 asks; what is saved is the batch table of the sample network.
TEST(Switches, DemonstrationInEverySpelling) {
  RunResult asked = RunPlotix("demo_none", KeyLine("F5") + Shot("f5.png") + KeyLine("Esc") + kLeave);
  ExpectNormalEnd(asked, "no switch");
  const std::string batch = BatchTable(SAMPLE_NETWORK);
  ASSERT_FALSE(batch.empty());
  IndexedImage first_table;
  for (const char* args : {"/demo", "/DEMO", "DEMO", "demo", "/D", "/d", "/DeMo /EGA"}) {
    RunResult r = RunPlotix("demo",
                            KeyLine("F5") + Shot("table.png") + KeyLine("Esc") + KeyLine("F5") +
                                Shot("asked.png") + KeyLine("Esc") + Results(4) + KeyLine("Ctrl-Y") +
                                TextLine("@DIR@/demo.txt") + KeyLine("Enter") + KeyLine("Enter") + kLeave,
                            args);
    ExpectNormalEnd(r, args);
    const bool ega = std::string(args).find("/EGA") != std::string::npos;
    if (!ega) {
      EXPECT_FALSE(Same(r.Shot("table.png"), asked.Shot("f5.png"))) << args;
      EXPECT_TRUE(Same(r.Shot("asked.png"), asked.Shot("f5.png"))) << args;
      if (first_table.pixels.empty())
        first_table = r.Shot("table.png");
      else
        EXPECT_TRUE(Same(r.Shot("table.png"), first_table)) << args;
    } else {
      EXPECT_FALSE(Same(r.Shot("table.png"), r.Shot("asked.png"))) << args;
    }
    // The second calculation was cancelled: nothing valid is left; the save dialog still
    // takes a name, the program says that nothing was saved (Enter closes that), and no
    // file is created.
    EXPECT_FALSE(fs::exists(r.dir / "demo.txt")) << args;
  }
  RunResult saved = RunPlotix("demo_saved",
                              KeyLine("F5") + KeyLine("Esc") + Results(4) + KeyLine("Ctrl-Y") +
                                  TextLine("@DIR@/demo.txt") + KeyLine("Enter") + Results(3) + kLeave,
                              "/demo", "PLOTIX_PRINTER=@DIR@/printer.out");
  ExpectNormalEnd(saved, "/demo saved");
  EXPECT_EQ(Slurp(saved.dir / "demo.txt"), batch);
  EXPECT_EQ(Slurp(saved.dir / "printer.out"), batch);
}

// A printer that fails: the error box, and the screen back after it; nothing else breaks.
TEST(Dialogs, PrinterFailureBoxInEveryMode) {
  for (const char* args : {"", "/VGA /HI", "/EGA"}) {
    RunResult r =
        RunPlotix("print_fails",
                  KeyLine("F5") + KeyLine("Esc") + KeyLine("F3") + KeyLine("Esc") + Shot("before.png") +
                      Results(3) + Shot("error.png") + KeyLine("Enter") + Shot("after.png") + kLeave,
                  std::string("/demo ") + args, "PLOTIX_PRINTER='|false'");
    ExpectNormalEnd(r, args);
    EXPECT_FALSE(Same(r.Shot("before.png"), r.Shot("error.png"))) << args;
    EXPECT_TRUE(Same(r.Shot("before.png"), r.Shot("after.png"))) << args;
  }
}

// Entry's edge answers in the prompts: a start event of 17 is asked again; 19 ends entry.
TEST(Dialogs, EntryRefusesAndEnds) {
  RunResult r = RunPlotix("entry", KeyLine("F5") + Shot("prompt.png") + Answer("17") + Shot("refused.png") +
                                       KeyLine("Enter") + Shot("again.png") + Answer("19") +
                                       Shot("ended.png") + kLeave);
  ExpectNormalEnd(r, "entry");
  EXPECT_FALSE(Same(r.Shot("prompt.png"), r.Shot("refused.png")));
  EXPECT_TRUE(Same(r.Shot("prompt.png"), r.Shot("again.png")));
  EXPECT_FALSE(Same(r.Shot("ended.png"), r.Shot("prompt.png")));
}

// The settings file written at the end records the switches of the run. The program writes
// it beside itself, so a copy of the program runs in the test's own directory.
TEST(Switches, SettingsFileRecordsTheSwitches) {
  const std::string script = Shot("start.png") + kLeave;
  struct Case {
    const char* args;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {"HaltOnMemError=Yes", "UseXMS=Yes", "ClearColor=15"}},
      {"/nohalt /xms- /CC3", {"HaltOnMemError=No", "UseXMS=No", "ClearColor=3"}},
      {"/XMS- /XMS+ /ReDraw- /CCx", {"UseXMS=Yes", "ReDrawAll=No", "UsePages=No", "ClearColor=15"}},
  };
  for (const Case& c : cases) {
    const fs::path dir = e2e::TestDir("ini");
    fs::copy_file(PLOTIX_BIN, dir / "plotix");
    e2e::RunOptions o;
    o.in_dir = dir;
    o.args = e2e::Words(c.args);
    const e2e::RunResult r = e2e::Run((dir / "plotix").string(), script, o);
    EXPECT_EQ(r.exit_code, 0) << c.args << r.Dump();
    const std::string out = r.out;
    EXPECT_NE(out.find("Сохраняю файл инициализации... Ok!"), std::string::npos) << c.args << out;
    EXPECT_EQ(LastLine(out), kNormalEnd) << c.args;
    const std::string ini = "\n" + Slurp(dir / "SAVE" / "standard.ini");
    for (const std::string& line : c.lines)
      EXPECT_NE(ini.find("\n" + line + "\r\n") == std::string::npos ? ini.find("\n" + line + "\n") : 0,
                std::string::npos)
          << c.args << ": " << line;
  }
}

}  // namespace
