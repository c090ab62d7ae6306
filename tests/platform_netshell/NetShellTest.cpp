/*
 * Drives the emulated shell directly, through NetShell objects and its interrupt entry, to pin
 * down how connections and messages behave. Stations share nothing but a spool directory:
 * attaching takes the lowest free number from 1 up, Send leaves a message for a number, and Fetch
 * takes the oldest one addressed to its own. Most expected numbers therefore follow from the order
 * in which a test attaches its stations. Where a station must die without detaching, or run at the
 * same time as another, it lives in a forked child.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/SpoolDir.h"
#include "platform/netshell/NetShell.h"

namespace {

using namespace platform;

// Attaches within this process and shows the shell's own error text on failure. That failure does
// not stop the test, so a null pointer can still reach the caller.
std::unique_ptr<NetShell> Attach(const SpoolDir& spool, const char* login) {
  std::string error;
  auto shell = NetShell::Attach(spool.Path(), ShortString::FromUtf8(login), &error);
  EXPECT_NE(shell, nullptr) << error;
  return shell;
}

// A child process that attaches with a login, reports its connection number through a pipe
// and then waits until it is killed.
struct Child {
  pid_t pid = -1;
  // Stays 0 when the child could not attach, since real numbers start at 1.
  int connection = 0;
};

// Returns once the child has reported its number, so children started one after another get their
// numbers in that order. The child never returns from here, so it neither runs the rest of the
// test nor destroys the shells it inherited.
Child StartChild(const SpoolDir& spool, const char* login) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  Child c;
  c.pid = ::fork();
  if (c.pid == 0) {
    ::close(fds[0]);
    auto shell = NetShell::Attach(spool.Path(), ShortString::FromUtf8(login));
    int conn = shell ? shell->Connection() : 0;
    if (::write(fds[1], &conn, sizeof conn) != sizeof conn) ::_exit(1);
    for (;;)
      ::pause();
  }
  ::close(fds[1]);
  // The parent's write end is closed by now, so a child that dies before reporting ends this read
  // at end of file and does not hang the test.
  EXPECT_EQ(::read(fds[0], &c.connection, sizeof c.connection), static_cast<ssize_t>(sizeof c.connection));
  ::close(fds[0]);
  return c;
}

void Kill(Child& c) {
  ::kill(c.pid, SIGKILL);  // no chance to give anything back
  // Waiting makes sure the process has ended before the caller checks its connection.
  int status = 0;
  ::waitpid(c.pid, &status, 0);
}

TEST(NetShell, ConnectionsAreNumberedFromOneWithTheirLogins) {
  SpoolDir spool;
  auto a = Attach(spool, "anna");
  auto b = Attach(spool, "Борис");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Connection(), 1);
  EXPECT_EQ(b->Connection(), 2);
  NetConnectionInfo ia = b->Info(1), ib = a->Info(2);
  EXPECT_TRUE(ia.in_use);
  EXPECT_EQ(ia.name, "anna"_s);
  EXPECT_EQ(ia.object_type, kNetObjectUser);
  EXPECT_NE(ia.object_id, 0u);
  EXPECT_NE(ia.login_time, 0);
  EXPECT_EQ(ib.name, "Борис"_s);
  EXPECT_FALSE(a->Info(3).in_use);
  // Zero and a number past the range are answered like a free one, with in_use false.
  EXPECT_FALSE(a->Info(0).in_use);
  EXPECT_FALSE(a->Info(251).in_use);
}

TEST(NetShell, AConnectionGivenBackIsFreeAndTakenAgain) {
  SpoolDir spool;
  auto a = Attach(spool, "anna");
  auto b = Attach(spool, "boris");
  auto c = Attach(spool, "vera");
  b.reset();
  EXPECT_FALSE(a->Info(2).in_use);
  auto d = Attach(spool, "gleb");
  // Numbers 1 and 3 are still held, so the newcomer fills the gap at 2 and does not get 4.
  EXPECT_EQ(d->Connection(), 2);
  EXPECT_EQ(a->Info(2).name, "gleb"_s);
}

TEST(NetShell, ADeadProgramsConnectionIsNotLoggedIn) {
  SpoolDir spool;
  auto a = Attach(spool, "anna");
  Child ghost = StartChild(spool, "ghost");
  ASSERT_EQ(ghost.connection, 2);
  EXPECT_TRUE(a->Info(2).in_use);
  EXPECT_EQ(a->Info(2).name, "ghost"_s);
  // Left unread on purpose, so that there is old mail in the queue when boris takes over number 2
  // below.
  EXPECT_EQ(a->Send(2, "for the ghost"), kNetOk);

  Kill(ghost);
  // Its files are still there, but nobody holds the connection.
  EXPECT_TRUE(std::filesystem::exists(spool.Path() + "/conn/002.info"));
  EXPECT_FALSE(a->Info(2).in_use);
  EXPECT_EQ(a->Send(2, "too late"), kNetNoConnection);

  // The next user of the number gets neither the record nor the mail of the dead one.
  auto b = Attach(spool, "boris");
  EXPECT_EQ(b->Connection(), 2);
  EXPECT_EQ(a->Info(2).name, "boris"_s);
  ShortString text;
  NetMessageSender from;
  EXPECT_FALSE(b->Fetch(text, from));
}

TEST(NetShell, ShellsInOtherProcessesSeeEachOther) {
  SpoolDir spool;
  Child c1 = StartChild(spool, "first");
  Child c2 = StartChild(spool, "second");
  auto a = Attach(spool, "anna");
  EXPECT_EQ(a->Connection(), 3);
  EXPECT_EQ(a->Info(c1.connection).name, "first"_s);
  EXPECT_EQ(a->Info(c2.connection).name, "second"_s);
  Kill(c1);
  Kill(c2);
}

TEST(NetShell, MessagesArriveInOrderWithTheRecordedSender) {
  SpoolDir spool;
  auto a = Attach(spool, "anna");
  auto b = Attach(spool, "boris");
  EXPECT_EQ(a->Send(2, "one"), kNetOk);
  EXPECT_EQ(a->Send(2, "[2]two, says boris"), kNetOk);  // the text's claim changes nothing
  EXPECT_EQ(b->Send(2, "three"), kNetOk);               // to oneself

  ShortString text;
  NetMessageSender from;
  ASSERT_TRUE(b->Fetch(text, from));
  EXPECT_EQ(text, "one"_s);
  EXPECT_EQ(from.connection, 1);
  EXPECT_EQ(from.name, "anna"_s);
  ASSERT_TRUE(b->Fetch(text, from));
  EXPECT_EQ(text, "[2]two, says boris"_s);
  EXPECT_EQ(from.connection, 1);
  EXPECT_EQ(b->LastSender().connection, 1);
  ASSERT_TRUE(b->Fetch(text, from));
  EXPECT_EQ(text, "three"_s);
  EXPECT_EQ(from.connection, 2);
  EXPECT_FALSE(b->Fetch(text, from));
  EXPECT_TRUE(text.Empty());
  // A fetch that finds nothing also resets the last sender, so it does not go on naming the sender
  // of "three".
  EXPECT_EQ(b->LastSender().connection, 0);
  // Nothing went to the sender.
  EXPECT_FALSE(a->Fetch(text, from));
}

TEST(NetShell, AMessageKeepsEightyCharacters) {
  SpoolDir spool;
  auto a = Attach(spool, "anna");
  ShortString long_text = ShortString::Chars('x', 100);
  // A text that is too long is not an error: 100 characters are accepted and the first 80 are
  // kept.
  EXPECT_EQ(a->Send(1, long_text), kNetOk);
  ShortString text;
  NetMessageSender from;
  ASSERT_TRUE(a->Fetch(text, from));
  EXPECT_EQ(text, ShortString::Chars('x', 80));
}

TEST(NetShell, BroadcastModesDecideWhatIsAccepted) {
  SpoolDir spool;
  auto a = Attach(spool, "anna");
  auto b = Attach(spool, "boris");
  EXPECT_EQ(b->Mode(), 0);
  struct Case {
    std::uint8_t mode;
    std::uint8_t result;
  } cases[] = {{0, kNetOk}, {1, kNetRefused}, {2, kNetRefused}, {3, kNetOk}};
  for (const Case& c : cases) {
    b->SetMode(c.mode);
    // Another station sees the new mode at once, since it is part of the connection's information.
    EXPECT_EQ(a->Info(2).broadcast_mode, c.mode);
    EXPECT_EQ(a->Send(2, "hi"), c.result) << "mode " << int(c.mode);
  }
  b->SetMode(9);  // not a mode
  // The last valid mode of the loop, 3, is still in force.
  EXPECT_EQ(b->Mode(), 3);
}

TEST(NetShell, AFullStoreRefusesMore) {
  SpoolDir spool;
  auto a = Attach(spool, "anna");
  auto b = Attach(spool, "boris");
  for (int i = 0; i < kNetMaxQueued; ++i)
    ASSERT_EQ(a->Send(2, "m"), kNetOk);
  EXPECT_EQ(a->Send(2, "m"), kNetQueueFull);
  ShortString text;
  NetMessageSender from;
  ASSERT_TRUE(b->Fetch(text, from));
  // One fetch makes room for exactly the one message that was refused before.
  EXPECT_EQ(a->Send(2, "m"), kNetOk);
}

// A sender in another process writes messages of many lengths as fast as it can while this
// process fetches them: every one must arrive whole and in order, none lost or torn.
TEST(NetShell, NoReaderSeesHalfAMessage) {
  SpoolDir spool;
  // Attached before the fork, so the reader is connection 1 and the child becomes 2, as the sender
  // check expects.
  auto b = Attach(spool, "boris");
  b->SetMode(3);
  constexpr int kCount = 300;
  // Both processes compute the text from the index alone, so the reader knows each message in
  // advance. For i = 80 it is "0080:" and four c's, as 80 % 26 is 2 and 80 % 76 is 4. The longest
  // is 5 + 75 = 80 characters, just within the limit, so nothing is cut.
  auto body = [](int i) {
    char head[16];
    std::snprintf(head, sizeof head, "%04d:", i);
    return ShortString(head) + ShortString::Chars(static_cast<std::uint8_t>('a' + i % 26), i % 76);
  };
  pid_t pid = ::fork();
  if (pid == 0) {
    auto a = NetShell::Attach(spool.Path(), "anna");
    if (!a) ::_exit(2);
    for (int i = 0; i < kCount; ++i) {
      std::uint8_t r;
      int tries = 0;  // gives up when the reader has stopped reading
      // A full queue is expected when the reader falls behind, so only that result is retried. Any
      // other failure ends the child with code 3.
      while ((r = a->Send(1, body(i))) == kNetQueueFull && ++tries < 50000)
        ::usleep(100);
      if (r != kNetOk) ::_exit(3);
    }
    ::_exit(0);  // the messages stay; they are addressed to connection 1's session
  }
  int got = 0;
  bool child_done = false;
  int status = 0;
  while (got < kCount) {
    ShortString text;
    NetMessageSender from;
    if (b->Fetch(text, from)) {
      ASSERT_EQ(text, body(got)) << "message " << got;
      ASSERT_EQ(from.connection, 2);
      ++got;
    } else if (child_done) {
      break;
    } else if (::waitpid(pid, &status, WNOHANG) == pid) {
      child_done = true;
    }
  }
  // The loop may have reaped the child already, and a process can be waited for only once.
  if (!child_done) ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got, kCount);
  // No temporary files are left behind in the queue.
  int leftovers = 0;
  // This is the queue directory of connection 1. Every message has been fetched by now, so any
  // entry at all counts as left over.
  for (auto& e : std::filesystem::directory_iterator(spool.Path() + "/msg/001")) {
    (void)e;
    ++leftovers;
  }
  EXPECT_EQ(leftovers, 0);
}

TEST(NetShell, DamagedSpoolFilesAreNoConnectionAndNoMessage) {
  SpoolDir spool;
  auto a = Attach(spool, "anna");
  auto b = Attach(spool, "boris");
  {
    FILE* f = std::fopen((spool.Path() + "/conn/002.info").c_str(), "w");
    std::fputs("plotix-netshell 1\nconn=2\nname=zz\n", f);
    std::fclose(f);
    f = std::fopen((spool.Path() + "/msg/001/0-junk.msg").c_str(), "w");
    std::fputs("not a message", f);
    std::fclose(f);
  }
  // boris is still attached, so it is the damaged record alone that makes the connection count as
  // not in use.
  EXPECT_FALSE(a->Info(2).in_use);
  ShortString text;
  NetMessageSender from;
  EXPECT_FALSE(a->Fetch(text, from));
}

// The interrupt with the shell's own buffers: the connection information reply.
TEST(NetShell, ConnectionInformationReplyLayout) {
  SpoolDir spool;
  auto a = Attach(spool, "ANNA");
  // Both buffers begin with the length of what follows, low byte first: 2 bytes here, 62 in the
  // reply. The last byte of the request is the connection asked about.
  std::uint8_t request[4] = {2, 0, 0x16, 1};
  std::uint8_t reply[2 + 62] = {62, 0};
  Registers r;
  r.SetAH(0xE3);
  r.ds_si = request;
  r.es_di = reply;
  a->Intr21(r);
  EXPECT_EQ(r.AL(), 0);
  EXPECT_EQ(reply[2 + 4], 0x00);  // object type, high byte first
  EXPECT_EQ(reply[2 + 5], 0x01);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply + 8), 5), std::string("ANNA\0", 5));
  // The name field takes 48 bytes, 6 to 53 of the reply data, and the login time starts at 54. Its
  // last byte must be zero.
  EXPECT_EQ(reply[2 + 6 + 47], 0);
  EXPECT_GE(reply[2 + 54 + 1], 1);  // login month
  EXPECT_LE(reply[2 + 54 + 1], 12);

  request[3] = 0;  // connection 0 does not exist
  // Starts from fresh registers, so the error code cannot be mistaken for something left by the
  // first call.
  r = Registers();
  r.SetAH(0xE3);
  r.ds_si = request;
  r.es_di = reply;
  a->Intr21(r);
  EXPECT_EQ(r.AL(), kNetNoConnection);
}

TEST(NetShell, WithoutAShellTheInterruptChangesNothing) {
  // The previous shell is kept and put back at the end, so this test does not change the global
  // for others.
  NetShell* before = SetCurrentNetShell(nullptr);
  Registers r;
  r.ax = 0xEA01;
  NetShellIntr(r);
  EXPECT_EQ(r.bx, 0);
  r.ax = 0xDC00;
  NetShellIntr(r);
  EXPECT_EQ(r.AL(), 0);
  SetCurrentNetShell(before);
}

TEST(NetShell, ASpoolThatCannotBeUsedGivesNoShell) {
  SpoolDir spool;
  std::string file = spool.Path() + "/plain";
  std::FILE* f = std::fopen(file.c_str(), "w");
  std::fclose(f);
  std::string error;
  // A directory cannot be made below a plain file, whatever rights the test runs with, so
  // attaching must fail.
  EXPECT_EQ(NetShell::Attach(file + "/sub", "anna", &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
