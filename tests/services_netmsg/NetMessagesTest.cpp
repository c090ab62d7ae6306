// Who sent a network message, what the box shows of it, what an answer sends, and the
// ".81!"/".82!" switch of the message poll. Several workstations in one process take turns
// being "this workstation"; the boxes themselves are seen in the scripted runs of tests/e2e_net.
#include <gtest/gtest.h>

#include <memory>

#include "support/SpoolDir.h"
#include "platform/netshell/NetShell.h"
#include "services/NetMessages.h"
#include "services/NetServices.h"

namespace {

using namespace services;
using platform::NetShell;

TEST(NetClaimedConnection, BracketedNumber) {
  struct Case {
    const char* message;
    int connection;
  } cases[] = {
      {"[7]hello", 7},
      {"BORIS[3]: text", 3},
      {"[ 12]x", 12},  // leading blanks are skipped by the conversion
      {"[$0A]x", 10},  // the standard conversion reads hexadecimal too
      {"[255]x", 255},
      {"[256]x", 0},  // not a connection: connection numbers are bytes
      {"[0]x", 0},
      {"[-3]x", 0},
      {"[]x", -1},
      {"[7x]", -1},
      {"[7 ]", -1},
      {"hello", -1},
      {"[7 hello", -1},         // no "]"
      {"7] and [8", -1},        // the first "]" comes before the first "["
      {"[1234567890123]", -1},  // cut to 12 characters: 123456789012 is no connection
      {"[000000000007]", 7},
      {"[0000000000007]", 0},  // 12 characters of it: 000000000000
      {"[5][6]", 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NetClaimedConnection(ShortString(c.message)), c.connection) << c.message;
}

TEST(NetReplyText, ConnectionInBracketsThenAnswerCutTo80) {
  EXPECT_EQ(NetReplyText(7, "hello"_s), "[7]hello"_s);
  EXPECT_EQ(NetReplyText(123, "да"_s), "[123]да"_s);
  EXPECT_EQ(NetReplyText(1, ""_s), "[1]"_s);
  const ShortString long_answer = ShortString(std::string(100, 'x').c_str());
  const ShortString sent = NetReplyText(12, long_answer);
  EXPECT_EQ(sent.Length(), 80);
  EXPECT_EQ(sent.Copy(1, 5), "[12]x"_s);
  EXPECT_EQ(sent, ("[12]"_s + long_answer).Copy(1, 80));
}

class NetMessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    anna_ = NetShell::Attach(spool_.Path(), "ANNA");    // connection 1
    boris_ = NetShell::Attach(spool_.Path(), "Boris");  // connection 2
    ASSERT_TRUE(anna_ && boris_);
    Be(anna_.get());
    KeepPolling = false;
  }
  void TearDown() override {
    platform::SetCurrentNetShell(nullptr);
    NetShellVersion = 0;
    KeepPolling = false;
  }
  void Be(NetShell* shell) {
    platform::SetCurrentNetShell(shell);
    NetError = 0;
    NetShellVersion = NetGetShellVersion();
  }
  // Sends text from one workstation to another; this workstation stays what it was.
  void Send(NetShell* from, NetShell* to, const char* text) {
    NetShell* me = platform::CurrentNetShell();
    Be(from);
    ASSERT_EQ(NetSendBroadcastMessage(to->Connection(), ShortString(text)), 0) << text;
    Be(me);
  }
  // Fetches the next message of this workstation and works out its sender.
  NetMessageOrigin Receive() {
    ShortString message;
    EXPECT_EQ(NetGetBroadcastMessage(message), 0);
    EXPECT_FALSE(message.Empty());
    return NetMessageFrom(message, NetMessageSender(), NetMessageSenderName());
  }

  SpoolDir spool_;
  std::unique_ptr<NetShell> anna_, boris_;
};

TEST_F(NetMessagesTest, TheRecordedSenderIsNamedAndAnswered) {
  struct Case {
    const char* sent;
    const char* shown;
  } cases[] = {
      {"[2]hello", "hello"},  // this system's answer marker, true: removed
      {"hello", "hello"},
      {"[urgent] come", " come"},            // not a number: removed, as any leading bracket
      {"Boris[2]: text", "Boris[2]: text"},  // does not begin with "["
      {"[1]hello", "[1]hello"},              // claims connection 1 (ANNA herself): kept, not believed
      {"[7]hi", "[7]hi"},                    // claims a connection nobody uses
      {"ANNA: me", "ANNA: me"},              // claims a name: the record decides
      {"Vera[1]: x", "Vera[1]: x"},
  };
  for (const Case& c : cases) {
    Send(boris_.get(), anna_.get(), c.sent);
    const NetMessageOrigin from = Receive();
    EXPECT_EQ(from.connection, 2) << c.sent;
    EXPECT_EQ(from.name, "Boris"_s) << c.sent;
    EXPECT_EQ(from.text, ShortString(c.shown)) << c.sent;
  }
}

