// Directory reading, sorting and listing lines of the file selection dialog, over a directory
// tree made by each test on a drive of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/FileDialog.h"
#include "platform/dos/Dos.h"
#include "support/Machine.h"
#include "util/FilesPaths.h"

namespace {

namespace fs = std::filesystem;
using dialogs::DirEntry;
using dialogs::FileDialogState;

// A fresh drive D: per test, the program in D:\PROG\.
class FileDialogTest : public e2e::MachineTest {
 protected:
  // Every test starts with the same state: a machine whose D: is the host directory `root_`, an
  // entry array of `kMaxDirEntries` slots and the mask `*.*`. Tests that need another mask set it
  // before reading.
  void SetUp() override {
    e2e::MachineOptions machine;
    machine.modules = {{"files", util::InitFilesPaths, util::StopFilesPaths}};
    machine.heap = 200000;
    machine.input = e2e::MachineInput::kNone;
    machine.drive_d = "D";
    machine.program = "D/PROG/PLOTIX";
    StartMachine(machine);
    root_ = dir_ / "D";
    platform::IOResult();
    d_.entries = new DirEntry[dialogs::kMaxDirEntries];
    d_.mask = "*.*";
  }
  // The listing exists only if a read has built one, hence the check. It and the entry array are
  // released before the base class takes the machine down.
  void TearDown() override {
    if (d_.listing) util::ListFree(d_.listing);
    delete[] d_.entries;
    platform::IOResult();
    MachineTest::TearDown();
  }
  // Missing parent directories are made too, so a test gets `T` just by putting a file in it. The
  // stream is a temporary, closed at the end of its statement, so the full size is on disk before
  // the directory is read.
  void File(const fs::path& p, std::size_t size = 0) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
  }
  // Only the first `count` slots belong to the last read, so nothing past them is looked at.
  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    for (int i = 0; i < d_.count; ++i)
      v.push_back(d_.entries[i].name.ToUtf8());
    return v;
  }
  fs::path root_;
  FileDialogState d_;
};

DirEntry Entry(const char* name, std::uint8_t attr = 0x20, std::uint32_t size = 0, std::uint32_t time = 0) {
  DirEntry e{};
  e.name = ShortString(name);
  e.attr = attr;
  e.size = size;
  e.time = time;
  return e;
}

// Packed DOS date in the high word: year - 1980, month, day.
std::uint32_t DosDate(int year, int month, int day) {
  // 5 March 1994 gives 14 << 9 | 3 << 5 | 5 = 7269, moved to the high word; the low word, the
  // time, stays 0. The cast comes before the last shift because years from 2044 on reach the top
  // bit, which a signed int could not hold.
  return static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day) << 16;
}

TEST(ListingLine, FileWithSizeAndDate) {
  struct Case {
    DirEntry e;
    const char* line;
  } cases[] = {
      // the size as four blanks and 1234; the date as a blank and 5, then -3-94
      {Entry("report.txt", 0x20, 1234, DosDate(1994, 3, 5)), " report.txt       1234    5-3-94"},
      {Entry("A.DAT", 0x20, 0, DosDate(2005, 12, 25) | 0x1234), " A.DAT               0   25-12-05"},
      {Entry("big", 0x21, 12345678, DosDate(2000, 1, 1)), " big          12345678    1-1-00"},
      {Entry("DOCS", 0x10), " DOCS          SUB-DIR         "},
      {Entry("..", 0x10), " ..            UP--DIR         "},
      // a long name is kept whole and followed by a blank
      {Entry("a-very-long-name.txt", 0x20, 7, DosDate(2024, 6, 30)),
       " a-very-long-name.txt         7   30-6-24"},
  };
  // With the short names here the size ends in column 22; the long name pushes size and date to
  // the right. The time bits 0x1234 leave the line unchanged, and 0x21 is still listed as a file.
  // Attribute 0x10 replaces the size and date with a word, a different one for `..`.
  for (const Case& c : cases)
    EXPECT_EQ(dialogs::ListingLine(c.e).ToUtf8(), c.line);
}

