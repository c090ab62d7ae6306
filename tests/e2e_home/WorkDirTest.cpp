// Where a user's files go: a relative name typed in the save dialog lands in the directory the
// program was started from, for the program in its build tree and for an installed copy
// (cmake --install into a prefix of the test's own), while the program's own files stay
// where they were: the settings and the error log in the program's (user) directory, the
// help file and the fonts read from its data directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "HomeRun.h"

namespace {

namespace fs = std::filesystem;
using home::Key;
using home::Text;

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string BatchTable(const fs::path& top) {
  home::Run run;
  run.args = "--batch --demo --cp866";
  run.cwd = run.files = top / "batch";
  fs::create_directories(run.cwd);
  e2e::RunResult r = home::Start(run);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

// The sample table saved under a relative name, then the help window (its text, in the help
// font read from a font file), then leaving.
std::string SaveAndHelp(const std::string& name, const fs::path& files) {
  return Key("F5") + Key("Esc") + Key("F3") + Key("Home") + Key("Down") + Key("Down") + Key("Down") +
         Key("Enter") + Key("Ctrl-Y") + Text(name) + Key("Enter") + Key("F1") +
         home::Shot((files / "help.png").string()) + Key("Esc") + home::Leave();
}

struct Layout {
  const char* name;  // also the folder of the run's files: no blanks (shot takes one word)
  fs::path program;
  fs::path user;  // the program's directory for what it writes
  std::string prefix;
};

TEST(WorkDirectory, ARelativeNameLandsWhereTheUserWorksAndTheProgramsFilesStay) {
  const fs::path top = home::FreshDir("workdir");
  // The installed copy, in a prefix of this test's own, its user directory below a home of
  // its own too.
  const fs::path prefix = top / "prefix";
  const std::string install = std::string("'" CMAKE_COMMAND "' --install '" PLOTIX_BUILD_DIR "' --prefix '") +
                              prefix.string() + "' > '" + (top / "install.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << e2e::Slurp(top / "install.log");
  const fs::path home_dir = top / "home";
  fs::create_directories(home_dir);
  const fs::path build = fs::path(PLOTIX_BIN).parent_path();
  const Layout layouts[] = {
      {"build", PLOTIX_BIN, build, ""},
      {"installed", prefix / "bin/plotix", home_dir / ".local/share/plotix",
       "env -u XDG_DATA_HOME HOME='" + home_dir.string() + "'"},
  };
  const std::string table = BatchTable(top);
  ASSERT_FALSE(table.empty());

  // The help window as the program shows it started in its own directory (saving under a
  // whole name, not to leave a file there).
  const fs::path ref_files = top / "reference";
  home::Run ref;
  ref.script = SaveAndHelp((ref_files / "plan.txt").string(), ref_files);
  ref.cwd = build;
  ref.files = ref_files;
  ref.args = "DEMO";
  e2e::RunResult reference = home::Start(ref);
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  const platform::IndexedImage help = reference.Shot("help.png");

  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const fs::path work = top / (std::string("my work ") + l.name);  // a name with a blank
    fs::create_directories(work);
    const fs::path files = top / (std::string("files-") + l.name);
    const fs::path ini = l.user / "SAVE" / "standard.ini";
    const auto ini_before = fs::exists(ini) ? fs::last_write_time(ini) : fs::file_time_type::min();

    home::Run run;
    run.program = l.program.string();
    run.args = "DEMO";
    run.prefix = l.prefix;
    run.script = SaveAndHelp("plan.txt", files);
    run.cwd = work;
    run.files = files;
    e2e::RunResult r = home::Start(run);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.Says(home::kNormalEnd)) << r.out;
    // The table is in the user's directory, and nothing else is.
    EXPECT_EQ(Entries(work), std::vector<std::string>{"plan.txt"});
    EXPECT_TRUE(e2e::Slurp(work / "plan.txt") == table) << "plan.txt is not the sample's table";
    // The settings were written in the program's directory, and the help window showed the
    // help file in its font as it does started from there.
    ASSERT_TRUE(fs::exists(ini));
    EXPECT_GT(fs::last_write_time(ini), ini_before);
    EXPECT_TRUE(e2e::SamePixels(r.Shot("help.png"), help));

    // A heap too small for the memory manager's reserve writes an entry to the error log: in
    // the program's directory, not the user's.
    const fs::path log = l.user / "plotix.err";
    const auto log_size = fs::exists(log) ? fs::file_size(log) : 0;
    home::Run small = run;
    small.env = "PLOTIX_HEAP=40000";
    small.script = Key("F5") + Key("Esc") + home::Leave();
    small.files = files / "small";
    e2e::RunResult s = home::Start(small);
    EXPECT_EQ(s.exit_code, 0) << s.err;
    ASSERT_TRUE(fs::exists(log));
    EXPECT_GT(fs::file_size(log), log_size);
    EXPECT_EQ(Entries(work), std::vector<std::string>{"plan.txt"});
  }
  fs::remove(fs::path(PLOTIX_BUILD_DIR) / "install_manifest.txt");
  if (!HasFailure()) fs::remove_all(top);
}

}  // namespace
