// Two copies of the program on one network: headless, each with its input script, both logged
// in to one spool directory under their own names, with `plotix --send` as a third party.
//
// The copies are held at fixed points of their scripts with named pipes: a script line
// "shot NAME.fifo" blocks the copy until the test opens that pipe and reads the picture, so
// the test decides when a copy goes on (after a message has been sent, say) and gets the
// screen at that moment. Every box a copy shows is compared, over the box's area, with the
// same box drawn by the probe (BoxProbe.cpp) with the text the test expects.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/netshell/NetShell.h"
#include "platform/png/Png.h"
#include "support/RunSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long the test waits for a copy to reach a point before it gives up (a guard against a
// hang, not a measure of speed).
constexpr auto kPatience = std::chrono::seconds(60);

using e2e::Slurp;

std::string K(const std::string& name) {
  return e2e::Script().Key(name);
}
std::string T(const std::string& text) {
  return e2e::Script().Text(text);
}
std::string Gate(const std::string& name) {
  return e2e::Script().Shot(name + ".fifo");
}
std::string Shot(const std::string& name) {
  return e2e::Script().Shot(name + ".png");
}
// Yes at the exit question.
const std::string kLeave = K("Alt-X") + K("Enter");

// The environment of a run: none of the test's own PLOTIX_ settings (the runner sets the video
// and the script itself), then these.
std::vector<std::string> Env(const std::vector<std::string>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    const std::string name = v.substr(0, v.find('='));
    if (name.rfind("PLOTIX_", 0) == 0 && name != "PLOTIX_VIDEO" && name != "PLOTIX_INPUT")
      env.push_back("-" + name);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

// The exit code, or -1 when the process had to be killed (or did not exit normally).
int WaitExit(e2e::Running& run) {
  return run.Wait(kPatience).exit_code;
}

platform::IndexedImage ReadImage(const fs::path& p) {
  platform::IndexedImage image;
  std::string error;
  EXPECT_TRUE(platform::ReadIndexedPng(p.string(), image, &error)) << p << ": " << error;
  return image;
}

struct Box {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool Empty() const { return x2 < x1; }
};

// The area where two pictures differ.
Box Difference(const platform::IndexedImage& a, const platform::IndexedImage& b) {
  Box box{a.width, a.height, -1, -1};
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.pixels[y * a.width + x] != b.pixels[y * b.width + x]) {
        box.x1 = std::min(box.x1, x);
        box.y1 = std::min(box.y1, y);
        box.x2 = std::max(box.x2, x);
        box.y2 = std::max(box.y2, y);
      }
  return box;
}

// A box as the program draws it with the given title and text: its picture and its area.
struct ExpectedBox {
  platform::IndexedImage image;
  Box area;
};

