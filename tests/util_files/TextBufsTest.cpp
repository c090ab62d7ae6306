/*
 * Checks reading and writing text files as lists of lines, and the memory buffers that can stand
 * between those calls and the disk. After TextBufOpen for a name, writes to it stay in memory and
 * plain reads are answered from there, until TextBufClose or FlushTextBufs saves the changes. The
 * buffers hang on the global TextBufs, so the fixture resets it for each test, once the file
 * fixture has rebuilt drive D:.
 */
#include "FilesFixture.h"
#include "util/TextBufs.h"

using namespace util;
namespace fs = std::filesystem;

namespace {

class TextBufsTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    TextBufs = nullptr;
    InitTextBufs(nullptr);
  }
  std::vector<std::string> Lines(LinkList* l) {
    std::vector<std::string> v;
    for (std::int32_t i = 1; i <= ListCount(l); ++i)
      v.push_back(ListGetStr(l, i).Bytes());
    return v;
  }
  LinkList* Make(std::initializer_list<const char*> lines) {
    LinkList* l = nullptr;
    ListNew(l);
    for (const char* s : lines)
      ListAddStr(l, s);
    return l;
  }
};

TEST_F(TextBufsTest, ReadFlags) {
  // Five lines with mixed endings: CR LF, one bare LF, and none after "last". TB_NOCOMMENT leaves
  // three of them, since the line that is all comment and the blank line are dropped too.
  Write(root_ / "f.ini", "a=1 ; x\r\n; only\r\n\r\n  Mixed Case  \nlast");
  struct Case {
    std::uint32_t mode;
    std::vector<std::string> want;
  } cases[] = {
      {0, {"a=1 ; x", "; only", "", "  Mixed Case  ", "last"}},
      {TB_NOCOMMENT, {"a=1 ", "  Mixed Case  ", "last"}},
      {TB_SKIPEMPTY, {"a=1 ; x", "; only", "  Mixed Case  ", "last"}},
      // Trimming comes before the comment is cut: the blank before ";" stays.
      {TB_UPPER | TB_TRIMLEFT | TB_TRIMRIGHT | TB_NOCOMMENT, {"A=1 ", "MIXED CASE", "LAST"}},
      {TB_LOWER | TB_SKIPEMPTY, {"a=1 ; x", "; only", "  mixed case  ", "last"}},
  };
  for (const Case& c : cases) {
    LinkList* l = nullptr;
    EXPECT_EQ(ReadTextLines("D:\\f.ini", l, c.mode), 0);
    EXPECT_EQ(Lines(l), c.want) << c.mode;
    ListFree(l);
  }
  LinkList* l = nullptr;
  EXPECT_EQ(ReadTextLines("", l, 0), kTbNoName);
  ListFree(l);
  // A file error comes back as its negated number, so it cannot be mistaken for the 0 of success.
  EXPECT_EQ(ReadTextLines("D:\\none.ini", l, 0), -CodeNumber(ErrorCode::FileNotFound));
  ListFree(l);
}

TEST_F(TextBufsTest, RecodingBothWays) {
  LinkList* l = Make({"Выход"});
  ASSERT_EQ(WriteTextLines("D:\\w.txt", l, "", OF_CREATE | TB_TO1251), 0);
  // These are the code page 1251 bytes of the word, one per letter. A round trip alone would also
  // pass if neither direction recoded anything.
  EXPECT_EQ(Read(root_ / "w.txt"), "\xC2\xFB\xF5\xEE\xE4\r\n");
  LinkList* back = nullptr;
  ASSERT_EQ(ReadTextLines("D:\\w.txt", back, TB_TO866), 0);
  EXPECT_EQ(ListGetStr(back, 1), "Выход"_s);
  ListFree(l);
  ListFree(back);
}

TEST_F(TextBufsTest, WriteCreatesAppendsAndPrefixes) {
  LinkList* l = Make({"a", "", "b"});
  EXPECT_EQ(WriteTextLines("D:\\NEW\\w.txt", l, "", OF_CREATE), 0);
  EXPECT_EQ(Read(root_ / "NEW" / "w.txt"), "a\r\n\r\nb\r\n");
  // The prefix counts when emptiness is judged: the blank line becomes "> " and survives
  // TB_SKIPEMPTY, while the next write, without a prefix, drops it.
  EXPECT_EQ(WriteTextLines("D:\\NEW\\w.txt", l, "> ", TB_SKIPEMPTY), 0);  // mode 0: appended
  EXPECT_EQ(Read(root_ / "NEW" / "w.txt"), "a\r\n\r\nb\r\n> a\r\n> \r\n> b\r\n");
  EXPECT_EQ(WriteTextLines("D:\\NEW\\w.txt", l, "", OF_CREATE | TB_SKIPEMPTY), 0);
  EXPECT_EQ(Read(root_ / "NEW" / "w.txt"), "a\r\nb\r\n");
  EXPECT_EQ(WriteTextLines("D:\\NEW\\w.txt", nullptr, "", 0), kTbNoList);
  ListFree(l);
}

