// Where the program finds its files and where it writes, in a build tree and installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "errors/Errors.h"
#include "gfx/SetGraph.h"
#include "help/HelpLoader.h"
#include "platform/dos/Dos.h"
#include "platform/dos/DosInternal.h"
#include "platform/heap/Heap.h"
#include "services/IniStore.h"
#include "support/Run.h"
#include "util/FilesPaths.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

std::string Read(const fs::path& p) {
  return e2e::Slurp(p);
}

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A file through the DOS layer: the text of a file read line by line, or "" with the error.
std::string ReadDos(const ShortString& name, ErrorCode* error = nullptr) {
  FileVar f;
  AssignText(f, name);
  ResetText(f);
  std::string out;
  if (ErrorCode e = IOResult(); e != ErrorCode::Ok) {
    if (error) *error = e;
    return out;
  }
  while (!TextEof(f)) {
    ShortString line;
    ReadLine(f, line);
    out += line.ToUtf8() + "\n";
  }
  Close(f);
  if (error) *error = IOResult();
  return out;
}

ErrorCode WriteDos(const ShortString& name, const char* line, bool append = false) {
  FileVar f;
  AssignText(f, name);
  if (append) {
    AppendText(f);
  } else {
    RewriteText(f);
  }
  if (ErrorCode e = IOResult(); e != ErrorCode::Ok) return e;
  WriteLine(f, line);
  Close(f);
  return IOResult();
}

class LayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = e2e::TestDir("layout");
    fs::remove_all(root_);
    fs::create_directories(root_);
    root_ = fs::canonical(root_);
    for (const char* v : kXdgVariables)
      old_xdg_.push_back(Env(v));
    old_home_ = Env("HOME");
    // Settings below xdg/, the error log below state/, and where settings were kept before.
    setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
    setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "olddata").c_str(), 1);
    setenv("HOME", (root_ / "home").c_str(), 1);
    // Started from a directory of the user's, neither the program's nor its data's.
    fs::create_directories(root_ / "work");
    fs::current_path(root_ / "work");
    IOResult();
  }
  void TearDown() override {
    fs::current_path(start_);
    for (std::size_t i = 0; i < old_xdg_.size(); ++i)
      Restore(kXdgVariables[i], old_xdg_[i]);
    Restore("HOME", old_home_);
    fs::remove_all(root_);
    IOResult();
  }
  static std::pair<bool, std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    return {v != nullptr, v ? v : ""};
  }
  static void Restore(const char* name, const std::pair<bool, std::string>& v) {
    if (v.first) {
      setenv(name, v.second.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // An installation under root_/usr: the program, its data, and one default settings file.
  void Install() {
    Write(root_ / "usr/bin/plotix", "");
    data_ = root_ / "usr/share/plotix";
    Write(data_ / "plotix.HLP", "help\r\n");
    Write(data_ / "EGAVGA.ZUL", "driver");
    Write(data_ / "SANS.ZUL", "font");
    Write(data_ / "SAVE/standard.ini", "[Fonts]\r\n");
    user_ = root_ / "xdg/plotix";
    SetProgramPath((root_ / "usr/bin/plotix").string());
    ASSERT_EQ(ProgramDataDir(), data_.string());
    ASSERT_EQ(ProgramUserDir(), user_.string());
  }
  fs::path start_ = fs::current_path();
  fs::path root_, data_, user_;
  static constexpr const char* kXdgVariables[] = {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"};
  std::vector<std::pair<bool, std::string>> old_xdg_;
  std::pair<bool, std::string> old_home_;
};

TEST_F(LayoutTest, TheLayoutFollowsWhereTheProgramLives) {
  fs::create_directories(root_ / "inst/bin");
  fs::create_directories(root_ / "inst/share/plotix");
  fs::create_directories(root_ / "bare/bin");  // a bin/ without the data beside it
  fs::create_directories(root_ / "build");
  struct Case {
    fs::path exe;
    const char* xdg;           // XDG_CONFIG_HOME and XDG_STATE_HOME; nullptr: unset
    fs::path data, user, log;  // log: empty when the log is in user
  } cases[] = {
      {root_ / "inst/bin/plotix", "X", root_ / "inst/share/plotix", root_ / "xdg/plotix",
       root_ / "state/plotix"},
      {root_ / "inst/bin/plotix", nullptr, root_ / "inst/share/plotix", root_ / "home/.config/plotix",
       root_ / "home/.local/state/plotix"},
      {root_ / "inst/bin/plotix", "relative/dir", root_ / "inst/share/plotix", root_ / "home/.config/plotix",
       root_ / "home/.local/state/plotix"},
      {root_ / "bare/bin/plotix", "X", root_ / "bare/bin", root_ / "bare/bin", ""},
      {root_ / "build/plotix", "X", root_ / "build", root_ / "build", ""},
  };
  for (const Case& c : cases) {
    if (c.xdg == nullptr) {
      unsetenv("XDG_CONFIG_HOME");
      unsetenv("XDG_STATE_HOME");
    } else {
      const bool ours = std::string(c.xdg) == "X";
      setenv("XDG_CONFIG_HOME", ours ? (root_ / "xdg").c_str() : c.xdg, 1);
      setenv("XDG_STATE_HOME", ours ? (root_ / "state").c_str() : c.xdg, 1);
    }
    dos_internal::ProgramFiles l = dos_internal::ChooseLayout(c.exe.string());
    EXPECT_EQ(l.data, c.data.string()) << c.exe;
    EXPECT_EQ(l.user, c.user.string()) << c.exe << " " << (c.xdg ? c.xdg : "(unset)");
    EXPECT_EQ(l.log, c.log.string()) << c.exe << " " << (c.xdg ? c.xdg : "(unset)");
    EXPECT_EQ(l.name, "plotix");
  }
}

TEST_F(LayoutTest, AFolderTheUserMayNotWriteSendsTheWritesToTheXdgDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write everywhere";
  fs::create_directories(root_ / "opt/plotix");
  fs::permissions(root_ / "opt/plotix", fs::perms::owner_read | fs::perms::owner_exec);
  dos_internal::ProgramFiles l = dos_internal::ChooseLayout((root_ / "opt/plotix/plotix").string());
  fs::permissions(root_ / "opt/plotix", fs::perms::owner_all);
  EXPECT_EQ(l.data, (root_ / "opt/plotix").string());
  EXPECT_EQ(l.user, (root_ / "xdg/plotix").string());
  EXPECT_EQ(l.log, (root_ / "state/plotix").string());
}

TEST_F(LayoutTest, ABuildTreeReadsAndWritesBesideTheProgram) {
  Write(root_ / "build/plotix.HLP", "help\r\n");
  SetProgramPath((root_ / "build/plotix").string());
  EXPECT_EQ(ProgramDataDir(), ProgramUserDir());
  EXPECT_EQ(HostPath(util::ChangeExt(ParamStr(0), ".HLP")), (root_ / "build/plotix.HLP").string());
  const ShortString dir = util::AddBackslash(util::ExtractDir(ParamStr(0)));
  EXPECT_EQ(WriteDos(dir + "SAVE2.INI", "x"), ErrorCode::Ok);
  EXPECT_TRUE(fs::exists(root_ / "build/SAVE2.INI"));
  // A name without a directory is the user's, in the directory the program was started from.
  EXPECT_EQ(WriteDos("plan.txt", "p"), ErrorCode::Ok);
  EXPECT_EQ(Read(root_ / "work/plan.txt"), "p\r\n");
  EXPECT_FALSE(fs::exists(root_ / "build/plan.txt"));
  EXPECT_FALSE(fs::exists(root_ / "xdg"));
}

TEST_F(LayoutTest, InstalledTheProgramReadsItsDataAndWritesToTheUserDirectory) {
  Install();
  ShortString dir = util::AddBackslash(util::ExtractDir(ParamStr(0)));
  EXPECT_EQ(ParamStr(0), DosPathOf((user_ / "plotix").string()));
  // Reading: the data directory's files, also named in another letter case.
  EXPECT_EQ(HostPath(dir + "plotix.HLP"), (data_ / "plotix.HLP").string());
  EXPECT_EQ(HostPath(dir + "egavga.zul"), (data_ / "EGAVGA.ZUL").string());
  EXPECT_EQ(ReadDos(dir + "SAVE\\standard.ini"), "[Fonts]\n");
  EXPECT_EQ(GetFAttr(dir + "EGAVGA.ZUL") & faDirectory, 0);
  EXPECT_EQ(IOResult(), ErrorCode::Ok);
  // Nothing is made in the user's home by reading.
  EXPECT_FALSE(fs::exists(user_));
  // Writing: the user directory, made for the user alone, and the data left as it was.
  EXPECT_EQ(WriteDos(dir + "SAVE\\standard.ini", "[Mine]"), ErrorCode::Ok);
  EXPECT_EQ(Read(user_ / "SAVE/standard.ini"), "[Mine]\r\n");
  EXPECT_EQ(Read(data_ / "SAVE/standard.ini"), "[Fonts]\r\n");
  EXPECT_EQ(ReadDos(dir + "SAVE\\standard.ini"), "[Mine]\n");
  struct stat st;
  ASSERT_EQ(stat(user_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A directory neither side has is still not there.
  EXPECT_EQ(WriteDos(dir + "NOSUCH\\x.txt", "x"), ErrorCode::PathNotFound);
  EXPECT_FALSE(fs::exists(user_ / "NOSUCH"));
}

TEST_F(LayoutTest, ChangingAFileOfTheDataDirectoryChangesTheUsersCopy) {
  Install();
  ShortString dir = util::AddBackslash(util::ExtractDir(ParamStr(0)));
  // Appending starts from the data file's text.
  EXPECT_EQ(WriteDos(dir + "SAVE\\standard.ini", "Font=1", true), ErrorCode::Ok);
  EXPECT_EQ(Read(user_ / "SAVE/standard.ini"), "[Fonts]\r\nFont=1\r\n");
  EXPECT_EQ(Read(data_ / "SAVE/standard.ini"), "[Fonts]\r\n");
  // So does an untyped file opened for reading and writing.
  FileVar f;
  Assign(f, dir + "SANS.ZUL");
  Reset(f, 1);
  ASSERT_EQ(IOResult(), ErrorCode::Ok);
  BlockWrite(f, "F", 1);
  Close(f);
  EXPECT_EQ(IOResult(), ErrorCode::Ok);
  EXPECT_EQ(Read(user_ / "SANS.ZUL"), "Font");
  EXPECT_EQ(Read(data_ / "SANS.ZUL"), "font");
  // The installation's own files cannot be removed, renamed or made read-only.
  struct Case {
    const char* what;
    ErrorCode (*op)(const ShortString& dir);
  } refused[] = {
      {"erase",
       [](const ShortString& d) {
         Erase(d + "EGAVGA.ZUL");
         return IOResult();
       }},
      {"rename",
       [](const ShortString& d) {
         Rename(d + "EGAVGA.ZUL", d + "X.ZUL");
         return IOResult();
       }},
      {"attributes",
       [](const ShortString& d) {
         SetFAttr(d + "EGAVGA.ZUL", faReadOnly);
         return IOResult();
       }},
      {"mkdir",
       [](const ShortString& d) {
         MkDir(d + "SAVE");
         return IOResult();
       }},
      {"rmdir",
       [](const ShortString& d) {
         RmDir(d + "SAVE");
         return IOResult();
       }},
  };
  for (const Case& c : refused)
    EXPECT_EQ(c.op(dir), ErrorCode::FileAccessDenied) << c.what;
  EXPECT_TRUE(fs::exists(data_ / "EGAVGA.ZUL"));
  EXPECT_TRUE(fs::is_directory(data_ / "SAVE"));
  // Erasing the user's copy shows the installation's file again.
  Erase(dir + "SAVE\\standard.ini");
  EXPECT_EQ(IOResult(), ErrorCode::Ok);
  EXPECT_EQ(ReadDos(dir + "SAVE\\standard.ini"), "[Fonts]\n");
  // A new directory is the user's.
  MkDir(dir + "TABLES");
  EXPECT_EQ(IOResult(), ErrorCode::Ok);
  EXPECT_TRUE(fs::is_directory(user_ / "TABLES"));
}

TEST_F(LayoutTest, SearchesListBothSidesAndTheProgramsDirectoryIsEnteredByItsName) {
  Install();
  ShortString dir = util::AddBackslash(util::ExtractDir(ParamStr(0)));
  Write(user_ / "SANS.ZUL", "user's font, longer");
  Write(user_ / "MINE.ZUL", "m");
  SearchRec rec;
  std::vector<std::pair<std::string, std::uint32_t>> found;
  for (ErrorCode r = FindFirst(dir + "*.ZUL", faAnyFile, rec); r == ErrorCode::Ok; r = FindNext(rec))
    found.emplace_back(rec.name.ToUtf8(), rec.size);
  std::vector<std::pair<std::string, std::uint32_t>> expected{
      {"EGAVGA.ZUL", 6}, {"MINE.ZUL", 1}, {"SANS.ZUL", 19}};
  EXPECT_EQ(found, expected);
  // The start-up directory is the one started from, and a relative name written there is
  // neither side's.
  EXPECT_EQ(util::CurrentDir(), DosPathOf((root_ / "work").string()) + "\\");
  EXPECT_EQ(WriteDos("plan.txt", "p"), ErrorCode::Ok);
  EXPECT_EQ(Read(root_ / "work/plan.txt"), "p\r\n");
  EXPECT_FALSE(fs::exists(user_ / "plan.txt"));
  // A directory only the data has is entered by the program directory's name, and what is
  // made there is the user's.
  ChDir(dir);
  EXPECT_EQ(IOResult(), ErrorCode::Ok);
  EXPECT_EQ(util::CurrentDir(), dir);
  ChDir("SAVE");
  EXPECT_EQ(IOResult(), ErrorCode::Ok);
  EXPECT_EQ(util::CurrentDir(), dir + "SAVE\\");
  EXPECT_EQ(WriteDos("new.ini", "n"), ErrorCode::Ok);
  EXPECT_EQ(Read(user_ / "SAVE/new.ini"), "n\r\n");
  EXPECT_EQ(FindFirst("standard.ini", faAnyFile, rec), ErrorCode::Ok);
}

TEST_F(LayoutTest, TheModulesFindTheirFilesInstalled) {
  Install();
  platform::ResetHeap(100000);
  util::OpenFiles = nullptr;
  util::InitFilesPaths();
  EXPECT_EQ(util::ProgramDir, DosPathOf(user_.string()) + "\\");
  EXPECT_EQ(HostPath(help::HelpFileName()), (data_ / "plotix.HLP").string());
  EXPECT_EQ(dos_internal::WriteSide(dos_internal::LogicalPath(services::ProgramIniName())),
            (user_ / "plotix.INI").string());
  gfx::InitGraphSupport();
  EXPECT_EQ(gfx::BgiDir, util::ProgramDir);
  EXPECT_TRUE(util::FileFound(gfx::BgiDir + "egavga" + gfx::DriverExt));
  EXPECT_TRUE(util::FileFound(gfx::BgiDir + "*" + gfx::FontExt));
  // The error log is kept where logs are, in a directory made for the user alone.
  errors::ErrorLog(ErrorCode::Ok, "a note", "test", 0);
  EXPECT_NE(Read(root_ / "state/plotix/plotix.err").find("a note"), std::string::npos);
  EXPECT_FALSE(fs::exists(user_ / "plotix.err"));
  EXPECT_FALSE(fs::exists(data_ / "plotix.err"));
  struct stat st;
  ASSERT_EQ(stat((root_ / "state/plotix").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ProgramLogDir(), (root_ / "state/plotix").string());
}

TEST_F(LayoutTest, SettingsKeptWithTheDataBeforeMoveOnceWithTheirLog) {
  Write(root_ / "olddata/plotix/SAVE/standard.ini", "[Old]\r\n");
  Write(root_ / "olddata/plotix/plotix.err", "old entry\r\n");
  Write(root_ / "olddata/plotix/plotix.INI", "[User]\r\n");
  Install();
  const std::string said = MoveOldSettings();
  EXPECT_NE(said.find((root_ / "olddata/plotix/SAVE/standard.ini").string()), std::string::npos) << said;
  EXPECT_NE(said.find((user_ / "SAVE/standard.ini").string()), std::string::npos) << said;
  EXPECT_EQ(Read(user_ / "SAVE/standard.ini"), "[Old]\r\n");
  EXPECT_EQ(Read(root_ / "state/plotix/plotix.err"), "old entry\r\n");
  EXPECT_EQ(Read(user_ / "plotix.INI"), "[User]\r\n");
  // Nothing is left at the old place, and a second start has nothing to say.
  EXPECT_FALSE(fs::exists(root_ / "olddata/plotix"));
  EXPECT_EQ(MoveOldSettings(), "");
  // Settings at the new place are never replaced by old ones.
  Write(root_ / "olddata/plotix/SAVE/standard.ini", "[Older]\r\n");
  EXPECT_EQ(MoveOldSettings(), "");
  EXPECT_EQ(Read(user_ / "SAVE/standard.ini"), "[Old]\r\n");
  EXPECT_EQ(Read(root_ / "olddata/plotix/SAVE/standard.ini"), "[Older]\r\n");
}

TEST_F(LayoutTest, ABuildTreeMovesNothing) {
  Write(root_ / "olddata/plotix/SAVE/standard.ini", "[Old]\r\n");
  fs::create_directories(root_ / "build");
  SetProgramPath((root_ / "build/plotix").string());
  EXPECT_EQ(MoveOldSettings(), "");
  EXPECT_TRUE(fs::exists(root_ / "olddata/plotix/SAVE/standard.ini"));
  EXPECT_FALSE(fs::exists(root_ / "build/SAVE"));
}

}  // namespace