class NetRun : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = e2e::TestDir();
    fs::create_directories(dir_ / "spool");
  }
  void TearDown() override {
    running_.clear();  // what still runs is killed
    if (!HasFailure()) fs::remove_all(dir_);
  }

  std::string Spool() const { return (dir_ / "spool").string(); }

  // Starts a copy of the program logged in as login, with the script; each "shot X.fifo" of
  // the script is made a named pipe first.
  e2e::Running& Start(const std::string& login, const std::string& script) {
    e2e::RunOptions o;
    o.in_dir = dir_ / login;
    o.env = Env({"PLOTIX_NETSHELL=" + Spool(), "PLOTIX_LOGIN=" + login});
    o.prepare = [&script](const fs::path& home) {
      std::istringstream lines(script);
      for (std::string l; std::getline(lines, l);)
        if (l.rfind("shot ", 0) == 0 && l.size() > 10 && l.compare(l.size() - 5, 5, ".fifo") == 0) {
          EXPECT_EQ(mkfifo((home / l.substr(5)).c_str(), 0600), 0) << l;
        }
    };
    running_.push_back(std::make_unique<e2e::Running>(e2e::StartPlotix(script, o)));
    return *running_.back();
  }

  // Lets the copy of login past its "shot name.fifo" line and keeps the picture it wrote
  // there as name.png. False when the copy did not get there.
  bool Pass(const std::string& login, e2e::Running& run, const std::string& name) {
    const fs::path home = dir_ / login;
    const int fd = open((home / (name + ".fifo")).c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    std::string data;
    const auto deadline = Clock::now() + kPatience;
    bool ok = false;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 50);
      char buf[65536];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        data.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      // No writer: before it came (nothing read yet) keep waiting; after, the picture is whole.
      if (n == 0 && !data.empty()) {
        ok = true;
        break;
      }
      if (Clock::now() > deadline || !run.Alive()) break;
    }
    close(fd);
    if (ok) std::ofstream(home / (name + ".png"), std::ios::binary) << data;
    return ok;
  }

  // plotix --send as the user login; its exit code, its error output in *err.
  int SendAs(const std::string& login, const std::vector<std::string>& args, std::string* err = nullptr) {
    e2e::RunOptions o;
    o.in_dir = dir_ / ("send_" + login);
    o.args = {"--send"};
    o.args.insert(o.args.end(), args.begin(), args.end());
    std::vector<std::string> env{"PLOTIX_NETSHELL=" + Spool()};
    if (!login.empty()) env.push_back("PLOTIX_LOGIN=" + login);
    o.env = Env(env);
    o.script = false;
    o.timeout = kPatience;
    const e2e::RunResult r = e2e::RunPlotix("", o);
    if (err) *err = r.err;
    return r.exit_code;
  }

  // The box the program shows for title and text, drawn by the probe (kind "ask" or "error").
  ExpectedBox Expect(const std::string& kind, const std::string& title, const std::string& text) {
    const fs::path home = dir_ / ("probe" + std::to_string(++probes_));
    e2e::RunOptions o;
    o.in_dir = home;
    o.args = {kind, title, text};
    o.env = Env({});
    o.timeout = kPatience;
    const e2e::RunResult r = e2e::Run(BOX_PROBE, Shot("box") + K("Esc"), o);
    EXPECT_EQ(r.exit_code, 0) << r.Dump();
    ExpectedBox box;
    box.image = ReadImage(home / "box.png");
    box.area = Difference(ReadImage(home / "before.png"), box.image);
    EXPECT_FALSE(box.area.Empty()) << "the probe drew no box";
    return box;
  }

  // A box or question of the program, drawn by the probe (kind "ask", "error" or "input").
  // Whether the picture name.png of the copy of login shows the box, pixel for pixel.
  ::testing::AssertionResult Shows(const std::string& login, const std::string& name,
                                   const ExpectedBox& box) {
    const platform::IndexedImage got = ReadImage(dir_ / login / (name + ".png"));
    if (got.width != box.image.width || got.height != box.image.height)
      return ::testing::AssertionFailure() << name << ": screen sizes differ";
    for (int y = box.area.y1; y <= box.area.y2; ++y)
      for (int x = box.area.x1; x <= box.area.x2; ++x) {
        const int i = y * got.width + x;
        if (got.pixels[i] != box.image.pixels[i])
          return ::testing::AssertionFailure()
                 << login << "/" << name << ".png differs from the expected box at " << x << ", " << y << " ("
                 << int(box.image.pixels[i]) << " expected, " << int(got.pixels[i]) << " shown)";
      }
    return ::testing::AssertionSuccess();
  }

  std::string Output(const std::string& login) const {
    return Slurp(dir_ / login / "stdout.txt") + Slurp(dir_ / login / "stderr.txt");
  }

  fs::path dir_;
  std::vector<std::unique_ptr<e2e::Running>> running_;
  int probes_ = 0;
};

// The message box's text for a sender and a message.
std::string MessageBox(const std::string& sender, const std::string& message) {
  return "От : ~" + sender + "~\r" + message + "\r\x0E~П~родолжить работу\x0E~О~тветить";
}
const std::string kMessageTitle = "Сетевое сообщение";