// A device that fills up part-way through a long write: the error must come back, not 0.
TEST_F(TextBufsTest, WriteErrorOnTheWayIsReported) {
  // With E: mapped to /dev, E:\full is /dev/full, the Linux device that answers writes with "no
  // space left".
  setenv("PLOTIX_DRIVE_E", "/dev", 1);
  LinkList* l = nullptr;
  ListNew(l);
  for (int i = 0; i < 600; ++i) ListAddStr(l, ShortString::Chars('x', 100));
  EXPECT_NE(WriteTextLines("E:\\full", l, "", OF_CREATE), 0);
  ListFree(l);
  unsetenv("PLOTIX_DRIVE_E");
}

TEST_F(TextBufsTest, BufferedWritesChangeOnlyMemoryUntilClose) {
  fs::create_directories(root_ / "PROG" / "SAVE");
  Write(root_ / "PROG" / "SAVE" / "standard.ini", "old\r\n");
  // The write-back uses the buffer's mode: OF_CREATE replaces the file (0 would append).
  EXPECT_EQ(TextBufOpen("SAVE\\standard.ini", OF_CREATE), 0);
  LinkList* l = Make({"new"});
  EXPECT_EQ(WriteTextLines("save\\STANDARD.INI", l, "", 0), 0);
  EXPECT_EQ(Read(root_ / "PROG" / "SAVE" / "standard.ini"), "old\r\n");
  LinkList* r = nullptr;
  EXPECT_EQ(ReadTextLines("Save\\Standard.Ini", r, TB_UPPER), 0);
  EXPECT_EQ(Lines(r), std::vector<std::string>{"new"});  // from memory, flags not applied
  ListFree(r);
  // TB_DIRECT goes past the buffer to the disk, which still holds the old text.
  EXPECT_EQ(ReadTextLines("SAVE\\standard.ini", r, TB_DIRECT), 0);
  EXPECT_EQ(Lines(r), std::vector<std::string>{"old"});
  ListFree(r);
  EXPECT_EQ(TextBufClose("SAVE\\STANDARD.ini"), 0);
  EXPECT_EQ(Read(root_ / "PROG" / "SAVE" / "standard.ini"), "new\r\n");
  EXPECT_EQ(TextBufClose("SAVE\\standard.ini"), kTbNotFound);
  EXPECT_EQ(TextBufClose("never.ini"), kTbNotFound);
  ListFree(l);
}

TEST_F(TextBufsTest, FlushAtExitWritesDirtyBuffersKeepingTheNamesCase) {
  // The code tells of the failed read, but the buffer is set up all the same: the write below
  // lands in it, and the flush then creates both SAVE and the file.
  EXPECT_EQ(TextBufOpen("SAVE\\standard.ini", 0), -CodeNumber(ErrorCode::PathNotFound));
  EXPECT_EQ(TextBufOpen("clean.ini", 0), -CodeNumber(ErrorCode::FileNotFound));
  LinkList* l = Make({"k=1"});
  WriteTextLines("SAVE\\standard.ini", l, "", 0);
  ListFree(l);
  testing::internal::CaptureStdout();
  FlushTextBufs();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(TextBufs, nullptr);
  EXPECT_EQ(Read(root_ / "PROG" / "SAVE" / "standard.ini"), "k=1\r\n");
  EXPECT_FALSE(fs::exists(root_ / "PROG" / "clean.ini"));  // unchanged buffers are not written
}

TEST_F(TextBufsTest, FlushReportsAFailedWrite) {
  fs::create_directories(root_ / "PROG" / "dir.ini");  // a directory where the file should go
  TextBufOpen("dir.ini", 0);
  LinkList* l = Make({"x"});
  WriteTextLines("dir.ini", l, "", 0);
  ListFree(l);
  testing::internal::CaptureStdout();
  FlushTextBufs();
  std::string out = testing::internal::GetCapturedStdout();
  // The message shows the name in upper case, although a file created by a flush keeps the case
  // given to TextBufOpen.
  EXPECT_EQ(out, "\nОшибка #-5 при сохранении файла DIR.INI!\n");
}

}  // namespace
