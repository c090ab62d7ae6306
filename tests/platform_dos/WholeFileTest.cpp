// Files written whole (a temporary file renamed over the old one, or in place where that is
// not possible), and reading that never hangs or runs away: bounded text lines, only regular
// files opened to read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/dos/WholeFile.h"
#include "support/Run.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

class WholeFileTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = e2e::TestDir("whole");
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::permissions(root_, fs::perms::owner_all);
    IOResult();
  }
  void TearDown() override {
    fs::permissions(root_, fs::perms::owner_all);
    fs::remove_all(root_);
    IOResult();
  }
  static std::string Read(const fs::path& p) {
    return e2e::Slurp(p);
  }
  static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  // Entries of dir other than the given names: what a write left behind.
  static std::vector<std::string> Leftovers(const fs::path& dir, std::vector<std::string> known) {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      if (std::find(known.begin(), known.end(), n) == known.end()) left.push_back(n);
    }
    return left;
  }
  static unsigned Mode(const fs::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  static ShortString Dos(const fs::path& p) { return ShortString::FromUtf8("C:" + p.string()); }
  fs::path root_;
};

// The new file takes the name only when it is complete; the old one's permissions stay; a
// failure keeps the old file; nothing is left beside it either way.
TEST_F(WholeFileTest, ANewFileReplacesTheOldOnlyWhenComplete) {
  const fs::path f = root_ / "table.txt";
  Write(f, "old");
  ::chmod(f.c_str(), 0640);
  {
    WholeFile w;
    ASSERT_EQ(w.Open(f.string()), 0);
    EXPECT_FALSE(w.Direct());
    ASSERT_EQ(w.Write("new ", 4), 0);
    EXPECT_EQ(Read(f), "old") << "the old file stays until the commit";
    ASSERT_EQ(w.Write("bytes", 5), 0);
    EXPECT_EQ(w.Commit(), 0);
  }
  EXPECT_EQ(Read(f), "new bytes");
  EXPECT_EQ(Mode(f), 0640u);
  EXPECT_TRUE(Leftovers(root_, {"table.txt"}).empty());

  struct Case {
    const char* name;
    bool fail;  // a write failed (Fail), else given up without a commit
  };
  for (const Case c : {Case{"failed", true}, Case{"abandoned", false}}) {
    SCOPED_TRACE(c.name);
    {
      WholeFile w;
      ASSERT_EQ(w.Open(f.string()), 0);
      w.Write("half", 4);
      if (c.fail) {
        w.Fail(ENOSPC);
        EXPECT_EQ(w.Commit(), ENOSPC);
      }
    }
    EXPECT_EQ(Read(f), "new bytes");
    EXPECT_TRUE(Leftovers(root_, {"table.txt"}).empty());
  }

  // A file that did not exist gets the usual permissions.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(WriteWholeFile((root_ / "fresh.txt").string(), "x"), 0);
  ::umask(mask);
  EXPECT_EQ(Mode(root_ / "fresh.txt"), 0644u);
}

// Where a rename cannot stand for the file, the file is written in place (a device, a file
// with other links, a file of another user), or refused (a link or another's file in a
// shared directory); a FIFO never blocks.
TEST_F(WholeFileTest, WhereARenameCannotStandTheFileIsWrittenInPlaceOrRefused) {
  // A link of the user's own is kept, the file it names replaced.
  const fs::path target = root_ / "real.ini";
  Write(target, "old");
  fs::create_symlink(target, root_ / "link.ini");
  EXPECT_EQ(WriteWholeFile((root_ / "link.ini").string(), "via link"), 0);
  EXPECT_TRUE(fs::is_symlink(root_ / "link.ini"));
  EXPECT_EQ(Read(target), "via link");

  // Hard links keep sharing the file.
  fs::create_hard_link(target, root_ / "second.ini");
  {
    WholeFile w;
    ASSERT_EQ(w.Open(target.string()), 0);
    EXPECT_TRUE(w.Direct());
    w.Write("both", 4);
    EXPECT_EQ(w.Commit(), 0);
  }
  EXPECT_EQ(Read(root_ / "second.ini"), "both");

  // A device is written as a device.
  EXPECT_EQ(WriteWholeFile(std::string("/dev/null"), "gone"), 0);
  EXPECT_EQ(WriteWholeFile(std::string("/dev/full"), "full"), ENOSPC);

  // A FIFO without a reader: refused at once, not waited on.
  const fs::path fifo = root_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto pending = std::async(std::launch::async, [&] { return WriteWholeFile(fifo.string(), "x"); });
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked on a FIFO";
  EXPECT_EQ(pending.get(), ENXIO);

  // A file of another user (only root can make one here): written in place, owner kept.
  if (::geteuid() == 0) {
    const fs::path theirs = root_ / "theirs.txt";
    Write(theirs, "theirs");
    ASSERT_EQ(::chown(theirs.c_str(), 4321, 4321), 0);
    EXPECT_EQ(WriteWholeFile(theirs.string(), "changed"), 0);
    struct stat st;
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(Read(theirs), "changed");
  }

  // A directory others may write in: a planted link is never followed, nor another user's
  // file replaced; a new file there is the user's alone.
  for (const unsigned mode : {0770u, 0777u, 01777u}) {
    SCOPED_TRACE(mode);
    const fs::path shared = root_ / ("shared" + std::to_string(mode));
    fs::create_directories(shared);
    ::chmod(shared.c_str(), mode);
    const fs::path victim = root_ / ("victim" + std::to_string(mode));
    Write(victim, "keep");
    fs::create_symlink(victim, shared / "plotix.dem");
    EXPECT_EQ(WriteWholeFile((shared / "plotix.dem").string(), "planted"), EACCES);
    EXPECT_EQ(Read(victim), "keep");
    EXPECT_EQ(WriteWholeFile((shared / "mine").string(), "mine"), 0);
    EXPECT_EQ(Mode(shared / "mine"), 0600u);
    if (::geteuid() == 0) {
      Write(shared / "other", "other");
      ASSERT_EQ(::chown((shared / "other").c_str(), 4321, 4321), 0);
      EXPECT_EQ(WriteWholeFile((shared / "other").string(), "x"), EACCES);
      EXPECT_EQ(Read(shared / "other"), "other");
    }
  }
}

