// Scripted headless runs of the real program (build/plotix), each from a copy of the program in
// a directory of its own, since the configuration file "SAVE/standard.ini" and the error log
// live beside the program:
// - the configuration file written at the end of a run, key by key in its fixed order, with
//   the switches' effects; the next run reads the fonts back and rewrites everything else;
// - Scroll Lock at start, the 200-line screen, "/CC", "/ReDraw-", "/Pages+", "/XMS-" "/XMS+";
// - the desktop's stripes and the "/pc" colours on the screen;
// - "/DD" recording into plotix.dem in the temporary directory;
// - the disk error dialog when swap files cannot be written: retry, ignore, abort the
//   operation, abort the program.
//
// The dialog's picture is compared with a reviewed one in tests/golden/config; a mismatch
// writes <name>.actual.png into the build tree, PLOTIX_UPDATE_GOLDEN=1 writes the reference.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/png/Png.h"
#include "platform/types/Cp866.h"
#include "support/RunSupport.h"
#include "support/Golden.h"

namespace {

namespace fs = std::filesystem;

using e2e::Slurp;

// A copy of the program with its font and driver files, in a directory of its own.
struct Install {
  fs::path dir;
  explicit Install(const std::string& name) {
    dir = fs::path(testing::TempDir()) / ("e2e_config_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir / "tmp");
    const fs::path program(PLOTIX_BINARY);
    fs::copy_file(program, dir / "plotix");
    for (const auto& e : fs::directory_iterator(program.parent_path()))
      if (e.path().extension() == ".ZUL") fs::copy_file(e.path(), dir / e.path().filename());
  }
  fs::path Ini() const { return dir / "SAVE" / "standard.ini"; }
  // The configuration file's own name as the program writes it: the DOS form of its path.
  std::string IniDosName() const {
    std::string s = "C:" + Ini().string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
  }
};

struct RunResult {
  int exit_code = -1;
  std::string out, err;
};

struct RunOptions {
  RunOptions(std::string a = "", std::string e = "", int kb = 0)
      : args(std::move(a)), env(std::move(e)), file_limit_kb(kb) {}
  std::string args;
  std::string env;
  // Largest file the program may write, in kilobytes (0: no limit). The operating system
  // refuses a longer write whoever asks, so swap files fail the same when the tests run as root.
  int file_limit_kb;
};

RunResult RunPlotix(const Install& in, const std::string& script, const RunOptions& o = RunOptions()) {
  e2e::RunOptions run;
  run.in_dir = in.dir;
  run.args = e2e::Words(o.args);
  run.env = e2e::Words(o.env);
  if (o.file_limit_kb > 0)
    run.prefix = {"sh", "-c", "trap '' XFSZ; ulimit -f " + std::to_string(o.file_limit_kb) + "; exec \"$0\" \"$@\""};
  const e2e::RunResult result = e2e::Run((in.dir / "plotix").string(), script, run);
  RunResult r;
  r.exit_code = result.exit_code;
  r.out = result.out;
  r.err = result.err;
  return r;
}

std::string Key(const std::string& name) {
  return e2e::Script().Key(name);
}
std::string Text(const std::string& letters) {
  return e2e::Script().Text(letters);
}
std::string Shot(const std::string& file) {
  return e2e::Script().Shot(file);
}
// Alt-X and Yes, the default button of the exit question.
std::string Leave() {
  return Key("Alt-X") + Key("Enter");
}

// The lines of a CP866 file with CR LF line ends, in UTF-8; a line end other than CR LF
// shows as a line with "<LF>" at its end.
std::vector<std::string> IniLines(const fs::path& p) {
  const std::string bytes = Slurp(p);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    else
      line += "<LF>";
    lines.push_back(cp866::ToUtf8(line));
    start = end + 1;
  }
  return lines;
}

void WriteIni(const fs::path& p, const std::vector<std::string>& lines) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  for (const auto& l : lines)
    out << cp866::FromUtf8(l) << "\r\n";
}

