#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/dos/Dos.h"
#include "support/Run.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

class DosTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = e2e::TestDir("dos");
    fs::remove_all(root_);
    fs::create_directories(root_ / "prog");
    fs::create_directories(root_ / "work");
    setenv("PLOTIX_DRIVE_D", root_.c_str(), 1);
    // Started from a directory of the user's, not the program's.
    StartIn(root_ / "work");
    IOResult();
  }
  void TearDown() override {
    fs::current_path(start_);
    fs::permissions(root_, fs::perms::owner_all);
    fs::remove_all(root_);
    unsetenv("PLOTIX_DRIVE_D");
    IOResult();
  }
  std::string Read(const fs::path& p) {
    return e2e::Slurp(p);
  }
  // The program started with dir as the process's working directory.
  void StartIn(const fs::path& dir) {
    fs::current_path(dir);
    SetProgramPath((root_ / "prog" / "plotix").string());
  }
  fs::path start_ = fs::current_path();
  fs::path root_;
};

TEST_F(DosTest, PathsMapOntoTheDisk) {
  // The case-blind row needs this directory: PROG and SAVE take the spelling of what exists on the
  // host, while standard.ini itself need not exist.
  fs::create_directories(root_ / "prog" / "save");
  struct Case {
    const char* dos;
    fs::path host;
  } cases[] = {
      {"D:\\prog\\x.txt", root_ / "prog" / "x.txt"},
      {"D:/prog/x.txt", root_ / "prog" / "x.txt"},
      {"D:\\PROG\\SAVE\\standard.ini", root_ / "prog" / "save" / "standard.ini"},  // case-blind
      {"plan.txt", root_ / "work" / "plan.txt"},  // relative: the directory started from
      {"..\\prog\\x.txt", root_ / "prog" / "x.txt"},
      {"d:\\PROG\\..\\..\\..\\a", root_ / "a"},  // never above the drive
      {"C:\\tmp", "/tmp"},
      {"\\prog", root_ / "prog"},  // the current drive is the one started on (D:)
  };
  for (const Case& c : cases)
    EXPECT_EQ(HostPath(c.dos), c.host.string()) << c.dos;
  // An empty host path is the answer for a drive that is not mapped.
  EXPECT_EQ(HostPath("Q:\\x"), "");  // no such drive
  EXPECT_EQ(ProgramPath(), ShortString("D:\\prog\\plotix"));
  EXPECT_EQ(DosPathOf("/usr/lib"), ShortString("C:\\usr\\lib"));
  EXPECT_EQ(GetDir(0), ShortString("D:\\work"));
}

// Names are looked for case-blind, and a directory's names are kept while it stays as it was:
// what changes in it afterwards (a file made, renamed, removed) is seen by the next look-up.
TEST_F(DosTest, ACaseBlindLookUpSeesEveryChangeSinceTheLast) {
  const fs::path dir = root_ / "prog";
  // A directory changed in the last two seconds is read anew every time: this one is let grow
  // older than that, so that its names are kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(HostPath("D:\\prog\\NOTES.TXT"), (dir / "NOTES.TXT").string()) << "not there: as written";
  std::ofstream(dir / "notes.txt") << "x";
  EXPECT_EQ(HostPath("D:\\prog\\NOTES.TXT"), (dir / "notes.txt").string()) << "made since";
  fs::rename(dir / "notes.txt", dir / "Notes.txt");
  EXPECT_EQ(HostPath("D:\\prog\\NOTES.TXT"), (dir / "Notes.txt").string()) << "renamed since";
  fs::remove(dir / "Notes.txt");
  EXPECT_EQ(HostPath("D:\\prog\\NOTES.TXT"), (dir / "NOTES.TXT").string()) << "removed since";
}