// Through the file variables: a text file rewritten whole keeps the old one when a write
// failed (the disk is full), and Discard gives a new file up.
TEST_F(WholeFileTest, TextFilesRewrittenWhole) {
  const fs::path f = root_ / "out.txt";
  Write(f, "old\r\n");
  FileVar v;
  AssignText(v, Dos(f));
  v.whole = true;
  RewriteText(v);
  ASSERT_EQ(IOResult(), ErrorCode::Ok);
  WriteLine(v, "new");
  EXPECT_EQ(Read(f), "old\r\n");
  Close(v);
  EXPECT_EQ(IOResult(), ErrorCode::Ok);
  EXPECT_EQ(Read(f), "new\r\n");

  AssignText(v, Dos(f));
  v.whole = true;
  RewriteText(v);
  ASSERT_EQ(IOResult(), ErrorCode::Ok);
  WriteLine(v, "never");
  Discard(v);
  EXPECT_EQ(IOResult(), ErrorCode::Ok);
  EXPECT_EQ(Read(f), "new\r\n");
  EXPECT_TRUE(Leftovers(root_, {"out.txt"}).empty());

  // A name that did not exist is not created by a try given up.
  AssignText(v, Dos(root_ / "tried.txt"));
  v.whole = true;
  RewriteText(v);
  ASSERT_EQ(IOResult(), ErrorCode::Ok);
  Discard(v);
  IOResult();
  EXPECT_FALSE(fs::exists(root_ / "tried.txt"));
}

// Reading stops at a line without end and opens only regular files, never blocking.
TEST_F(WholeFileTest, ReadingIsBoundedAndTakesOnlyRegularFiles) {
  struct Case {
    const char* name;
    std::size_t length;
    ErrorCode result;
  };
  for (const Case c : {Case{"at the bound", kMaxTextLine, ErrorCode::Ok},
                       Case{"one over", kMaxTextLine + 1, ErrorCode::InvalidDataFormat}}) {
    SCOPED_TRACE(c.name);
    const fs::path f = root_ / "lines.txt";
    Write(f, "first\r\n" + std::string(c.length, 'x') + "\r\nlast\r\n");
    FileVar v;
    AssignText(v, Dos(f));
    ResetText(v);
    ASSERT_EQ(IOResult(), ErrorCode::Ok);
    ShortString line;
    ReadLine(v, line);
    EXPECT_EQ(line, ShortString("first"));
    ReadLine(v, line);
    EXPECT_EQ(IOResult(), c.result);
    EXPECT_EQ(v.line_no, 2u);
    if (c.result == ErrorCode::Ok) {
      EXPECT_EQ(line.Length(), 255);
      ReadLine(v, line);
      EXPECT_EQ(line, ShortString("last"));
    }
    Close(v);
    IOResult();
  }

  const fs::path fifo = root_ / "standard.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(root_ / "dir.ini");
  for (const fs::path& p : {fifo, root_ / "dir.ini", fs::path("/dev/zero")}) {
    SCOPED_TRACE(p.string());
    auto opened = std::async(std::launch::async, [&] {
      FileVar v;
      AssignText(v, Dos(p));
      ResetText(v);
      const ErrorCode text = IOResult();
      Assign(v, Dos(p));
      const int saved = FileMode;
      FileMode = 0;
      Reset(v, 1);
      FileMode = saved;
      return std::make_pair(text, IOResult());
    });
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked";
    const auto [text, untyped] = opened.get();
    EXPECT_EQ(text, ErrorCode::FileAccessDenied);
    EXPECT_EQ(untyped, ErrorCode::FileAccessDenied);
  }
}

}  // namespace