TEST_F(NetMessagesTest, ASenderThatHasLeftIsAnsweredWhereTheUserIsNow) {
  // Boris sends from a second workstation (connection 3) and leaves it.
  auto boris_too = NetShell::Attach(spool_.Path(), "BORIS");
  ASSERT_EQ(boris_too->Connection(), 3);
  Send(boris_too.get(), anna_.get(), "[3]from the other room");
  boris_too.reset();
  NetMessageOrigin from = Receive();
  EXPECT_EQ(from.name, "BORIS"_s);
  EXPECT_EQ(from.connection, 2);  // where a user of that name is logged in now
  EXPECT_EQ(from.text, "from the other room"_s);

  // Vera sends and leaves; Gleb then takes her connection number: the answer must not go to him.
  auto vera = NetShell::Attach(spool_.Path(), "Vera");
  ASSERT_EQ(vera->Connection(), 3);
  Send(vera.get(), anna_.get(), "[3]bye");
  vera.reset();
  auto gleb = NetShell::Attach(spool_.Path(), "Gleb");
  ASSERT_EQ(gleb->Connection(), 3);
  from = Receive();
  EXPECT_EQ(from.name, "Vera"_s);
  EXPECT_EQ(from.connection, 0);  // nobody to answer: the dialog asks for the addressee
  EXPECT_EQ(from.text, "bye"_s);
}

TEST_F(NetMessagesTest, WithoutARecordTheTextNamesTheSender) {
  struct Case {
    const char* message;
    int connection;
    const char* name;
    const char* shown;
  } cases[] = {
      {"[2]hello", 2, "Boris", "hello"},
      {"Boris[2]: text", 2, "Boris", "Boris[2]: text"},
      {"boris: hi", 2, "Boris", "boris: hi"},  // the name found, then the user's own spelling
      {"  BORIS  : hi", 2, "Boris", "  BORIS  : hi"},
      {"gleb: hi", 0, "gleb", "gleb: hi"},           // nobody of that name: asked for
      {"[x]Boris: hi", 0, "[x]Boris", "Boris: hi"},  // no number: all before ":" is the name
      {"[9]hi", 9, "", "hi"},                        // a free connection: no name
      {"hello", -1, "", "hello"},
      {"12345678901234567890123456:x", -1, "", "12345678901234567890123456:x"},  // ":" at 27
      {"123456789012345678901234B:x", 0, "123456789012345678901234B", "123456789012345678901234B:x"},
  };
  for (const Case& c : cases) {
    const NetMessageOrigin from = NetMessageFrom(ShortString(c.message), 0, ""_s);
    EXPECT_EQ(from.connection, c.connection) << c.message;
    EXPECT_EQ(from.name, ShortString(c.name)) << c.message;
    EXPECT_EQ(from.text, ShortString(c.shown)) << c.message;
  }
}

TEST_F(NetMessagesTest, ControlTextsSwitchPollingWithoutABox) {
  // ".81!" turns polling on; the poll then goes on fetching and ".82!" ends it. Neither is
  // shown (a box would need a screen, which this test has none of).
  Send(boris_.get(), anna_.get(), "go .81! now");
  Send(boris_.get(), anna_.get(), "x.82!");
  PollNetMessages(false);
  EXPECT_FALSE(KeepPolling);
  ShortString left;
  EXPECT_EQ(NetGetBroadcastMessage(left), 0);
  EXPECT_TRUE(left.Empty());  // both fetched by the one call

  // ".82!" alone: one pass, polling stays off; a later message waits for the next poll.
  Send(boris_.get(), anna_.get(), ".82!");
  Send(boris_.get(), anna_.get(), ".82!");
  PollNetMessages(false);
  EXPECT_FALSE(KeepPolling);
  EXPECT_EQ(NetGetBroadcastMessage(left), 0);
  EXPECT_EQ(left, ".82!"_s);
}

TEST(NetMessagesNoShell, PollReturnsAtOnce) {
  platform::SetCurrentNetShell(nullptr);
  NetShellVersion = 0;
  KeepPolling = false;
  PollNetMessages(false);
  EXPECT_FALSE(KeepPolling);
  EXPECT_EQ(NetMessageFrom("[3]hi"_s, 0, ""_s).name, ""_s);  // no shell: nobody is named
}

}  // namespace