// The current drive and directory at start are those of the process's working directory,
// under the drive that holds it; one that is gone or on no drive gives the program's.
TEST_F(DosTest, TheCurrentDirectoryStartsWhereTheProcessWasStarted) {
  fs::create_directories(root_ / "work" / "Sub Dir");
  fs::create_directories(root_ / "gone");
  fs::create_directories(root_ / "elsewhere");
  struct Case {
    fs::path start;
    const char* drives_cz;  // PLOTIX_DRIVE_C and _Z (both "/" by default), or nullptr
    bool remove_start;
    const char* current;
    fs::path relative;  // where "x.txt" goes
  } cases[] = {
      {root_ / "work" / "Sub Dir", nullptr, false, "D:\\work\\Sub Dir", root_ / "work" / "Sub Dir" / "x.txt"},
      {root_, nullptr, false, "D:\\", root_ / "x.txt"},
      {"/", nullptr, false, "C:\\", "/x.txt"},
      {root_ / "gone", nullptr, true, "D:\\prog", root_ / "prog" / "x.txt"},
      // C: and Z: moved away from the root: a start directory outside every drive.
      {"/tmp", (root_ / "elsewhere").c_str(), false, "D:\\prog", root_ / "prog" / "x.txt"},
  };
  for (const Case& c : cases) {
    if (c.drives_cz) {
      // Both drives have to move, since either one at its default "/" would still contain /tmp.
      setenv("PLOTIX_DRIVE_C", c.drives_cz, 1);
      setenv("PLOTIX_DRIVE_Z", c.drives_cz, 1);
    }
    StartIn(c.start);
    if (c.remove_start) fs::remove(c.start);
    // Repeated because the directory may have been removed only after StartIn; this call has to
    // cope with a working directory that is gone.
    SetProgramPath((root_ / "prog" / "plotix").string());
    EXPECT_EQ(GetDir(0), ShortString::FromUtf8(c.current)) << c.start;
    EXPECT_EQ(HostPath("x.txt"), c.relative.string()) << c.start;
    EXPECT_EQ(ProgramPath(), ShortString("D:\\prog\\plotix")) << c.start;
    // TearDown unsets only the variable for D:, so these two are cleared here before the next
    // case.
    unsetenv("PLOTIX_DRIVE_C");
    unsetenv("PLOTIX_DRIVE_Z");
    fs::current_path(start_);
  }
}

TEST_F(DosTest, TextFilesWriteCrLfAndReadEveryLineEnd) {
  {
    std::ofstream f(root_ / "in.txt", std::ios::binary);
    f << "one\r\ntwo\nthree\rfour" << std::string(300, 'x') << "\nend";
  }
  FileVar f;
  AssignText(f, "D:\\in.txt");
  ResetText(f);
  ASSERT_EQ(IOResult(), ErrorCode::Ok);
  std::vector<ShortString> lines;
  while (!TextEof(f)) {
    ShortString s;
    ReadLine(f, s);
    lines.push_back(s);
  }
  Close(f);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], ShortString("one"));
  EXPECT_EQ(lines[1], ShortString("two"));
  EXPECT_EQ(lines[2], ShortString("three"));
  EXPECT_EQ(lines[3].Length(), 255);  // the rest of a long line is skipped
  EXPECT_EQ(lines[4], ShortString("end"));

  AssignText(f, "D:\\out.txt");
  RewriteText(f);
  WriteLine(f, "Выход");
  WriteText(f, "a");
  Close(f);
  ASSERT_EQ(IOResult(), ErrorCode::Ok);
  EXPECT_EQ(Read(root_ / "out.txt"), "\x82\xEB\xE5\xAE\xA4\r\na");
  AppendText(f);
  WriteLine(f, "b");
  Close(f);
  EXPECT_EQ(Read(root_ / "out.txt"), "\x82\xEB\xE5\xAE\xA4\r\nab\r\n");
}