// The file a run leaves on a 350-line screen, key by key in the order of the settings' table,
// with the values of the program's own state at the end: the set-up's key click of 5 ms and
// ClearColor 15, its SaveBack on and ReDrawAll off, the desktop's stripes, the font defaults.
// The keys the caller names get the values given.
std::vector<std::string> ExpectedIni(const Install& in, const std::map<std::string, std::string>& values = {},
                                     bool fonts = true) {
  std::vector<std::pair<std::string, std::string>> sections = {
      {"[Пользователь]", ""},
      {"Файл конфигурации", in.IniDosName()},
      {"", ""},
      {"[Каталоги]", ""},
      {"Картинки", ""},
      {"", ""},
      {"[VMM]", ""},
      {"HaltOnMemError", "Yes"},
      {"MsgOnMemError", "Yes"},
      {"MinReserve", "4096"},
      {"ReservedMemory", "65520"},
      {"UseXMS", "Yes"},
      {"", ""},
      {"[GDI]", ""},
      {"SaveBack", "Yes"},
      {"ReDrawAll", "No"},
      {"UsePages", "Yes"},
      {"", ""},
      {"[Звук]", ""},
      {"Звук", "Yes"},
      {"Длительность", "5"},
      {"Частота", "360"},
      {"", ""},
      {"[Screen]", ""},
      {"ClearColor", "15"},
      {"DoPattern", "No"},
      {"Contrast", "No"},
      {"", ""},
  };
  if (fonts) {
    const std::vector<std::pair<std::string, std::string>> font_lines = {
        {"[Шрифты]", ""},
        {"Пропорциональные шрифты", "Yes"},
        {"Шрифт просмотра", "0"},
        {"Шрифт помощи", "5"},
        {"Шрифт редактора", "0"},
        {"Шрифт меню", "1"},
        {"Шрифт выбора файла", "2"},
        {"Шрифт диалогов(сообщений)", "1"},
        {"Шрифт заголовков окон", "0"},
        {"FontExt", ".ZUL"},
        {"", ""},
    };
    sections.insert(sections.end(), font_lines.begin(), font_lines.end());
  }
  const std::vector<std::pair<std::string, std::string>> tail = {
      {"[Помощь]", ""},
      {"Ширина окна", "522"},
      {"Высота окна", "120"},
      {"Пол", "4"},
      {"Заголовок окна", "Помогите !!!"},
      {"", ""},
      {"[Математика]", ""},
      // The precision, 0.0001, left-aligned in 18 columns.
      {"Точность вывода чисел", "0.0001            "},
      {"", ""},
      {"[Принтер]", ""},
      {"Тип", "1"},
      {";Пока поддерживается только Epson", ""},
      {";Epson=1", ""},
      {";DeskJet=2", ""},
      {";LaserJet=3", ""},
  };
  sections.insert(sections.end(), tail.begin(), tail.end());
  std::vector<std::string> lines;
  for (auto [key, value] : sections) {
    if (key.empty() || key[0] == '[' || key[0] == ';') {
      lines.push_back(key);
      continue;
    }
    if (auto it = values.find(key); it != values.end()) value = it->second;
    lines.push_back(key + "=" + value);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines)
    s += l + "\n";
  return s;
}

constexpr const char* kSaving = "Сохраняю файл инициализации... Ok!";
constexpr const char* kNormalEnd = "Программа завершена нормально. Код завершения : 0.";

// The text written at the end: the saving, then the exit report.
void ExpectNormalEnd(const RunResult& r) {
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::size_t saving = r.out.find(kSaving);
  const std::size_t report = r.out.find(kNormalEnd);
  ASSERT_NE(saving, std::string::npos) << r.out;
  ASSERT_NE(report, std::string::npos) << r.out;
  EXPECT_LT(saving, report);
}

// --- The configuration file ---------------------------------------------------------------------

TEST(ConfigFile, FirstRunWritesEveryKeyInOrderWithTheSwitchesEffects) {
  for (const std::string args : {"/nohalt /xms-", "/NoHalt /XMS-", "/NOHALT /xMs-"}) {
    Install in("first_run");
    const RunResult r = RunPlotix(in, Leave(), {args});
    ExpectNormalEnd(r);
    EXPECT_EQ(Joined(IniLines(in.Ini())),
              Joined(ExpectedIni(in, {{"HaltOnMemError", "No"}, {"UseXMS", "No"}})))
        << args;
  }
}

