// Where a user's files go: a relative name typed in the save dialog lands in the directory the
// program was started from, for the program in its build tree and for an installed copy
// (cmake --install into a prefix of the test's own), while the program's own files stay
// where they were: the settings and the error log in the program's (user) directory, or
// installed in the user's configuration and state directories, the help file and the fonts
// read from its data directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "HomeRun.h"

namespace {

namespace fs = std::filesystem;
using e2e::Script;

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string BatchTable() {
  e2e::RunOptions run;
  run.args = {"--batch", "--demo", "--cp866"};
  run.script = false;
  run.name = "batch";
  const e2e::RunResult r = e2e::RunPlotix("", run);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

// The sample table saved under a relative name, then the help window (its text, in the help
// font read from a font file, shot into the run's directory), then leaving.
Script SaveAndHelp(const std::string& name) {
  Script s;
  for (const char* key : {"F5", "Esc", "F3", "Home", "Down", "Down", "Down", "Enter", "Ctrl-Y"})
    s.Key(key);
  return s.Text(name).Key("Enter").Key("F1").Shot("@DIR@/help.png").Key("Esc") + home::Leave();
}

struct Layout {
  const char* name;  // also the name of the run: no blanks (shot takes one word)
  fs::path program;
  fs::path user;  // the program's directory for what it writes
  fs::path log;   // where its error log goes
  std::vector<std::string> env;
};

TEST(WorkDirectory, ARelativeNameLandsWhereTheUserWorksAndTheProgramsFilesStay) {
  const fs::path top = e2e::TestDir("workdir");
  // The installed copy, in a prefix of this test's own, its user directory below a home of
  // its own too.
  const fs::path prefix = top / "prefix";
  e2e::RunOptions install;
  install.args = {"--install", PLOTIX_BUILD_DIR, "--prefix", prefix.string()};
  install.script = false;
  install.name = "install";
  const e2e::RunResult installed = e2e::Run(CMAKE_COMMAND, "", install);
  ASSERT_EQ(installed.exit_code, 0) << installed.Dump();
  const fs::path home_dir = top / "home";
  fs::create_directories(home_dir);
  const fs::path build = fs::path(e2e::PlotixBinary()).parent_path();
  const Layout layouts[] = {
      {"build", e2e::PlotixBinary(), build, build, {}},
      {"installed",
       prefix / "bin/plotix",
       home_dir / ".config/plotix",
       home_dir / ".local/state/plotix",
       {"-XDG_DATA_HOME", "-XDG_CONFIG_HOME", "-XDG_STATE_HOME", "HOME=" + home_dir.string()}},
  };
  const std::string table = BatchTable();
  ASSERT_FALSE(table.empty());

  // The help window as the program shows it started in its own directory (saving under a
  // whole name, not to leave a file there).
  e2e::RunOptions ref;
  ref.cwd = build;
  ref.args = {"DEMO"};
  ref.name = "reference";
  const e2e::RunResult reference = e2e::RunPlotix(SaveAndHelp("@DIR@/plan.txt"), ref);
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  const platform::IndexedImage help = reference.Shot("help.png");

  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const fs::path work = top / (std::string("my work ") + l.name);  // a name with a blank
    fs::create_directories(work);
    const fs::path ini = l.user / "SAVE" / "standard.ini";

    e2e::RunOptions run;
    run.args = {"DEMO"};
    run.env = l.env;
    run.cwd = work;
    run.name = l.name;
    const e2e::RunResult r = e2e::Run(l.program.string(), SaveAndHelp("plan.txt"), run);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.Says(home::kNormalEnd)) << r.out;
    // The table is in the user's directory, and nothing else is.
    EXPECT_EQ(Entries(work), std::vector<std::string>{"plan.txt"});
    EXPECT_TRUE(e2e::Slurp(work / "plan.txt") == table) << "plan.txt is not the sample's table";
    // The settings were saved in the program's directory (a file that holds them already is
    // left as it is), and the help window showed the help file in its font as it does started
    // from there.
    EXPECT_TRUE(r.Says("Сохраняю файл инициализации... Ok!")) << r.out;
    ASSERT_TRUE(fs::exists(ini));
    EXPECT_TRUE(e2e::SamePixels(r.Shot("help.png"), help));

    // A heap too small for the memory manager's reserve writes an entry to the error log: in
    // the program's directory (or where the desktop keeps logs), not the user's.
    const fs::path log = l.log / "plotix.err";
    const auto log_size = fs::exists(log) ? fs::file_size(log) : 0;
    e2e::RunOptions small = run;
    small.env.push_back("PLOTIX_HEAP=40000");
    small.name = std::string(l.name) + "-small";
    const e2e::RunResult s =
        e2e::Run(l.program.string(), Script().Key("F5").Key("Esc") + home::Leave(), small);
    EXPECT_EQ(s.exit_code, 0) << s.err;
    ASSERT_TRUE(fs::exists(log));
    EXPECT_GT(fs::file_size(log), log_size);
    EXPECT_EQ(Entries(work), std::vector<std::string>{"plan.txt"});
  }
  fs::remove(fs::path(PLOTIX_BUILD_DIR) / "install_manifest.txt");
  if (!HasFailure()) fs::remove_all(top);
}

}  // namespace
