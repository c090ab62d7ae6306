// The spool is shared with other users, some of whom plant traps in it: FIFOs where records
// belong, links where directories belong, races on the queue limit, other users' queues.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "support/SpoolDir.h"
#include "platform/netshell/NetShell.h"
#include "support/OtherUser.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

std::unique_ptr<NetShell> Attach(const SpoolDir& spool, const char* login) {
  std::string error;
  auto shell = NetShell::Attach(spool.Path(), ShortString::FromUtf8(login), &error);
  EXPECT_NE(shell, nullptr) << error;
  return shell;
}

unsigned Mode(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs f on another thread; false when it did not come back within a few seconds (it is then
// left blocked, and the FIFO opened once more to let it go).
template <class F>
bool ReturnsInTime(F f, const fs::path& fifo) {
  auto done = std::async(std::launch::async, f);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
  int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  done.wait();
  if (fd >= 0) ::close(fd);
  return false;
}

// FIFOs named like a message, a lock file or a connection record block nothing: the message
// after one still arrives, the connection is taken elsewhere, the record counts as absent.
TEST(SpoolAttack, AFifoNeverBlocks) {
  SpoolDir spool;
  fs::create_directories(fs::path(spool.Path()) / "conn");
  const fs::path lock_fifo = fs::path(spool.Path()) / "conn" / "001.lock";
  ASSERT_EQ(::mkfifo(lock_fifo.c_str(), 0666), 0);
  std::unique_ptr<NetShell> a;
  ASSERT_TRUE(ReturnsInTime([&] { a = Attach(spool, "anna"); }, lock_fifo));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Connection(), 2) << "the planted lock file is not a connection";

  auto b = Attach(spool, "boris");
  ASSERT_NE(b, nullptr);
  const fs::path msg_fifo = fs::path(spool.Path()) / "msg" / "003" / "00000000000000000000-001-x.msg";
  ASSERT_EQ(::mkfifo(msg_fifo.c_str(), 0666), 0);
  ASSERT_EQ(a->Send(b->Connection(), "после ловушки"), kNetOk);
  ShortString text;
  NetMessageSender from;
  bool got = false;
  ASSERT_TRUE(ReturnsInTime([&] { got = b->Fetch(text, from); }, msg_fifo));
  EXPECT_TRUE(got);
  EXPECT_EQ(text, ShortString::FromUtf8("после ловушки"));

  const fs::path info_fifo = fs::path(spool.Path()) / "conn" / "009.info";
  ASSERT_EQ(::mkfifo(info_fifo.c_str(), 0666), 0);
  NetConnectionInfo info;
  ASSERT_TRUE(ReturnsInTime([&] { info = a->Info(9); }, info_fifo));
  EXPECT_FALSE(info.in_use);
}

// A link planted as a queue directory is never listed or emptied: nothing outside the spool
// is deleted, neither by the copy that takes the connection nor by one sending or fetching.
TEST(SpoolAttack, ALinkPlantedAsAQueueDeletesNothingOutside) {
  SpoolDir spool;
  SpoolDir outside;
  const fs::path victim(outside.Path());
  for (const char* n : {"a.msg", "b.msg", "notes.txt"})
    std::ofstream(victim / n) << "keep";
  const std::vector<std::string> before = Names(victim);
  const fs::path msg = fs::path(spool.Path()) / "msg";
  fs::create_directories(msg);
  fs::create_symlink(victim, msg / "001");

  auto a = Attach(spool, "anna");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Names(victim), before);
  EXPECT_FALSE(fs::is_symlink(msg / std::string(a->Connection() == 1 ? "001" : "002")));

  // The receiver's queue replaced by a link while it runs: a send fails, a fetch finds
  // nothing, and the link's directory keeps its files.
  auto b = Attach(spool, "boris");
  ASSERT_NE(b, nullptr);
  char q[8];
  std::snprintf(q, sizeof q, "%03d", b->Connection());
  fs::rename(msg / q, msg / "moved");
  fs::create_symlink(victim, msg / q);
  EXPECT_EQ(a->Send(b->Connection(), "x"), kNetFailure);
  ShortString text;
  NetMessageSender from;
  EXPECT_FALSE(b->Fetch(text, from));
  b.reset();  // giving the connection back clears its queue: not the link's directory
  EXPECT_EQ(Names(victim), before);
}