TEST_F(DosTest, ErrorCodesAndThePendingResult) {
  FileVar f;
  Assign(f, "D:\\missing.bin");
  Reset(f, 1);
  EXPECT_EQ(PendingIOResult(), ErrorCode::FileNotFound);
  // While a result is pending nothing else happens.
  Assign(f, "D:\\new.bin");
  Rewrite(f, 1);
  EXPECT_FALSE(fs::exists(root_ / "new.bin"));
  EXPECT_EQ(IOResult(), ErrorCode::FileNotFound);
  EXPECT_EQ(IOResult(), ErrorCode::Ok);

  Assign(f, "D:\\nodir\\x.bin");
  Reset(f, 1);
  EXPECT_EQ(IOResult(), ErrorCode::PathNotFound);
  Close(f);
  EXPECT_EQ(IOResult(), ErrorCode::FileNotOpen);
  MkDir("D:\\prog");
  EXPECT_EQ(IOResult(), ErrorCode::FileAccessDenied);
  ChDir("D:\\nodir");
  EXPECT_EQ(IOResult(), ErrorCode::PathNotFound);
  ChDir("Q:\\");
  EXPECT_EQ(IOResult(), ErrorCode::InvalidDrive);
  FileVar t;
  AssignText(t, "D:\\prog");
  ResetText(t);
  EXPECT_EQ(IOResult(), ErrorCode::FileAccessDenied);
}

TEST_F(DosTest, UntypedRecordsSeekAndSize) {
  FileVar f;
  Assign(f, "D:\\rec.bin");
  Rewrite(f, 4);
  const char data[] = "aaaabbbbcccc";
  BlockWrite(f, data, 3);
  EXPECT_EQ(FileSize(f), 3);
  Seek(f, 1);
  char got[5] = {};
  BlockRead(f, got, 1);
  EXPECT_STREQ(got, "bbbb");
  std::uint32_t n = 99;
  Seek(f, 2);
  BlockRead(f, got, 5, &n);  // a short read with a count is not an error
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(IOResult(), ErrorCode::Ok);
  BlockRead(f, got, 1);  // without one it is
  EXPECT_EQ(IOResult(), ErrorCode::DiskRead);
  Close(f);
  // FileMode 0 opens read-only.
  FileMode = 0;
  Reset(f, 1);
  FileMode = 2;
  ASSERT_EQ(IOResult(), ErrorCode::Ok);
  BlockWrite(f, "x", 1);
  EXPECT_NE(IOResult(), ErrorCode::Ok);
  Close(f);
}