TEST_F(NetRun, AMessageIsShownWithItsSenderAndAnsweredWithOneKey) {
  // Boris answers the message with the hot letter of "Ответить" and a text; Anna's copy then
  // shows his answer. Both leave at the end.
  e2e::Running& boris =
      Start("BORIS", Gate("ready") + Gate("go") + Shot("message") + T("О") + Shot("answer") +
                         T("see you at five") + K("Enter") + Shot("sent") + K("Enter") + kLeave);
  ASSERT_TRUE(Pass("BORIS", boris, "ready")) << Output("BORIS");
  e2e::Running& anna = Start("ANNA", Gate("ready") + Gate("go") + Shot("answer") + K("Enter") + kLeave);
  ASSERT_TRUE(Pass("ANNA", anna, "ready")) << Output("ANNA");

  // Anna sends from the shell prompt: a connection of her own, given up when --send ends.
  std::string err;
  ASSERT_EQ(SendAs("ANNA", {"BORIS", "Обед", "в", "два?"}, &err), 0) << err;
  ASSERT_TRUE(Pass("BORIS", boris, "go"));
  EXPECT_EQ(WaitExit(boris), 0) << Output("BORIS");
  ASSERT_TRUE(Pass("ANNA", anna, "go"));
  EXPECT_EQ(WaitExit(anna), 0) << Output("ANNA");

  EXPECT_TRUE(Shows("BORIS", "message", Expect("ask", kMessageTitle, MessageBox("ANNA", "Обед в два?"))));
  // One key: the question for the text comes at once, not the one for the addressee.
  EXPECT_TRUE(Shows("BORIS", "answer", Expect("input", "Ответ на сетевое сообщение", "Сообщение :")));
  EXPECT_TRUE(Shows("BORIS", "sent", Expect("error", "Отлично!", "Сообщение послано...\r")));
  // What Boris's copy sent was "[1]see you at five" (he is connection 1); Anna's copy takes
  // the bracket for the sender's own mark, since the shell recorded connection 1 as sender.
  EXPECT_TRUE(Shows("ANNA", "answer", Expect("ask", kMessageTitle, MessageBox("BORIS", "see you at five"))));
}

TEST_F(NetRun, AMessageIsShownWhileAWorkIsTyped) {
  // Boris waits in the first work-entry box, a number half typed. Anna's message comes up
  // there; after "~П~родолжить работу" the box is back as it was and takes the rest.
  e2e::Running& boris =
      Start("BORIS", K("F5") + T("1") + Gate("ready") + Gate("go") + Shot("message") + K("Enter") +
                         Shot("back") + T("2") + Shot("typed") + K("Esc") + kLeave);
  ASSERT_TRUE(Pass("BORIS", boris, "ready")) << Output("BORIS");
  std::string err;
  ASSERT_EQ(SendAs("ANNA", {"BORIS", "Обед", "в", "два?"}, &err), 0) << err;
  ASSERT_TRUE(Pass("BORIS", boris, "go"));
  EXPECT_EQ(WaitExit(boris), 0) << Output("BORIS");

  EXPECT_TRUE(Shows("BORIS", "message", Expect("ask", kMessageTitle, MessageBox("ANNA", "Обед в два?"))));
  const platform::IndexedImage ready = ReadImage(dir_ / "BORIS" / "ready.png");
  EXPECT_TRUE(Difference(ready, ReadImage(dir_ / "BORIS" / "back.png")).Empty());
  // The field goes on where it was: the digit typed after the box changes the field only.
  const Box typed = Difference(ready, ReadImage(dir_ / "BORIS" / "typed.png"));
  EXPECT_FALSE(typed.Empty());
  EXPECT_LE(typed.y2 - typed.y1, 20) << "one line of the field, not another box";
}