// Since prefixes compare equal, the result depends on the insertion method. For b, ab, a: ab moves
// before b, then a passes b but stops at ab, giving ab, a, b. A comparison of whole names would
// put a first.
TEST(SortEntries, InsertionSortByCodesPrefixesEqual) {
  struct Case {
    std::vector<const char*> in, out;
  } cases[] = {
      {{"c", "b", "a"}, {"a", "b", "c"}},
      {{"b.txt", "A.dat", "c.txt"}, {"A.dat", "b.txt", "c.txt"}},
      // a name that begins another compares equal: the search order stays
      {{"ab", "a", "b"}, {"ab", "a", "b"}},
      {{"b", "ab", "a"}, {"ab", "a", "b"}},
      {{"zz"}, {"zz"}},
  };
  for (const Case& c : cases) {
    std::vector<DirEntry> v;
    for (const char* n : c.in)
      v.push_back(Entry(n));
    // Both bounds are inclusive indexes, so the last one is size - 1.
    dialogs::SortEntries(v.data(), 0, static_cast<int>(v.size()) - 1);
    std::vector<std::string> got;
    for (const DirEntry& e : v)
      got.push_back(e.name.ToUtf8());
    EXPECT_EQ(got, std::vector<std::string>(c.out.begin(), c.out.end()));
  }
}

TEST(SortEntries, SortsOnlyTheRangeGiven) {
  std::vector<DirEntry> v = {Entry("z"), Entry("y"), Entry("c"), Entry("a")};
  dialogs::SortEntries(v.data(), 2, 3);
  EXPECT_EQ(v[0].name, ShortString("z"));
  EXPECT_EQ(v[1].name, ShortString("y"));
  EXPECT_EQ(v[2].name, ShortString("a"));
  EXPECT_EQ(v[3].name, ShortString("c"));
}

// The directory `.hidden` is left out while the file `.dot` is listed. The path is given without a
// final backslash and comes back in `dir` with one.
TEST_F(FileDialogTest, DirectoriesFirstThenFilesEachSorted) {
  for (const char* dir : {"T/zeta", "T/Alpha", "T/beta", "T/.hidden"})
    fs::create_directories(root_ / dir);
  for (const char* f : {"T/c.txt", "T/A.dat", "T/b.txt", "T/.dot"})
    File(root_ / f);
  dialogs::ReadDirectory(d_, "D:\\T");
  ASSERT_EQ(d_.io_result, ErrorCode::Ok);
  EXPECT_EQ(d_.dir, ShortString("D:\\T\\"));
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"..", "Alpha", "beta", "zeta", ".dot", "A.dat", "b.txt", "c.txt"}));
  ASSERT_EQ(util::ListCount(d_.listing), 8);
  EXPECT_EQ(util::ListGetStr(d_.listing, 1).ToUtf8(), " ..            UP--DIR         ");
  EXPECT_EQ(util::ListGetStr(d_.listing, 2).ToUtf8(), " Alpha         SUB-DIR         ");
}

TEST_F(FileDialogTest, TheMaskChoosesTheFilesNotTheDirectories) {
  fs::create_directories(root_ / "T" / "sub.txt");
  for (const char* f : {"T/c.txt", "T/A.dat", "T/b.txt"})
    File(root_ / f);
  d_.mask = "*.txt";
  dialogs::ReadDirectory(d_, "D:\\T\\");
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "sub.txt", "b.txt", "c.txt"}));
  // The second read into the same state must replace the first result, not add to it.
  d_.mask = "?.dat";
  dialogs::ReadDirectory(d_, "D:\\T");
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "sub.txt", "A.dat"}));
}

