// The network shell services over the emulated shell: two workstations in one process take
// turns being "this workstation".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/SpoolDir.h"
#include "platform/netshell/NetShell.h"
#include "services/NetServices.h"

namespace {

using namespace services;
using platform::NetShell;

// Both stations attach to one spool directory, so they can see each other, and Be() picks the one
// the global service functions act for. The order of attaching fixes the numbers the tests expect:
// ANNA is connection 1, boris is 2, and the next to attach gets 3.
class NetServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    anna_ = NetShell::Attach(spool_.Path(), "ANNA");
    boris_ = NetShell::Attach(spool_.Path(), "boris");
    ASSERT_TRUE(anna_ && boris_);
    Be(anna_.get());
  }
  void TearDown() override {
    // The current shell is a plain pointer to an object held by anna_ or boris_. Those members are
    // destroyed after TearDown, so the global is cleared first.
    platform::SetCurrentNetShell(nullptr);
    NetShellVersion = 0;
  }
  // Makes shell the workstation the services talk to, as its own program would start.
  void Be(NetShell* shell) {
    platform::SetCurrentNetShell(shell);
    NetError = 0;
    // Asked after the switch, so that the version is the answer of the station just made current.
    NetShellVersion = NetGetShellVersion();
  }

  // Declared before the shells: members are destroyed in reverse order, so both stations detach
  // while the spool object still exists.
  SpoolDir spool_;
  std::unique_ptr<NetShell> anna_, boris_;
};

TEST_F(NetServicesTest, VersionConnectionAndNames) {
  EXPECT_EQ(NetShellVersion, 326);
  EXPECT_EQ(NetError, 0);
  EXPECT_EQ(NetGetConnectionNumber(), 1);
  EXPECT_EQ(NetGetMyName(), "ANNA"_s);
  EXPECT_EQ(NetGetUserName(2), "boris"_s);
  EXPECT_EQ(NetGetUserName(3), ""_s);

  ShortString name;
  // Starts at a value no check expects, so the 1 and the 0 below show that the call wrote it.
  std::uint16_t type = 7;
  EXPECT_EQ(NetGetConnectionInfo(2, name, type), 0);
  EXPECT_EQ(type, 1);  // a user, swapped from the reply's high-byte-first order
  EXPECT_EQ(NetGetConnectionInfo(3, name, type), 0);  // a free slot: success, nobody
  EXPECT_TRUE(name.Empty());
  EXPECT_EQ(type, 0);
  // A number out of range differs from a free slot: 3 gives success with an empty name, 251 gives
  // an error and sets NetError.
  EXPECT_NE(NetGetConnectionInfo(251, name, type), 0);
  EXPECT_NE(NetError, 0);
  EXPECT_TRUE(name.Empty());

  Be(boris_.get());
  EXPECT_EQ(NetGetConnectionNumber(), 2);
  EXPECT_EQ(NetGetMyName(), "boris"_s);
}

TEST_F(NetServicesTest, FindUserByNameWithoutRegardToCaseAndBlanks) {
  auto vera = NetShell::Attach(spool_.Path(), "Вера");
  struct Case {
    ShortString name;
    int connection;
  } cases[] = {
      {"boris", 2}, {"  BORIS ", 2}, {"anna", 1}, {"вера", 3}, {"ВЕРА", 3}, {"gleb", 0}, {"", 0}, {"   ", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NetFindUser(c.name), c.connection) << c.name.ToUtf8();
  // Destroying the shell gives connection 3 back, so the same name that was found a moment ago now
  // yields 0.
  vera.reset();
  EXPECT_EQ(NetFindUser("вера"), 0);  // given back
}

TEST_F(NetServicesTest, ADeadUserIsNotFound) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child holds copies of anna_ and boris_, but it leaves this block only by _exit or a
    // kill, so their destructors do not run here and give back the parent's connections.
    auto ghost = NetShell::Attach(spool_.Path(), "ghost");
    char c = ghost ? 1 : 0;
    if (::write(fds[1], &c, 1) != 1) ::_exit(1);
    for (;;)
      ::pause();
  }
  char c = 0;
  // Blocks until the child has tried to attach. The byte is 1 on success and 0 on failure, so the
  // lookup below cannot run too early.
  ASSERT_EQ(::read(fds[0], &c, 1), 1);
  ASSERT_EQ(c, 1);
  EXPECT_EQ(NetFindUser("GHOST"), 3);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // The kill has been waited for, so the process is certainly gone. It had no chance to detach, so
  // the lookup must notice by itself that nobody holds connection 3.
  EXPECT_EQ(NetFindUser("GHOST"), 0);
  EXPECT_EQ(NetSendBroadcastMessage(3, "hello"), 0xFD);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(NetServicesTest, SendAndReceiveWithTheRecordedSender) {
  int to = NetFindUser("Boris");
  ASSERT_EQ(to, 2);
  EXPECT_EQ(NetSendBroadcastMessage(to, "[1]hello"), 0);
  EXPECT_EQ(NetSendBroadcastMessage(to, "[7]not from seven"), 0);

  Be(boris_.get());
  ShortString msg;
  EXPECT_EQ(NetGetBroadcastMessage(msg), 0);
  EXPECT_EQ(msg, "[1]hello"_s);
  EXPECT_EQ(NetMessageSender(), 1);
  EXPECT_EQ(NetMessageSenderName(), "ANNA"_s);
  EXPECT_EQ(NetGetBroadcastMessage(msg), 0);
  EXPECT_EQ(msg, "[7]not from seven"_s);
  EXPECT_EQ(NetMessageSender(), 1);           // the shell's record, not the text's claim
  // An empty queue is a success with an empty text and sender 0, unlike the -1 that comes back
  // when there is no shell.
  EXPECT_EQ(NetGetBroadcastMessage(msg), 0);  // nothing more
  EXPECT_TRUE(msg.Empty());
  EXPECT_EQ(NetMessageSender(), 0);
  EXPECT_TRUE(NetMessageSenderName().Empty());
}

