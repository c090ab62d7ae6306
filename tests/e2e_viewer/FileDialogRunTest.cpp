// Scripted runs of the file dialog probe (FileDialogProbe.cpp) over a directory tree that each
// run makes on a drive of its own: typing a name, picking a file by keys and by mouse,
// entering and leaving directories, Esc in both windows, a missing directory.
#include <gtest/gtest.h>

#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProbeScript.h"

namespace {

namespace fs = std::filesystem;

// D:\ holds T, and T holds Alpha (with inner.txt), beta, a.txt, b.txt and notes.dat: the
// listing of D:\T\*.* is .., Alpha, beta, a.txt, b.txt, notes.dat.
void MakeTree(const fs::path& dir) {
  // The name disk has to match the directory that PLOTIX_DRIVE_D points to, in RunDialog and in
  // the golden test alike, or T would not appear as D:\T.
  const fs::path t = dir / "disk" / "T";
  fs::create_directories(t / "Alpha");
  fs::create_directories(t / "beta");
  // The directories must exist by now, because an ofstream creates a file but not its parent. Each
  // stream is a temporary, so its file is closed at the end of the statement.
  for (const char* f : {"a.txt", "b.txt", "notes.dat", "Alpha/inner.txt"})
    std::ofstream(t / f) << "x";
}

probe::Run RunDialog(const std::string& name, const std::string& args,
                     const std::vector<std::string>& steps) {
  return probe::RunIn(name, FILEDLG_PROBE, "PLOTIX_DRIVE_D=@DIR@/disk", args, steps, MakeTree);
}

// The probe prints the name line after SelectFile has returned, so "(none)" marks a run that ended
// earlier, and it equals no expected outcome.
std::string Outcome(const probe::Run& r) {
  for (const std::string& l : r.OutLines())
    if (l.rfind("name ", 0) == 0) return l;
  return "(none)";
}

struct DialogCase {
  // Names both the test and its run, so it must be unique and keep to letters, digits and
  // underscores, which gtest requires of parameter names.
  const char* name;
  const char* args;
  std::vector<std::string> steps;
  // The probe's whole line. A cancelled dialog leaves the name empty, hence the two blanks in
  // "name  cancelled 1".
  const char* outcome;
};

// gtest finds this by argument-dependent lookup, so it stays in the namespace of DialogCase;
// without it a failure would show the struct as raw bytes.
void PrintTo(const DialogCase& c, std::ostream* os) {
  *os << c.name;
}

// The listing window lies at (36, 18): its client area starts at y 38, and the small font of
// the dialog gives rows of 8 pixels on 350 lines.
std::string ListRow(int row) {
  // The added 4 aims at the middle of the row: row 5 gives 38 + 32 + 4 = 74, which is b.txt in the
  // listing of D:\T.
  return "click 100 " + std::to_string(38 + (row - 1) * 8 + 4);
}

// Ctrl-Y clears the default mask before a name is typed. The bar starts on the first line, so in
// D:\T three Downs go from .. over Alpha and beta to a.txt. In up_again, Down and Enter open
// Alpha, Enter on its .. line returns, and four Downs reach b.txt. The root has no .. line, so
// there the first Enter already opens T.
const DialogCase kCases[] = {
    {"typed_name_as_typed",
     "",
     {"Ctrl-Y", "text D:\\T\\new.txt", "Enter"},
     "name D:\\T\\new.txt cancelled 0"},
    {"typed_dot_name", "", {"Ctrl-Y", "text D:\\T\\.hidden", "Enter"}, "name D:\\T\\.hidden cancelled 0"},
    {"pick_by_keys",
     "",
     {"Ctrl-Y", "text D:\\T\\*.*", "Enter", "Down x3", "Enter"},
     "name D:\\T\\a.txt cancelled 0"},
    {"mask_filters_files",
     "",
     {"Ctrl-Y", "text D:\\T\\*.txt", "Enter", "Ctrl-End", "Enter"},
     "name D:\\T\\b.txt cancelled 0"},
    {"question_mark",
     "",
     {"Ctrl-Y", "text D:\\T\\?.*", "Enter", "Ctrl-End", "Enter"},
     "name D:\\T\\b.txt cancelled 0"},
    {"empty_name_lists_all",
     "",
     {"Ctrl-Y", "text D:\\T\\", "Enter", "Ctrl-End", "Enter"},
     "name D:\\T\\notes.dat cancelled 0"},
    {"into_a_directory",
     "",
     {"Ctrl-Y", "text D:\\T\\*.*", "Enter", "Down", "Enter", "Down", "Enter"},
     "name D:\\T\\Alpha\\inner.txt cancelled 0"},
    {"up_again",
     "",
     {"Ctrl-Y", "text D:\\T\\*.*", "Enter", "Down", "Enter", "Enter", "Down x4", "Enter"},
     "name D:\\T\\b.txt cancelled 0"},
    {"root_has_no_up_line",
     "",
     {"Ctrl-Y", "text D:\\*.*", "Enter", "Enter", "Down x3", "Enter"},
     "name D:\\T\\a.txt cancelled 0"},
    {"esc_in_listing_back_to_name",
     "",
     {"Ctrl-Y", "text D:\\T\\*.*", "Enter", "Down", "Esc", "Enter", "Down x3", "Enter"},
     "name D:\\T\\a.txt cancelled 0"},
    {"esc_in_name_cancels", "", {"Esc"}, "name  cancelled 1"},
    {"esc_twice_cancels", "mask 'D:\\T\\*.*' listfirst", {"Esc", "Esc"}, "name  cancelled 1"},
    {"missing_directory_back_to_name",
     "",
     {"Ctrl-Y", "text D:\\NOSUCH\\*.*", "Enter", "Ctrl-Y", "text D:\\x.txt", "Enter"},
     "name D:\\x.txt cancelled 0"},
    {"listing_first", "mask 'D:\\T\\*.*' listfirst", {"Down x3", "Enter"}, "name D:\\T\\a.txt cancelled 0"},
    {"no_wildcards_types_first", "mask 'D:\\T\\a.txt' listfirst", {"Enter"}, "name D:\\T\\a.txt cancelled 0"},
    {"pick_by_mouse", "mask 'D:\\T\\*.*' listfirst", {ListRow(5)}, "name D:\\T\\b.txt cancelled 0"},
    {"directory_by_mouse",
     "mask 'D:\\T\\*.*' listfirst",
     {ListRow(2), ListRow(2)},
     "name D:\\T\\Alpha\\inner.txt cancelled 0"},
    {"close_box_of_listing", "mask 'D:\\T\\*.*' listfirst", {"click 48 28"}, "name  cancelled 1"},
};

class FileDialogRuns : public testing::TestWithParam<DialogCase> {};

TEST_P(FileDialogRuns, GiveTheNameTheUserChose) {
  const DialogCase& c = GetParam();
  const probe::Run r = RunDialog(c.name, c.args, c.steps);
  EXPECT_EQ(r.exit_code, 0) << r.Dump();
  EXPECT_EQ(Outcome(r), c.outcome) << r.Dump();
}

INSTANTIATE_TEST_SUITE_P(Cases, FileDialogRuns, testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

namespace {

TEST(FileDialogGolden, ListingOfATreeWithSizesAndDates) {
  // The environment argument is empty because the callback sets the drive itself. The picture is
  // taken with the bar on a.txt; then one Esc leaves the listing for the name field and the second
  // cancels the dialog.
  const probe::Run r = probe::RunIn("golden_dialog", FILEDLG_PROBE, "", "mask 'D:\\T\\*.*' listfirst",
                                    {"Down x3", "shot dialog.png", "Esc", "Esc"}, [](const fs::path& dir) {
                                      MakeTree(dir);
                                      // A fixed date (5 March 1994, noon) and sizes, so that the listing is
                                      // the same every run.
                                      std::tm tm{};
                                      // A tm counts years from 1900 and months from 0, so 94 and 2
                                      // mean March 1994; -1 leaves it to mktime whether summer
                                      // time applies.
                                      tm.tm_year = 94, tm.tm_mon = 2, tm.tm_mday = 5, tm.tm_hour = 12,
                                      tm.tm_isdst = -1;
                                      const std::time_t t = std::mktime(&tm);
                                      const fs::path tdir = dir / "disk" / "T";
                                      // Replaces the single x with 1234 bytes. This has to come
                                      // before utime, since writing would set the modification
                                      // time to now.
                                      std::ofstream(tdir / "b.txt") << std::string(1234, 'x');
                                      for (const char* f : {"a.txt", "b.txt", "notes.dat"}) {
                                        utimbuf times{t, t};
                                        utime((tdir / f).c_str(), &times);
                                      }
                                      setenv("PLOTIX_DRIVE_D", (dir / "disk").c_str(), 1);
                                    });
  // The callback changed the environment of the test process itself. It is undone before the first
  // ASSERT, which could leave the test early and pass the drive on to later tests.
  unsetenv("PLOTIX_DRIVE_D");
  ASSERT_EQ(r.exit_code, 0) << r.Dump();
  platform::IndexedImage shot;
  std::string error;
  ASSERT_TRUE(platform::ReadIndexedPng((r.dir / "dialog.png").string(), shot, &error)) << error;
  EXPECT_TRUE(probe::MatchesGolden("file_dialog_listing", shot));
}

}  // namespace
