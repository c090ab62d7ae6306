#include "FilesFixture.h"

using namespace util;
namespace fs = std::filesystem;

namespace {

TEST_F(FilesTest, ProgramDirIsTheProgramsDirectory) {
  EXPECT_EQ(ProgramDir, ShortString("D:\\PROG\\"));
}

TEST(FilesPaths, PathArithmetic) {
  ProgramDir = "D:\\PROG\\";
  struct Case {
    ShortString got, want;
  } cases[] = {
      {ExpandMotherDir("%mother_dir\\SAVE\\standard.ini"), "D:\\PROG\\SAVE\\standard.ini"},
      {ExpandMotherDir("x=%MOTHER_DIR%y"), "x=D:\\PROG\\%y"},
      {ExpandMotherDir("SAVE\\standard.ini"), "SAVE\\standard.ini"},
      {AddBackslash(""), ""},
      {AddBackslash("D:"), "D:\\"},
      {AddBackslash("D:\\"), "D:\\"},
      {ExtractDir("D:\\A\\REPORT.TXT"), "D:\\A\\"},
      {ExtractDir("REPORT.TXT"), ""},
      {ExtractDir("D:X"), "D:"},
      {ChangeExt("D:\\A\\REPORT.TXT", "ERR"), "D:\\A\\REPORT.ERR"},
      {ChangeExt("D:\\A\\REPORT.TXT", ".ERR"), "D:\\A\\REPORT.ERR"},
      {ChangeExt("D:\\A.B\\PLOTIX", ".err"), "D:\\A.B\\PLOTIX.err"},
      {ChangeExt("X.TXT", ".LONGER"), "X.LON"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.want) << c.got.ToUtf8();
}

TEST_F(FilesTest, OpenFlagsAndTheOpenFileRecords) {
  platform::FileVar f;
  // Mode 0 is OF_READ: the missing file is not created.
  EXPECT_EQ(OpenFile(f, 1, "D:\\x.bin", 0), ErrorCode::FileNotFound);
  EXPECT_FALSE(fs::exists(root_ / "x.bin"));
  EXPECT_EQ(ListCount(OpenFiles), 0);
  // OF_TEXT + OF_MKDIR + OF_CREATE makes both directories and the file.
  ASSERT_EQ(OpenFile(f, 512, "D:\\NEW\\SUB\\X.TXT", OF_TEXT | OF_MKDIR | OF_CREATE), ErrorCode::Ok);
  EXPECT_EQ(ListCount(OpenFiles), 1);
  auto* rec = static_cast<OpenFileRec*>(ListGet(OpenFiles, 1));
  EXPECT_EQ(rec->buffer_size, 512);
  EXPECT_EQ(rec->handle, f.handle);
  std::uint32_t before = platform::MemAvail();
  platform::WriteLine(f, "line");
  EXPECT_EQ(CloseFile(f), ErrorCode::Ok);
  EXPECT_EQ(ListCount(OpenFiles), 0);
  EXPECT_GT(platform::MemAvail(), before);  // the text buffer went back
  EXPECT_EQ(Read(root_ / "NEW" / "SUB" / "X.TXT"), "line\r\n");
  // OF_APPEND on a text file appends; a missing file is created.
  ASSERT_EQ(OpenFile(f, 0, "D:\\NEW\\SUB\\X.TXT", OF_TEXT | OF_APPEND), ErrorCode::Ok);
  platform::WriteLine(f, "more");
  CloseFile(f);
  EXPECT_EQ(Read(root_ / "NEW" / "SUB" / "X.TXT"), "line\r\nmore\r\n");
  ASSERT_EQ(OpenFile(f, 1, "D:\\made.bin", OF_APPEND), ErrorCode::Ok);
  CloseFile(f);
  EXPECT_TRUE(fs::exists(root_ / "made.bin"));
  // READ wins over CREATE: the existing file is not truncated.
  ASSERT_EQ(OpenFile(f, 0, "D:\\NEW\\SUB\\X.TXT", OF_TEXT | OF_READ | OF_CREATE), ErrorCode::Ok);
  CloseFile(f);
  EXPECT_EQ(Read(root_ / "NEW" / "SUB" / "X.TXT"), "line\r\nmore\r\n");
}

TEST_F(FilesTest, CloseFileLeavesForeignAndErroredFilesOpen) {
  platform::FileVar own;
  platform::Assign(own, "D:\\own.bin");
  platform::Rewrite(own, 1);
  ASSERT_EQ(platform::IOResult(), ErrorCode::Ok);
  EXPECT_EQ(CloseFile(own), ErrorCode::Ok);
  EXPECT_EQ(own.mode, platform::fmInOut);  // not opened by OpenFile: still open
  platform::Close(own);

  platform::FileVar f;
  ASSERT_EQ(OpenFile(f, 1, "D:\\own.bin", OF_READ), ErrorCode::Ok);
  platform::SetIOResult(ErrorCode::DiskFull);
  EXPECT_EQ(CloseFile(f), ErrorCode::DiskFull);
  EXPECT_EQ(f.mode, platform::fmInOut);
  EXPECT_EQ(CloseFile(f), ErrorCode::Ok);
  EXPECT_EQ(f.mode, platform::fmClosed);
}

TEST_F(FilesTest, ExistsFoundDelete) {
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("D:\\none"));
  Write(root_ / "PROG" / "a.txt", "x");
  EXPECT_TRUE(FileExists("D:\\PROG\\A.TXT"));  // case-blind, as on DOS
  EXPECT_TRUE(FileExists("a.txt"));            // relative names: the program's directory
  EXPECT_TRUE(FileFound("D:\\PROG\\*.TXT"));
  EXPECT_FALSE(FileFound("D:\\PROG"));  // a directory is not a file
  fs::permissions(root_ / "PROG" / "a.txt", fs::perms::owner_read);
  EXPECT_EQ(DeleteFile("D:\\PROG\\a.txt"), ErrorCode::Ok);
  EXPECT_FALSE(fs::exists(root_ / "PROG" / "a.txt"));
  EXPECT_EQ(DeleteFile("D:\\PROG\\a.txt"), ErrorCode::FileNotFound);
}

TEST_F(FilesTest, UniqueNamesCountUpAndGiveUpPrefixLetters) {
  fs::create_directories(root_ / "T");
  EXPECT_EQ(TempFileName("D:\\T"), ShortString("0.TMP"));
  EXPECT_TRUE(fs::exists(root_ / "T" / "0.TMP"));
  EXPECT_EQ(fs::file_size(root_ / "T" / "0.TMP"), 0u);
  EXPECT_EQ(TempFileName("D:\\T\\"), ShortString("1.TMP"));
  // A long prefix: the number takes the place of the last letters.
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i)
    names.push_back(UniqueName("D:\\T", "ABCDEFGHIJ", ".X").Bytes());
  std::vector<std::string> want{"ABCDEFGH.X", "ABCDEFG2.X", "ABCDEFG3.X", "ABCDEFG4.X",
                                "ABCDEFG5.X", "ABCDEFG6.X", "ABCDEFG7.X", "ABCDEFG8.X",
                                "ABCDEFG9.X", "ABCDEFG1.X", "ABCDEF11.X", "ABCDEF12.X"};
  EXPECT_EQ(names, want);
  // A name held by a directory is not free either.
  fs::create_directories(root_ / "T" / "2.TMP");
  EXPECT_EQ(TempFileName("D:\\T"), ShortString("3.TMP"));
}