TEST(ConfigFile, SecondRunReadsTheFontsBackAndRewritesEverythingElse) {
  Install in("second_run");
  ExpectNormalEnd(RunPlotix(in, Leave(), {"/nohalt /xms-"}));
  // The user edits the file between the runs: two fonts and two other keys.
  std::vector<std::string> lines = IniLines(in.Ini());
  for (auto& l : lines) {
    if (l == "Шрифт меню=1") l = "Шрифт меню=0";
    if (l == "Шрифт заголовков окон=0") l = "Шрифт заголовков окон=3";
    if (l == "Длительность=5") l = "Длительность=99";
    if (l == "ClearColor=15") l = "ClearColor=4";
  }
  WriteIni(in.Ini(), lines);

  ExpectNormalEnd(RunPlotix(in, Leave()));
  const std::vector<std::string> second = IniLines(in.Ini());
  EXPECT_EQ(Joined(second), Joined(ExpectedIni(in, {{"Шрифт меню", "0"}, {"Шрифт заголовков окон", "3"}})));

  // A third run has nothing to change.
  ExpectNormalEnd(RunPlotix(in, Leave()));
  EXPECT_EQ(Joined(IniLines(in.Ini())), Joined(second));
}

TEST(ConfigFile, ScrollLockAtStartWritesTheSoundOff) {
  Install in("scroll_lock");
  ExpectNormalEnd(RunPlotix(in, "lock scroll on\n" + Leave()));
  EXPECT_EQ(Joined(IniLines(in.Ini())), Joined(ExpectedIni(in, {{"Звук", "No"}})));
}

TEST(ConfigFile, TwoHundredLineScreenNeitherReadsNorWritesTheFonts) {
  Install in("ega");
  ExpectNormalEnd(RunPlotix(in, Leave(), {"/EGA"}));
  EXPECT_EQ(Joined(IniLines(in.Ini())), Joined(ExpectedIni(in, {}, false)));

  // A font section already in the file stays exactly as it was.
  Install again("ega_kept");
  const std::vector<std::string> fonts = {"[Шрифты]", "Шрифт меню=7", "Шрифт просмотра=9", "FontExt=.CHR"};
  WriteIni(again.Ini(), fonts);
  ExpectNormalEnd(RunPlotix(again, Leave(), {"/EGA"}));
  const std::vector<std::string> lines = IniLines(again.Ini());
  ASSERT_GE(lines.size(), fonts.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), fonts);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[Шрифты]"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Пропорциональные шрифты=Yes"), 0);
}

struct SwitchCase {
  std::string args;
  std::map<std::string, std::string> values;
};

TEST(ConfigFile, SwitchesShowInTheValuesWritten) {
  const SwitchCase cases[] = {
      {"/CC3", {{"ClearColor", "3"}}},
      {"/cc9", {{"ClearColor", "9"}}},
      {"/CCx", {}},
      {"/CC", {}},
      {"/XMS- /XMS+", {}},
      {"/ReDraw-", {{"UsePages", "No"}}},
      {"/ReDraw- /Pages+", {}},
      {"/Pages-", {{"UsePages", "No"}}},
      // The set-up turns the backgrounds on after the switches have been applied.
      {"/SaveBack-", {}},
      {"/SaveBack+", {}},
      // The pages follow ReDrawAll as it stands when the switches are applied; the set-up
      // turns ReDrawAll off afterwards.
      {"/ReDraw+", {}},
      {"/ReDraw+ /Pages-", {{"UsePages", "No"}}},
  };
  for (const auto& c : cases) {
    Install in("switches");
    ExpectNormalEnd(RunPlotix(in, Leave(), {c.args}));
    EXPECT_EQ(Joined(IniLines(in.Ini())), Joined(ExpectedIni(in, c.values))) << c.args;
  }
}

// "/FONT" puts the menus back on font 1 whatever the settings file says.
TEST(ConfigFile, FontSwitchOverridesTheMenuFontOfTheFile) {
  Install in("font_switch");
  ExpectNormalEnd(RunPlotix(in, Leave()));
  std::vector<std::string> lines = IniLines(in.Ini());
  for (auto& l : lines)
    if (l == "Шрифт меню=1") l = "Шрифт меню=0";
  WriteIni(in.Ini(), lines);
  ExpectNormalEnd(RunPlotix(in, Leave()));
  EXPECT_EQ(Joined(IniLines(in.Ini())), Joined(ExpectedIni(in, {{"Шрифт меню", "0"}})));
  ExpectNormalEnd(RunPlotix(in, Leave(), {"/font"}));
  EXPECT_EQ(Joined(IniLines(in.Ini())), Joined(ExpectedIni(in, {})));
}