TEST_F(FileDialogTest, ListingShowsTheRealSizeAndDate) {
  File(root_ / "T" / "data.bin", 1234);
  std::tm tm{};
  // `tm` counts years from 1900 and months from 0, so this is 5 March 1994. Noon keeps the date
  // clear of midnight, and -1 lets `mktime` work out daylight saving.
  tm.tm_year = 94;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  utimbuf times{std::mktime(&tm), std::mktime(&tm)};
  ASSERT_EQ(utime((root_ / "T" / "data.bin").c_str(), &times), 0);
  dialogs::ReadDirectory(d_, "D:\\T");
  ASSERT_EQ(util::ListCount(d_.listing), 2);
  EXPECT_EQ(util::ListGetStr(d_.listing, 2).ToUtf8(), " data.bin         1234    5-3-94");
}

// `PROG` comes from the machine's set-up, not from this test.
TEST_F(FileDialogTest, DriveRootHasNoUpLine) {
  fs::create_directories(root_ / "T");
  File(root_ / "x.txt");
  dialogs::ReadDirectory(d_, "D:\\");
  EXPECT_EQ(d_.dir, ShortString("D:\\"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"PROG", "T", "x.txt"}));
}

// `..`, 5 directories and 194 files fill the 200 places, so the last file is f1193. Numbering from
// 1000 keeps the names equally long, so name order is number order, and the files kept are the
// first by name.
TEST_F(FileDialogTest, AtMost200EntriesDirectoriesFirst) {
  for (int i = 0; i < 5; ++i)
    fs::create_directories(root_ / "T" / ("d" + std::to_string(i)));
  for (int i = 0; i < 210; ++i)
    File(root_ / "T" / ("f" + std::to_string(1000 + i) + ".txt"));
  dialogs::ReadDirectory(d_, "D:\\T");
  ASSERT_EQ(d_.count, 200);
  EXPECT_EQ(util::ListCount(d_.listing), 200);
  const auto names = Names();
  EXPECT_EQ(names[0], "..");
  EXPECT_EQ(names[5], "d4");
  EXPECT_EQ(names[6], "f1000.txt");
  EXPECT_EQ(names[199], "f1193.txt");
}

// `..` takes one place and d1000 to d1198 the other 199, which leaves none for `a.txt`.
TEST_F(FileDialogTest, AtMost200DirectoriesAndNoFiles) {
  for (int i = 0; i < 205; ++i)
    fs::create_directories(root_ / "T" / ("d" + std::to_string(1000 + i)));
  File(root_ / "T" / "a.txt");
  dialogs::ReadDirectory(d_, "D:\\T");
  ASSERT_EQ(d_.count, 200);
  const auto names = Names();
  EXPECT_EQ(names[0], "..");
  EXPECT_EQ(names[199], "d1198");
}

TEST_F(FileDialogTest, MissingDirectoryGivesPathNotFoundAndKeepsTheCurrentOne) {
  const ShortString before = platform::GetDir(0);
  dialogs::ReadDirectory(d_, "D:\\NOSUCH");
  EXPECT_EQ(d_.io_result, ErrorCode::PathNotFound);
  EXPECT_EQ(d_.count, 0);
  EXPECT_EQ(platform::GetDir(0), before);
  // The same state is used again after the failed read, so the current directory is checked after
  // a failure and after a success.
  fs::create_directories(root_ / "T");
  dialogs::ReadDirectory(d_, "D:\\T");
  EXPECT_EQ(platform::GetDir(0), before) << "the current directory is given back";
}

// The `..` at the end of the path is resolved: `dir` names the parent itself, ready for another
// name to be appended.
TEST_F(FileDialogTest, UpLineLeadsToTheParent) {
  fs::create_directories(root_ / "T" / "U");
  dialogs::ReadDirectory(d_, "D:\\T\\U\\..");
  EXPECT_EQ(d_.dir, ShortString("D:\\T\\"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "U"}));
}

}  // namespace