TEST_F(DosTest, SharedDirectoryCreatesNeverFollowLinks) {
  fs::path shared = root_ / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  fs::path victim = root_ / "victim.txt";
  { std::ofstream(victim) << "precious"; }
  fs::create_symlink(victim, shared / "plotix.dem");
  FileVar f;
  Assign(f, "D:\\shared\\plotix.dem");
  Rewrite(f, 1);
  EXPECT_EQ(IOResult(), ErrorCode::FileAccessDenied);
  EXPECT_EQ(Read(victim), "precious");
  // A file of our own there is replaced, and a new one is for this user alone.
  Assign(f, "D:\\shared\\1.mem");
  Rewrite(f, 1);
  ASSERT_EQ(IOResult(), ErrorCode::Ok);
  Close(f);
  struct stat st;
  ASSERT_EQ(stat((shared / "1.mem").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second link to a file is not ours to overwrite either.
  fs::create_hard_link(shared / "1.mem", root_ / "other");
  Rewrite(f, 1);
  EXPECT_EQ(IOResult(), ErrorCode::FileAccessDenied);
}

TEST_F(DosTest, FindFirstNextHonoursTheAttributeMask) {
  fs::create_directories(root_ / "d" / "sub");
  for (const char* n : {"b.TXT", "a.txt", ".hidden", "noext"})
    std::ofstream(root_ / "d" / n) << "12345";
  auto names = [](const ShortString& pattern, std::uint8_t attrs) {
    std::string all;
    SearchRec r;
    for (ErrorCode e = FindFirst(pattern, attrs, r); e == ErrorCode::Ok; e = FindNext(r))
      all += r.name.Bytes() + " ";
    return all;
  };
  EXPECT_EQ(names("D:\\d\\*.*", 0x27), ".hidden a.txt b.TXT noext ");
  EXPECT_EQ(names("D:\\d\\*.*", 0x00), "a.txt b.TXT noext ");
  EXPECT_EQ(names("D:\\d\\*.*", 0x10), ". .. a.txt b.TXT noext sub ");
  EXPECT_EQ(names("D:\\d\\*.txt", 0x27), "a.txt b.TXT ");
  EXPECT_EQ(names("D:\\d\\noext.*", 0x27), "noext ");
  EXPECT_EQ(names("D:\\d\\?.TXT", 0x27), "a.txt b.TXT ");
  // A drive's root has neither "." nor "..".
  const std::string at_root = " " + names("D:\\*.*", 0x10);
  EXPECT_EQ(at_root.find(" . "), std::string::npos) << at_root;
  EXPECT_EQ(at_root.find(" .. "), std::string::npos) << at_root;
  EXPECT_NE(at_root.find(" d "), std::string::npos) << at_root;
  SearchRec r;
  EXPECT_EQ(FindFirst("D:\\d\\zz*", 0x27, r), ErrorCode::NoMoreFiles);
  EXPECT_EQ(FindFirst("D:\\nodir\\*.*", 0x27, r), ErrorCode::PathNotFound);
  ASSERT_EQ(FindFirst("D:\\d\\a.txt", 0x27, r), ErrorCode::Ok);
  EXPECT_EQ(r.size, 5u);
  EXPECT_EQ(r.attr & faArchive, faArchive);
}

TEST_F(DosTest, DirectoriesAndCurrentDirectory) {
  MkDir("D:\\made");
  ASSERT_EQ(IOResult(), ErrorCode::Ok);
  ChDir("D:\\made");
  ASSERT_EQ(IOResult(), ErrorCode::Ok);
  EXPECT_EQ(GetDir(0), ShortString("D:\\made"));
  RmDir("D:\\made");
  EXPECT_EQ(IOResult(), ErrorCode::CannotRemoveCurrentDir);
  ChDir("C:");
  ChDir("\\");
  EXPECT_EQ(GetDir(0), ShortString("C:\\"));
  EXPECT_EQ(GetDir(4), ShortString("D:\\made"));  // each drive keeps its own
  RmDir("D:\\made");
  EXPECT_EQ(IOResult(), ErrorCode::Ok);
  EXPECT_GT(DiskFree(4), 0);
  EXPECT_EQ(DiskFree(17), -1);
  ShortString priv = MakePrivateDir("D:\\", "plotix-");
  ASSERT_FALSE(priv.Empty());
  struct stat st;
  ASSERT_EQ(stat(HostPath(priv).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DosTest, CommandLineAndPackedTime) {
  const char* argv[] = {"prog", "/DEMO", "Выход"};
  SetCommandLine(3, argv);
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(1), ShortString("/DEMO"));
  EXPECT_EQ(ParamStr(2), "Выход"_s);
  EXPECT_EQ(ParamStr(3), ShortString());
  // Parameter 0 is the path given to SetProgramPath, not the "prog" in argv.
  EXPECT_EQ(ParamStr(0), ShortString("D:\\prog\\plotix"));
  // Leaves only the program name, so no parameters linger for later tests.
  SetCommandLine(1, argv);
  // 5 March 2024 09:07:31 local time: 31 seconds keep two-second resolution.
  std::tm tm{};
  tm.tm_year = 124;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 9;
  tm.tm_min = 7;
  tm.tm_sec = 31;
  // Lets mktime work out whether daylight saving time applies, so the hour stays 9 in any time
  // zone.
  tm.tm_isdst = -1;
  std::uint32_t dt = PackDosTime(std::mktime(&tm));
  // The year counts from 1980, so 2024 gives 44, and the month counts from 1, unlike tm_mon. In
  // the low word 31 seconds become 31 / 2 = 15.
  EXPECT_EQ(dt >> 16, (44u << 9) | (3u << 5) | 5u);
  EXPECT_EQ(dt & 0xFFFF, (9u << 11) | (7u << 5) | 15u);
}

// A name without a dot matches both "*.*" and "noext.*", while "?" stands for exactly one
// character in "?.txt", so ab.txt fails.
TEST(DosPattern, WildcardsAreCaseBlind) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"A.TXT", "*.*", true},    {"noext", "*.*", true},     {"a.txt", "*.TXT", true},
      {"a.txt", "?.txt", true},  {"ab.txt", "?.txt", false}, {"noext", "noext.*", true},
      {"a.txt", "*.ini", false}, {"1.mem", "*.mem", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

}  // namespace