TEST_F(NetServicesTest, TheAnswerPathOfTheMessageDialog) {
  // What the reply of the message dialog sends: "[" + own connection + "]" + answer, 80 at most.
  Be(boris_.get());
  ShortString answer = ShortString::Chars('z', 90);
  // The prefix and answer make 3 + 90 = 93 characters; the copy keeps the first 80, which are
  // "[2]" and 77 of the z's.
  ShortString sent = ("[2]"_s + answer).Copy(1, 80);
  EXPECT_EQ(NetSendBroadcastMessage(1, sent), 0);
  Be(anna_.get());
  ShortString msg;
  EXPECT_EQ(NetGetBroadcastMessage(msg), 0);
  EXPECT_EQ(msg, sent);
  EXPECT_EQ(msg.Length(), 80);
  EXPECT_EQ(NetMessageSender(), 2);
}

TEST_F(NetServicesTest, BroadcastModeIsSavedSetAndRestored) {
  EXPECT_EQ(NetGetBroadcastMode(), 0);
  NetSaveBroadcastMode();
  EXPECT_EQ(SavedBroadcastMode, 0);
  NetSetBroadcastMode(3);
  EXPECT_EQ(NetGetBroadcastMode(), 3);
  NetSetBroadcastMode(4);  // not a mode: nothing happens
  NetSetBroadcastMode(-1);
  EXPECT_EQ(NetGetBroadcastMode(), 3);
  NetRestoreBroadcastMode();
  EXPECT_EQ(NetGetBroadcastMode(), 0);

  // A station that takes server messages only refuses ours.
  Be(boris_.get());
  // The mode belongs to boris's connection and stays in force after the switch back to ANNA, whose
  // send is then refused with 0xFF.
  NetSetBroadcastMode(1);
  Be(anna_.get());
  EXPECT_EQ(NetSendBroadcastMessage(2, "hi"), 0xFF);
}

