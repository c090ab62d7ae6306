// The conventions of a terminal: --help, -h and --version answer at once, with no window and
// no display; a word the program does not know is named in one warning line and the program
// starts anyway, but a mistyped "--" option stops it; with no display at all the graphics
// error is reported with what works instead, and the program ends as the failure it is
// (within the 5 s the runs are given), its settings untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "HomeRun.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Lines;

// No display and no choice of the video made for the program: it picks the window itself.
const std::vector<std::string> kNoDisplay = {"-PLOTIX_VIDEO", "-DISPLAY", "-WAYLAND_DISPLAY"};

// What the usage must name: every switch, option and environment setting of the program.
const char* const kUsageWords[] = {
    "DEMO",         "/DEMO",         "/D",           "/DD",          "/NoHalt",     "/XMS-",
    "/XMS+",        "/SaveBack-",    "/SaveBack+",   "/ReDraw+",     "/ReDraw-",    "/Pages+",
    "/Pages-",      "/CC",           "/FONT",        "/pc",          "/HI",         "/NoMouse",
    "/VGA",         "/EGA",          "/CGA",         "/MCGA",        "/IBM8514",    "--batch",
    "--demo",       "--cp866",       "--send",       "--help",       "-h",          "--version",
    "PLOTIX_VIDEO", "PLOTIX_INPUT",  "PLOTIX_ADAPTER", "PLOTIX_MOUSE", "PLOTIX_HEAP", "PLOTIX_XMS",
    "PLOTIX_NETSHELL", "PLOTIX_LOGIN", "PLOTIX_PRINTER", "PLOTIX_PRINTER_CHARSET", "PLOTIX_PRINTER_TIMEOUT",
    "PLOTIX_DRIVE_", "TEMP", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "PLOTIX_TABLE_CHARSET",
    "SAVE/standard.ini", "plotix.err", "plotix.HLP", "plotix.dem", ".cpn",
};

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay) {
  const fs::path build = fs::path(e2e::PlotixBinary()).parent_path();
  struct Case {
    const char* args;
    bool usage;  // else the version
  } cases[] = {
      {"--help", true},          {"-h", true},          {"--version", false},
      {"/VGA --help", true},     {"--batch --help", true}, {"--version DEMO", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    e2e::RunOptions run;
    run.args = e2e::Words(c.args);
    run.headless = false;  // the window, were it opened; no display to open it on
    run.env = kNoDisplay;
    run.script = false;
    run.timeout = 5s;
    run.name = "info" + std::to_string(n++);
    const e2e::RunResult r = e2e::RunPlotix("", run);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    // No module started: the settings are not saved, there is no end report.
    EXPECT_EQ(r.out.find("Сохраняю файл инициализации"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Программа завершена"), std::string::npos) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    if (c.usage) {
      for (const char* w : kUsageWords)
        EXPECT_NE(r.out.find(w), std::string::npos) << "the usage does not name " << w;
      // Where this copy keeps its files.
      EXPECT_NE(r.out.find(build.string()), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(lines[0], "plotix " PLOTIX_VERSION);
      EXPECT_LE(lines.size(), 3u);
    }
    if (!HasFailure()) fs::remove_all(r.dir);
  }
}

TEST(CommandLine, AWordThatIsNoSwitchIsNamedOnceAndTheProgramStarts) {
  struct Case {
    std::vector<const char*> args;     // each one word of the command line (quoted)
    std::vector<const char*> warned;  // the words named in a warning, in order
    int height;                        // of the screen the program started
  } cases[] = {
      {{"/bogus", "DEMO", "--demo", "Выход", "/CCx"}, {"/bogus", "--demo", "Выход", "/CCx"}, 350},
      // Two switches in one word of the command line, as the switches are read.
      {{"/vga /HI", "/nohalt", "/xms-", "/Xms+", "/savEBack-", "/SaveBack+", "/ReDraw+", "/ReDraw-",
        "/Pages+", "/Pages-", "/CC3", "/FONT", "/PC", "/NoMouse", "/D", "/DEMO", "demo"},
       {},
       480},
      {{"/DEMOX", "-x", "/VGA"}, {"/DEMOX", "-x"}, 350},
  };
  int n = 0;
  for (const Case& c : cases) {
    e2e::RunOptions run;
    std::string trace;
    for (const char* a : c.args) {
      run.args.push_back(a);
      trace += std::string("'") + a + "' ";
    }
    SCOPED_TRACE(trace);
    run.name = "words" + std::to_string(n++);
    const e2e::RunResult r = e2e::RunPlotix(e2e::Script().Shot("start.png") + home::Leave(), run);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.Says(home::kNormalEnd)) << r.out;
    EXPECT_EQ(r.Shot("start.png").height, c.height);
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), c.warned.size()) << r.err;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind("plotix: ", 0), 0u) << lines[i];
      EXPECT_NE(lines[i].find(std::string("«") + c.warned[i] + "»"), std::string::npos) << lines[i];
    }
    if (!HasFailure()) fs::remove_all(r.dir);
  }
}