TEST(ConfigFile, NetworkShellIsNoted) {
  Install in("netware");
  fs::create_directories(in.dir / "net");
  ExpectNormalEnd(RunPlotix(in, Leave(),
                            {"", "PLOTIX_NETSHELL='" + (in.dir / "net").string() + "' PLOTIX_LOGIN=ANNA"}));
  std::vector<std::string> expected = ExpectedIni(in);
  expected.insert(expected.end(), {"", "[Netware]", "Use=Yes"});
  EXPECT_EQ(Joined(IniLines(in.Ini())), Joined(expected));
}

// --- The screen -----------------------------------------------------------------------------------

TEST(Desktop, FifteenStripesOfTwentyThreeLines) {
  Install in("stripes");
  ExpectNormalEnd(RunPlotix(in, Shot("start.png") + Leave()));
  platform::IndexedImage img;
  std::string error;
  ASSERT_TRUE(platform::ReadIndexedPng((in.dir / "start.png").string(), img, &error)) << error;
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 350);
  // The strip left of the windows, between the menu bar and the status line: line y is in
  // stripe y div 23, drawn in colour stripe + 1.
  int checked = 0;
  for (int y = 40; y < 300; ++y)
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(img.pixels[y * img.width + x], y / 23 + 1) << x << ", " << y;
      ++checked;
    }
  EXPECT_EQ(checked, 2600);
}

int CountColour(const platform::IndexedImage& img, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      n += img.pixels[y * img.width + x] == colour;
  return n;
}

TEST(Desktop, PcSwitchDrawsTheHotLettersOfBoxesInYellow) {
  platform::IndexedImage standard, pc;
  for (auto [args, img] : {std::pair{"", &standard}, std::pair{"/pc", &pc}}) {
    Install in("pc");
    ExpectNormalEnd(RunPlotix(in, Key("Alt-X") + Shot("question.png") + Key("Enter"), {args}));
    std::string error;
    ASSERT_TRUE(platform::ReadIndexedPng((in.dir / "question.png").string(), *img, &error)) << error;
  }
  // Inside the exit question: the hot letter of "Нет" in light red normally; with "/pc" in
  // yellow, and no light red is left.
  constexpr int x1 = 100, y1 = 100, x2 = 540, y2 = 245;
  EXPECT_GT(CountColour(standard, x1, y1, x2, y2, 12), 0);
  EXPECT_EQ(CountColour(pc, x1, y1, x2, y2, 12), 0);
}

// --- Recording ------------------------------------------------------------------------------------

TEST(Recording, DdRecordsEveryKeyOfTheSession) {
  Install in("record");
  ExpectNormalEnd(RunPlotix(in, Text("a") + "wait 300\n" + Text("b") + Leave(), {"/DD"}));
  const std::string dem = Slurp(in.dir / "tmp" / "plotix.dem");
  ASSERT_EQ(dem.size(), 4u * 4u);
  auto word = [&](std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(dem[at]) |
                                     static_cast<std::uint8_t>(dem[at + 1]) << 8);
  };
  const std::int16_t keys[] = {'a', 'b', -45, 13};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(word(4 * i), keys[i]) << i;
  // The pause before "b" holds the 300 ms the script waited (and the settling after "a").
  EXPECT_GE(static_cast<std::uint16_t>(word(4 + 2)), 300);
  EXPECT_LT(static_cast<std::uint16_t>(word(4 + 2)), 600);
}

TEST(Recording, DdWithDemoRecordsNothing) {
  Install in("record_demo");
  ExpectNormalEnd(RunPlotix(in, Text("a") + Leave(), {"/DD /DEMO"}));
  EXPECT_FALSE(fs::exists(in.dir / "tmp" / "plotix.dem"));
}

// --- The disk error dialog ------------------------------------------------------------------------

// A heap that makes window backgrounds go to swap files, no extended memory, and swap files
// that cannot grow beyond 24 KB (a screen shot stays below that).
RunOptions NoSwap(const std::string& args = "") {
  return {args, "PLOTIX_HEAP=150000 PLOTIX_XMS=0", 24};
}