TEST_F(NetRun, AMessageClaimingAnotherSenderShowsTheRealOne) {
  // Carl writes as if he were connection 1 (Boris's copy itself) and leaves. The box names
  // Carl and shows the false claim. An answer cannot find Carl, so the addressee is asked
  // for: an unknown name gives "Нет такого пользователя!" and the question again; then Boris
  // names Dora, a workstation the test itself plays, which receives "[1]" and the answer.
  e2e::Running& boris =
      Start("BORIS", Gate("ready") + Gate("go") + Shot("message") + K("Down") + K("Enter") + Shot("whom") +
                         T("NOBODY") + K("Enter") + Shot("unknown") + K("Enter") + Shot("again") + T("dora") +
                         K("Enter") + Shot("text") + T("hello Dora") + K("Enter") + Shot("sent") +
                         K("Enter") + kLeave);
  ASSERT_TRUE(Pass("BORIS", boris, "ready")) << Output("BORIS");
  std::unique_ptr<platform::NetShell> dora = platform::NetShell::Attach(Spool(), "Dora");
  ASSERT_TRUE(dora);
  std::string err;
  ASSERT_EQ(SendAs("CARL", {"BORIS", "[1]I am Boris"}, &err), 0) << err;
  ASSERT_TRUE(Pass("BORIS", boris, "go"));
  EXPECT_EQ(WaitExit(boris), 0) << Output("BORIS");

  EXPECT_TRUE(Shows("BORIS", "message", Expect("ask", kMessageTitle, MessageBox("CARL", "[1]I am Boris"))));
  const ExpectedBox whom = Expect("input", "Ответ на сетевое сообщение", "Имя пользователя (кому?) :");
  EXPECT_TRUE(Shows("BORIS", "whom", whom));
  EXPECT_TRUE(Shows("BORIS", "unknown", Expect("error", "~Ошибка!~", "Нет такого пользователя!\r")));
  EXPECT_TRUE(Shows("BORIS", "again", whom));
  EXPECT_TRUE(Shows("BORIS", "text", Expect("input", "Ответ на сетевое сообщение", "Сообщение :")));
  EXPECT_TRUE(Shows("BORIS", "sent", Expect("error", "Отлично!", "Сообщение послано...\r")));

  ShortString received;
  platform::NetMessageSender sender;
  ASSERT_TRUE(dora->Fetch(received, sender));
  EXPECT_EQ(received.ToUtf8(), "[1]hello Dora");
  EXPECT_EQ(sender.connection, 1);
  EXPECT_EQ(sender.name.ToUtf8(), "BORIS");
  EXPECT_FALSE(dora->Fetch(received, sender));
}

TEST_F(NetRun, PollingKeepsOnFromDot81UntilDot82) {
  // After ".81!" the copy stays in the message dialog: it shows each message as it comes and
  // does not go back to its menu (nor read its script) until ".82!" arrives.
  e2e::Running& anna = Start("ANNA", Gate("ready") + Gate("go") + Gate("two") + K("Enter") + Shot("marker") +
                                         Gate("three") + K("Enter") + Gate("back") + kLeave);
  ASSERT_TRUE(Pass("ANNA", anna, "ready")) << Output("ANNA");
  std::string err;
  ASSERT_EQ(SendAs("BORIS", {"ANNA", "start .81! here"}, &err), 0) << err;
  ASSERT_EQ(SendAs("BORIS", {"ANNA", "two"}, &err), 0) << err;
  ASSERT_TRUE(Pass("ANNA", anna, "go"));
  // The first box is "two": ".81!" itself is not shown.
  ASSERT_TRUE(Pass("ANNA", anna, "two"));
  // Anna closes "two". Her copy now waits for messages, not for keys: the next line of her
  // script (a picture into "marker.png") is not taken while no message comes. A copy back in
  // its menu would take it at once; a second is plenty for that to show.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_FALSE(fs::exists(dir_ / "ANNA" / "marker.png"));
  EXPECT_TRUE(anna.Alive());
  // The next message opens the next box, and only there the script goes on.
  ASSERT_EQ(SendAs("BORIS", {"ANNA", "three"}, &err), 0) << err;
  ASSERT_TRUE(Pass("ANNA", anna, "three"));
  ASSERT_EQ(SendAs("BORIS", {"ANNA", "stop.82!"}, &err), 0) << err;
  ASSERT_TRUE(Pass("ANNA", anna, "back"));
  EXPECT_EQ(WaitExit(anna), 0) << Output("ANNA");

  EXPECT_TRUE(Shows("ANNA", "two", Expect("ask", kMessageTitle, MessageBox("BORIS", "two"))));
  const ExpectedBox three = Expect("ask", kMessageTitle, MessageBox("BORIS", "three"));
  EXPECT_TRUE(Shows("ANNA", "marker", three));
  EXPECT_TRUE(Shows("ANNA", "three", three));
  // Back in the menu after ".82!": no box any more.
  const platform::IndexedImage back = ReadImage(dir_ / "ANNA" / "back.png");
  const platform::IndexedImage menu = ReadImage(dir_ / "ANNA" / "go.png");
  EXPECT_TRUE(Difference(menu, back).Empty());
}