// In a spool others may write in, the shell's directories keep (or get) the sticky bit, so
// that only a record's owner may remove or replace it; records are 0644.
TEST(SpoolAttack, SharedSpoolsGiveStickyDirectoriesAndRecordsOfTheOwner) {
  struct Case {
    unsigned spool;
    unsigned dirs;  // conn/, msg/ and the queues
  };
  for (const Case c : {Case{01777, 01777}, Case{0777, 01777}, Case{02770, 03770}, Case{0755, 0755}}) {
    SCOPED_TRACE(c.spool);
    SpoolDir spool;
    ASSERT_EQ(::chmod(spool.Path().c_str(), c.spool), 0);
    auto a = Attach(spool, "anna");
    auto b = Attach(spool, "boris");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    b->SetMode(3);
    ASSERT_EQ(a->Send(2, "hi"), kNetOk);
    const fs::path root(spool.Path());
    EXPECT_EQ(Mode(root / "conn"), c.dirs);
    EXPECT_EQ(Mode(root / "msg"), c.dirs);
    EXPECT_EQ(Mode(root / "msg" / "001"), c.dirs);
    EXPECT_EQ(Mode(root / "conn" / "001.info"), 0644u);
    EXPECT_EQ(Mode(root / "conn" / "001.lock"), 0644u);
    const std::vector<std::string> queued = Names(root / "msg" / "002");
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(Mode(root / "msg" / "002" / queued[0]), 0644u);
  }
}

// Senders racing for the last places of a queue never put more than its limit into it.
TEST(SpoolAttack, TheQueueLimitHoldsForSendersAtOnce) {
  SpoolDir spool;
  auto receiver = Attach(spool, "boris");
  ASSERT_NE(receiver, nullptr);
  receiver->SetMode(3);
  constexpr int kSenders = 8;
  constexpr int kEach = 12;  // 96 tries for 64 places
  std::vector<pid_t> pids;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  for (int i = 0; i < kSenders; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      auto s = NetShell::Attach(spool.Path(), "anna");
      int ok = 0;
      for (int k = 0; s && k < kEach; ++k)
        ok += s->Send(1, "m") == kNetOk;
      if (::write(fds[1], &ok, sizeof ok) != sizeof ok) ::_exit(1);
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  ::close(fds[1]);
  int accepted = 0;
  for (int i = 0; i < kSenders; ++i) {
    int ok = 0;
    ASSERT_EQ(::read(fds[0], &ok, sizeof ok), static_cast<ssize_t>(sizeof ok));
    accepted += ok;
  }
  ::close(fds[0]);
  for (pid_t p : pids)
    ::waitpid(p, nullptr, 0);
  EXPECT_EQ(accepted, kNetMaxQueued);
  int messages = 0;
  for (const std::string& n : Names(fs::path(spool.Path()) / "msg" / "001"))
    messages += n.size() > 4 && n.compare(n.size() - 4, 4, ".msg") == 0;
  EXPECT_EQ(messages, kNetMaxQueued);
}

// A queue or a record of this number left by another user stays theirs: the next number is
// taken, and their messages are not deleted. (Only root can make another user's files here.)
TEST(SpoolAttack, AnotherUsersQueueIsNeitherTakenNorCleared) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
  SpoolDir spool;
  ASSERT_EQ(::chmod(spool.Path().c_str(), 01777), 0);
  const fs::path queue = fs::path(spool.Path()) / "msg" / "001";
  fs::create_directories(queue);
  std::ofstream(queue / "00000000000000000001-002-x.msg") << "theirs";
  ASSERT_EQ(::chown(queue.c_str(), 4321, 4321), 0);
  auto a = Attach(spool, "anna");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Connection(), 2);
  EXPECT_EQ(Names(queue).size(), 1u);
}

// A queue folder that is not the receiver's (someone else's put in its place) takes no
// message: the sender is told it failed, and the folder stays empty.
TEST(SpoolAttack, AQueueThatIsNotTheReceiversTakesNoMessage) {
  e2e::OtherUser mallory;
  if (!mallory.Ok()) GTEST_SKIP() << mallory.Why();
  SpoolDir spool;
  auto ann = Attach(spool, "ann");
  auto bob = Attach(spool, "bob");
  ASSERT_TRUE(ann && bob);
  const int to = bob->Connection();
  ASSERT_EQ(ann->Send(to, "before"), kNetOk);
  ShortString text;
  NetMessageSender from;
  ASSERT_TRUE(bob->Fetch(text, from));
  // The receiver's queue, moved aside, and another user's folder in its place (the spool
  // directories are this user's, who alone could do that here: the test plays the intruder).
  const fs::path queue = fs::path(spool.Path()) / "msg" / [&] {
    char n[8];
    std::snprintf(n, sizeof n, "%03d", to);
    return std::string(n);
  }();
  fs::rename(queue, queue.string() + ".aside");
  fs::create_directory(queue);
  ASSERT_EQ(::chown(queue.c_str(), mallory.Uid(), mallory.Gid()), 0);
  EXPECT_NE(ann->Send(to, "secret"), kNetOk);
  EXPECT_TRUE(Names(queue).empty());
}

}  // namespace