int DialogsLogged(const Install& in) {
  const std::string log = cp866::ToUtf8(Slurp(in.dir / "plotix.err"));
  int n = 0;
  for (std::size_t at = 0;
       (at = log.find("WHERE: grMemIOErrorFunc from module VMM", at)) != std::string::npos; ++at)
    ++n;
  return n;
}

using e2e::SamePixels;

platform::IndexedImage ReadShot(const Install& in, const std::string& name) {
  platform::IndexedImage img;
  std::string error;
  EXPECT_TRUE(platform::ReadIndexedPng((in.dir / name).string(), img, &error)) << error;
  return img;
}

testing::AssertionResult MatchesGolden(const std::string& name, const platform::IndexedImage& actual) {
  return e2e::MatchesGolden("config", name, actual);
}

// Answers every disk error dialog that may come up meanwhile with "ignore" (a letter that
// does nothing where no dialog is up).
std::string IgnoreAny() {
  std::string s;
  for (int i = 0; i < 4; ++i)
    s += Text("И");
  return s;
}

TEST(DiskError, RetryAsksAgainAndAbortingTheProgramEnds) {
  Install in("disk_retry");
  // The windows of the set-up cannot keep their backgrounds in swap files: the dialog comes
  // up during the start, retry offered first.
  const RunResult r =
      RunPlotix(in, Shot("box.png") + Text("П") + Shot("again.png") + Text("Р"), NoSwap());
  const auto box = ReadShot(in, "box.png");
  EXPECT_TRUE(MatchesGolden("disk_error_box", box));
  // Retry repeats the failed step, which fails again: the same dialog once more.
  EXPECT_TRUE(SamePixels(box, ReadShot(in, "again.png")));
  EXPECT_EQ(DialogsLogged(in), 2);
  // Aborting the program ends it with the error as a run-time error, after saving the settings.
  EXPECT_EQ(r.exit_code, 101) << r.out << r.err;
  EXPECT_NE(r.out.find("ОШИБКА 101"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kSaving), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(in.Ini()));
}

TEST(DiskError, IgnoreAndAbortTheOperationGoOn) {
  const std::pair<std::string, std::string> answers[] = {{"И", "ignore"}, {"О", "abort_operation"}};
  for (const auto& [answer, name] : answers) {
    Install in("disk_ignore");
    const RunResult r = RunPlotix(in,
                                  Text(answer) + Shot("next.png") + IgnoreAny() + Key("Alt-X") +
                                      IgnoreAny() + Key("Enter") + IgnoreAny(),
                                  NoSwap());
    ExpectNormalEnd(r);
    EXPECT_GE(DialogsLogged(in), 2) << answer;
    // The program went on to the next step that fails; its dialog offers the button chosen last.
    EXPECT_TRUE(MatchesGolden("disk_error_box_after_" + name, ReadShot(in, "next.png"))) << answer;
  }
}

TEST(DiskError, NoDialogWhenSwapFilesCanBeWritten) {
  Install in("disk_fine");
  ExpectNormalEnd(
      RunPlotix(in, Key("F9") + Key("Esc") + Leave(), {"", "PLOTIX_HEAP=150000 PLOTIX_XMS=0"}));
  EXPECT_EQ(DialogsLogged(in), 0);
}

}  // namespace

namespace {

TEST(ConfigFile, EndingInsideADialogThatLendsTheViewerAFontKeepsTheViewersOwn) {
  // The file dialog and help show their lists in fonts of their own; a program that ends
  // while one of them is open (here its script runs out: the normal exit path, code 3)
  // writes the viewer's own font, not the one it had lent.
  struct Case {
    const char* name;
    std::string steps;
  } cases[] = {
      {"file_dialog", Key("F3") + Key("End") + Key("Enter")},
      {"help", Key("F1")},
  };
  for (const Case& c : cases) {
    Install in(std::string("lent_font_") + c.name);
    fs::copy_file(fs::path(PLOTIX_BINARY).parent_path() / "plotix.HLP", in.dir / "plotix.HLP");
    const RunResult r = RunPlotix(in, c.steps + Shot("inside.png"));
    EXPECT_EQ(r.exit_code, 3) << c.name << ": " << r.err;
    ASSERT_TRUE(fs::exists(in.dir / "inside.png")) << c.name;
    const std::vector<std::string> lines = IniLines(in.Ini());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Шрифт просмотра=0"), lines.end()) << c.name;
  }
}

}  // namespace