TEST_F(NetRun, AMessageCannotAddLinesOrButtonsToItsBox) {
  // Characters 13 and 14 would start a line and a button of the box: a message that carries
  // them shows them as blanks, and the box keeps its two buttons.
  e2e::Running& boris = Start("BORIS", Gate("ready") + Gate("go") + Shot("message") + K("Enter") + kLeave);
  ASSERT_TRUE(Pass("BORIS", boris, "ready")) << Output("BORIS");
  std::string err;
  ASSERT_EQ(SendAs("CARL", {"BORIS", "yes\x0E~О~тветить\rno"}, &err), 0) << err;
  ASSERT_TRUE(Pass("BORIS", boris, "go"));
  EXPECT_EQ(WaitExit(boris), 0) << Output("BORIS");
  EXPECT_TRUE(
      Shows("BORIS", "message", Expect("ask", kMessageTitle, MessageBox("CARL", "yes ~О~тветить no"))));
}

TEST_F(NetRun, AMessageWiderThanItsBoxWrapsAndShowsWhole) {
  // Eighty characters, the most a message holds: the box stays within the screen, with room
  // beside it, and is taller than the box of a short message by the lines the text took.
  const std::string eighty = "Совещание переносится на четверг, на десять утра; приходите в большой зал! Ждем.";
  e2e::Running& boris = Start("BORIS", Gate("ready") + Gate("go") + Shot("message") + K("Enter") + kLeave);
  ASSERT_TRUE(Pass("BORIS", boris, "ready")) << Output("BORIS");
  std::string err;
  ASSERT_EQ(SendAs("CARL", {"BORIS", eighty}, &err), 0) << err;
  ASSERT_TRUE(Pass("BORIS", boris, "go"));
  EXPECT_EQ(WaitExit(boris), 0) << Output("BORIS");
  const platform::IndexedImage ready = ReadImage(dir_ / "BORIS" / "ready.png");
  const Box shown = Difference(ready, ReadImage(dir_ / "BORIS" / "message.png"));
  ASSERT_FALSE(shown.Empty());
  EXPECT_GT(shown.x1, 0);
  EXPECT_LT(shown.x2, ready.width - 1);
  const ExpectedBox short_box = Expect("ask", kMessageTitle, MessageBox("CARL", "Ждем."));
  EXPECT_GE((shown.y2 - shown.y1) - (short_box.area.y2 - short_box.area.y1), 8);
}

TEST_F(NetRun, SendCommandResults) {
  // A workstation the test plays holds connection 1 while Anna's copy starts (2), then gives
  // it back, so that --send gets connection 1, below Anna's.
  std::unique_ptr<platform::NetShell> placeholder = platform::NetShell::Attach(Spool(), "");
  ASSERT_TRUE(placeholder);
  e2e::Running& anna = Start("ANNA", Gate("ready") + Gate("go") + Shot("message") + K("Enter") + kLeave);
  ASSERT_TRUE(Pass("ANNA", anna, "ready")) << Output("ANNA");
  placeholder.reset();
  std::string err;
  EXPECT_EQ(SendAs("BORIS", {"gleb", "hello"}, &err), 1);
  EXPECT_NE(err.find("no user gleb"), std::string::npos) << err;
  EXPECT_EQ(SendAs("BORIS", {"anna"}, &err), 1);  // no text
  EXPECT_NE(err.find("usage"), std::string::npos) << err;
  // Anna sending to herself from the shell prompt reaches her copy, not the sending
  // connection, although that comes first.
  EXPECT_EQ(SendAs("ANNA", {"anna", "note", "to", "self"}, &err), 0) << err;
  ASSERT_TRUE(Pass("ANNA", anna, "go"));
  EXPECT_EQ(WaitExit(anna), 0) << Output("ANNA");
  EXPECT_TRUE(Shows("ANNA", "message", Expect("ask", kMessageTitle, MessageBox("ANNA", "note to self"))));

  // Without a shell.
  e2e::RunOptions o;
  o.in_dir = dir_ / "noshell";
  o.args = {"--send", "ANNA", "hi"};
  o.env = Env({"PLOTIX_LOGIN=BORIS"});
  o.script = false;
  o.timeout = kPatience;
  const e2e::RunResult r = e2e::RunPlotix("", o);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("no network shell"), std::string::npos) << r.err;
}

}  // namespace