// The placeholder matches in either case and needs no closing percent sign. One occurrence is
// replaced: the second in "%login_name-%LOGIN_NAME" stays as it is. A text without it comes back
// unchanged, and the fallback serves when the login is empty.
TEST_F(NetServicesTest, SubstLoginName) {
  struct Case {
    ShortString text, fallback, result;
  } cases[] = {
      {"D:\\%login_name\\X.INI", "INI", "D:\\ANNA\\X.INI"},
      {"%LOGIN_NAME.ini", "INI", "ANNA.ini"},
      {"C:\\SAVE\\standard.ini", "INI", "C:\\SAVE\\standard.ini"},
      {"%login_name-%LOGIN_NAME", "x", "ANNA-%LOGIN_NAME"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SubstLoginName(c.text, c.fallback), c.result) << c.text.ToUtf8();

  // Attached, but nobody logged in: the fallback.
  auto nobody = NetShell::Attach(spool_.Path(), "");
  Be(nobody.get());
  EXPECT_TRUE(NetGetMyName().Empty());
  EXPECT_EQ(SubstLoginName("D:\\%login_name\\X.INI", "INI"), "D:\\INI\\X.INI"_s);
}

TEST(NetServicesNoShell, EveryServiceGivesItsNoShellResult) {
  platform::SetCurrentNetShell(nullptr);
  ::unsetenv("PLOTIX_NETSHELL");
  // The variable is removed first because this call takes the spool path from the environment and
  // would otherwise attach to a shell.
  InitNetServices();
  EXPECT_EQ(NetShellVersion, 0);
  EXPECT_EQ(NetGetConnectionNumber(), 0);
  EXPECT_EQ(NetError, -1);
  EXPECT_EQ(NetGetBroadcastMode(), -1);
  EXPECT_TRUE(NetGetMyName().Empty());
  EXPECT_EQ(NetFindUser("ANNA"), 0);
  // Filled beforehand, like name and type below, to show that a failing call clears its outputs
  // and leaves no old values in them.
  ShortString msg = "left over";
  EXPECT_EQ(NetGetBroadcastMessage(msg), -1);
  EXPECT_TRUE(msg.Empty());
  EXPECT_EQ(NetMessageSender(), 0);
  EXPECT_EQ(NetSendBroadcastMessage(1, "hello"), -1);
  EXPECT_EQ(NetError, -1);
  ShortString name = "x";
  std::uint16_t type = 5;
  EXPECT_EQ(NetGetConnectionInfo(1, name, type), -1);
  EXPECT_TRUE(name.Empty());
  EXPECT_EQ(type, 0);
  EXPECT_EQ(SubstLoginName("D:\\%login_name\\X.INI", "INI"), "D:\\INI\\X.INI"_s);
}

// Two programs started with the shell's settings in their environment exchange a message.
TEST(NetServicesProcesses, TwoProgramsFromTheEnvironment) {
  SpoolDir spool;
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  // Forks a child that acts as a program of its own. The result of body becomes the exit status, 0
  // for true, because a failed expectation inside the child would not reach the parent.
  auto run = [&](const char* login, auto body) {
    pid_t pid = ::fork();
    if (pid == 0) {
      platform::NetShellStop();  // a fresh program: whatever this process loaded is not ours
      ::close(ready[0]);
      ::close(go[1]);
      ::setenv("PLOTIX_NETSHELL", spool.Path().c_str(), 1);
      ::setenv("PLOTIX_LOGIN", login, 1);
      // Must follow the setenv calls, as the spool path and login are read from the environment
      // here.
      InitNetServices();
      ::_exit(body() ? 0 : 1);
    }
    return pid;
  };
  // Death by a signal counts as a failure, not just a non-zero exit status.
  auto wait_ok = [](pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  // The receiver logs in, says so, waits until the sender is done, then reads its mail.
  pid_t receiver = run("vera", [&] {
    if (NetShellVersion != 326 || NetGetMyName() != "vera"_s) return false;
    NetSaveBroadcastMode();
    NetSetBroadcastMode(3);
    char c = 1;
    // Reports the login, then blocks until the parent has seen the sender finish, so the message
    // is already in the spool when it is fetched.
    if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) return false;
    ShortString msg;
    if (NetGetBroadcastMessage(msg) != 0 || msg != "[2]hi vera"_s) return false;
    // The sender has exited by now, so its name has to come from what was recorded with the
    // message, not from a live connection.
    return NetMessageSender() == 2 && NetMessageSenderName() == "gleb"_s;
  });
  ::close(ready[1]);  // a receiver that fails closes the pipe: the read below returns
  char c = 0;
  // Holding the sender back until the receiver is logged in makes vera connection 1 and gleb 2,
  // which the expected "[2]hi vera" relies on.
  bool receiver_ready = ::read(ready[0], &c, 1) == 1;
  pid_t sender = run("gleb", [&] {
    int to = NetFindUser("VERA");
    return to > 0 &&
           NetSendBroadcastMessage(
               to, "[" + ShortString(std::to_string(NetGetConnectionNumber()).c_str()) + "]hi vera") == 0;
  });
  bool sent = wait_ok(sender);
  // The parent still has go[0] open, so this write cannot raise SIGPIPE even if the receiver has
  // already died.
  EXPECT_EQ(::write(go[1], &c, 1), 1);
  ::close(go[1]);
  ::close(go[0]);
  ::close(ready[0]);
  EXPECT_TRUE(receiver_ready);
  EXPECT_TRUE(sent);
  EXPECT_TRUE(wait_ok(receiver));
}

}  // namespace