TEST(NoDisplay, TheGraphicsErrorSaysWhatWorksAndTheProgramEndsAsAFailure) {
  // A copy of the program in a folder of its own, with settings of its own beside it.
  const fs::path top = e2e::TestDir("copy");
  fs::create_directories(top / "SAVE");
  fs::copy_file(e2e::PlotixBinary(), top / "plotix");
  const std::string settings = "[Screen]\r\nClearColor=3\r\n; mine\r\n";
  std::ofstream(top / "SAVE" / "standard.ini", std::ios::binary) << settings;
  struct Case {
    const char* env;
    const char* reason;  // in the line under the error
  } cases[] = {
      {"-XDG_RUNTIME_DIR", "DISPLAY"},
      // A display that is named but is not there.
      {"DISPLAY=:5947", ":5947"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    e2e::RunOptions run;
    run.headless = false;
    run.env = kNoDisplay;
    run.env.push_back(c.env);
    run.script = false;
    run.timeout = 5s;
    run.name = "nodisplay" + std::to_string(n++);
    const e2e::RunResult r = e2e::Run((top / "plotix").string(), "", run);
    // Graphics start-up halts with exit code 1 through the exit path, and says why where a
    // script looks.
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.err.rfind("plotix: Ошибка графики : ", 0), 0u) << r.err;
    EXPECT_EQ(e2e::Slurp(top / "SAVE" / "standard.ini"), settings);
    EXPECT_EQ(r.out.find("Сохраняю файл инициализации"), std::string::npos) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    std::size_t at = 0;
    while (at < lines.size() && lines[at].rfind("Ошибка графики : ", 0) != 0)
      ++at;
    ASSERT_LT(at + 1, lines.size()) << r.out;
    const std::string& hint = lines[at + 1];
    EXPECT_NE(hint.find("PLOTIX_VIDEO=headless"), std::string::npos) << hint;
    EXPECT_NE(hint.find("--batch"), std::string::npos) << hint;
    // SDL's own drivers stay quiet about displays they cannot have.
    EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
    if (!HasFailure()) fs::remove_all(r.dir);
  }
  if (!HasFailure()) fs::remove_all(top);
}

TEST(CommandLine, AMistypedOptionStopsBeforeAnythingStarts) {
  // Without a display: a program that went on would fail later, with another message.
  const char* const cases[][2] = {
      {"--bach net.txt", "--bach"}, {"--Batch net.txt", "--Batch"}, {"DEMO --loda x", "--loda"},
      {"--batch=x", "--batch=x"},   {"/VGA --VERSION", "--VERSION"}, {"--load ''", "--load"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    e2e::RunOptions run;
    run.args = e2e::Words(c[0]);
    run.headless = false;
    run.env = kNoDisplay;
    run.script = false;
    run.timeout = 1s;
    run.name = "typo" + std::to_string(n++);
    const e2e::RunResult r = e2e::RunPlotix("", run);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1) << r.Dump();
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_GE(lines.size(), 2u) << r.err;
    EXPECT_NE(lines[0].find(c[1]), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("usage: plotix ", 0), 0u) << r.err;
    if (!HasFailure()) fs::remove_all(r.dir);
  }
}

}  // namespace

namespace {

// Keys click in the window; on a machine without a sound card (as this test's machines
// usually are) that is silence, not a page of the sound library's complaints.
TEST(Sound, WithoutASoundCardTheWindowIsQuiet) {
  if (!e2e::HaveXvfb())
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the window run is skipped";
  e2e::RunOptions run;
  run.headless = false;
  run.prefix = {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24"};
  run.env = {"-PLOTIX_VIDEO", "-SDL_AUDIODRIVER"};
  run.timeout = 60s;
  const e2e::RunResult r =
      e2e::RunPlotix(e2e::Script().Key("F9").Key("Esc").Key("F9").Key("Esc") + home::Leave(), run);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.Says(home::kNormalEnd)) << r.out;
  EXPECT_EQ(r.err, "");
  // It was the window: the graphics started.
  EXPECT_EQ(r.out.find("Ошибка графики"), std::string::npos) << r.out;
  if (!HasFailure()) fs::remove_all(r.dir);
}

}  // namespace

namespace {

// --send to a network whose spool directory is not there: said so, nothing made, exit 1.
TEST(Send, AMissingSpoolDirectoryIsNamedAndNotMade) {
  const fs::path top = e2e::TestDir("send");
  std::ofstream(top / "plain") << "x";
  struct Case {
    fs::path spool;
    const char* says;
  } cases[] = {
      {top / "net", "такого каталога сети нет"},
      {top / "no" / "such" / "net", "такого каталога сети нет"},
      {top / "plain", "не каталог"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spool);
    e2e::RunOptions run;
    run.args = {"--send", "ANNA", "the plan is ready"};
    run.env = {"PLOTIX_LOGIN=BORIS", "PLOTIX_NETSHELL=" + c.spool.string()};
    run.script = false;
    run.cwd = top;
    run.name = "send" + std::to_string(n++);
    const e2e::RunResult r = e2e::RunPlotix("", run);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find(c.spool.string()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
  }
  // Nothing was made: the missing directories are still missing, the file is still a file.
  EXPECT_FALSE(fs::exists(top / "net"));
  EXPECT_FALSE(fs::exists(top / "no"));
  EXPECT_TRUE(fs::is_regular_file(top / "plain"));
  if (!HasFailure()) fs::remove_all(top);
}

}  // namespace