TEST_F(FilesTest, TempDirFallsBack) {
  fs::create_directories(root_ / "tmpdir");
  setenv("TMP", (root_ / "tmpdir").c_str(), 1);
  EXPECT_EQ(GetTempDir(), ShortString("D:\\tmpdir"));
  setenv("TEMP", "D:\\PROG", 1);  // TEMP comes before TMP
  EXPECT_EQ(GetTempDir(), ShortString("D:\\PROG"));
  unsetenv("TEMP");
  unsetenv("TMP");
  setenv("TMPDIR", (root_ / "tmpdir").c_str(), 1);
  EXPECT_EQ(GetTempDir(), ShortString("D:\\tmpdir"));
  unsetenv("TMPDIR");
  // Neither set: C:\TEMP, created when missing.
  fs::create_directories(root_ / "c");
  setenv("PLOTIX_DRIVE_C", (root_ / "c").c_str(), 1);
  EXPECT_EQ(GetTempDir(), ShortString("C:\\TEMP"));
  EXPECT_TRUE(fs::is_directory(root_ / "c" / "TEMP"));
  EXPECT_TRUE(fs::is_empty(root_ / "c" / "TEMP"));  // the write test cleaned up
  // When C:\TEMP cannot be made: the current directory.
  setenv("PLOTIX_DRIVE_C", (root_ / "nowhere").c_str(), 1);
  EXPECT_EQ(GetTempDir(), ShortString("D:\\PROG\\"));
  EXPECT_EQ(CurrentDir(), ShortString("D:\\PROG\\"));  // and the current directory is back
}

TEST_F(FilesTest, DirNotWritable) {
  fs::create_directories(root_ / "ro");
  EXPECT_FALSE(DirNotWritable("D:\\ro"));
  EXPECT_TRUE(fs::is_empty(root_ / "ro"));
  fs::permissions(root_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() != 0) {
    EXPECT_TRUE(DirNotWritable("D:\\ro"));  // root may write anywhere
  }
  EXPECT_TRUE(DirNotWritable("D:\\missing"));
  fs::permissions(root_ / "ro", fs::perms::owner_all);
}

TEST_F(FilesTest, MakePathCreatesEveryLevelAndLeavesNoResult) {
  MakePath("D:\\A\\B\\C\\");
  EXPECT_TRUE(fs::is_directory(root_ / "A" / "B" / "C"));
  EXPECT_EQ(platform::PendingIOResult(), ErrorCode::Ok);
  EXPECT_EQ(CurrentDir(), ShortString("D:\\PROG\\"));
  Write(root_ / "file", "x");
  MakePath("D:\\file\\sub");  // stops at what cannot be a directory
  EXPECT_EQ(platform::PendingIOResult(), ErrorCode::Ok);
  ForceChDir("D:\\forced");
  EXPECT_EQ(platform::IOResult(), ErrorCode::Ok);
  EXPECT_EQ(CurrentDir(), ShortString("D:\\forced\\"));
}

}  // namespace
