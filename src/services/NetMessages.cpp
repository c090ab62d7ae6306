#include "services/NetMessages.h"

#include <chrono>
#include <thread>

#include "dialogs/MsgBox.h"
#include "dialogs/SetBox.h"
#include "platform/display/Display.h"
#include "services/NetServices.h"
#include "services/ValueDialogs.h"
#include "text/NumText.h"
#include "text/TextOps.h"

namespace services {

bool KeepPolling = false;

namespace {

constexpr int kMaxMessage = 80;      // characters the shell keeps of a broadcast message
constexpr int kMaxUserName = 49;     // a login name as the services give it
constexpr int kMaxClaim = 12;        // characters of a bracketed connection number
constexpr int kNameColonLimit = 26;  // "NAME:" counts only with its ":" this near the start
constexpr int kMaxConnection = 255;  // connection numbers are bytes

// While the dialog keeps polling, the time between two looks at the message store. The
// messages come from other workstations in real time, so this is a real pause even when the
// program's own clock is virtual; and the program sleeps instead of spinning.
constexpr auto kPollPause = std::chrono::milliseconds(50);

// Characters 8, 13 and 14 shape a message box (left alignment, new line, new button line).
// Text from the network must not: a sender could otherwise add lines or buttons to the box,
// so that the button the user picks is not the one the box seems to offer.
ShortString BoxSafe(const ShortString& s) {
  ShortString r = s;
  for (int i = 0; i < r.Length(); ++i)
    if (r[i] == 8 || r[i] == 13 || r[i] == 14) r[i] = ' ';
  return r;
}

bool SameUser(const ShortString& a, const ShortString& b) {
  return text::TrimStr(text::UpStr(a)) == text::TrimStr(text::UpStr(b));
}

const ShortString kReplyTitle = "Ответ на сетевое сообщение"_s;
const ShortString kErrorTitle = "~Ошибка!~"_s;

// Asks for the addressee until a logged-in user is named; false when cancelled.
bool AskAddressee(std::int16_t& connection) {
  for (;;) {
    bool cancelled = false;
    const ShortString name = InputText(kReplyTitle, "Имя пользователя (кому?) :"_s, ""_s, ""_s, cancelled);
    if (cancelled) return false;
    connection = NetFindUser(text::TrimStr(name));
    if (connection > 0) return true;
    dialogs::ErrorBox(kErrorTitle, "Нет такого пользователя!\r"_s);
  }
}

// Asks for the text of an answer and sends it, and says how that went.
void SendAnswer(std::int16_t connection) {
  bool cancelled = false;
  const ShortString answer =
      InputText(kReplyTitle, "Сообщение :"_s, ""_s, ""_s, cancelled).Copy(1, kMaxMessage);
  if (cancelled || connection <= 0) return;
  const std::int16_t own = NetGetConnectionNumber();
  if (NetSendBroadcastMessage(connection, NetReplyText(own, answer)) != 0)
    dialogs::ErrorBox(kErrorTitle, "Сообщение ~не~ послано...\r"_s);
  else if (connection != own)
    dialogs::ErrorBox("Отлично!"_s, "Сообщение послано...\r"_s);
}

// The box of one message: 2 is "answer".
std::uint8_t ShowMessage(const NetMessageOrigin& from) {
  const ShortString box = "От : ~"_s + BoxSafe(from.name) + "~\r" + dialogs::WrapForBox(BoxSafe(from.text)) +
                          "\r\x0E~П~родолжить работу\x0E~О~тветить";
  return dialogs::AskBox("Сетевое сообщение"_s, box, 1);
}

// The boxes run the idle procedures too; the dialog must not open inside itself.
bool g_running = false;

struct RunningGuard {
  RunningGuard() { g_running = true; }
  ~RunningGuard() { g_running = false; }
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;
};

}  // namespace

std::int16_t NetClaimedConnection(const ShortString& message) {
  const int open = message.Pos('[');
  const int close = message.Pos(']');
  if (open == 0 || close == 0) return -1;
  const ShortString inner = message.Copy(open + 1, close - open - 1).Copy(1, kMaxClaim);
  std::int32_t value = 0;
  if (inner.Empty() || !TextToLong(inner, value)) return -1;
  if (value < 1 || value > kMaxConnection) return 0;
  return static_cast<std::int16_t>(value);
}

NetMessageOrigin NetMessageFrom(const ShortString& message, std::int16_t recorded,
                                const ShortString& recorded_name) {
  NetMessageOrigin from;
  from.text = message;
  const std::int16_t claimed = NetClaimedConnection(message);
  bool strip_claim = true;
  if (recorded > 0) {
    // The shell's record is the truth: the name it recorded at sending, and the connection
    // while that user is still on it.
    from.name = recorded_name.Copy(1, kMaxUserName);
    const ShortString now = NetGetUserName(recorded);
    if (recorded_name.Empty())
      from.connection = now.Empty() ? recorded : 0;
    else if (SameUser(now, recorded_name))
      from.connection = recorded;
    else
      from.connection = NetFindUser(recorded_name);
    // The bracket of this system's answers names the sender itself; one that names another
    // connection is a false claim and stays in the text for the user to see.
    strip_claim = claimed == -1 || claimed == recorded;
  } else {
    // No record: only the text can say who sent it.
    from.connection = claimed;
    if (from.connection == -1) {
      const int colon = message.Pos(':');
      if (colon >= 1 && colon <= kNameColonLimit) {
        from.name = text::TrimStr(message.Copy(1, colon - 1)).Copy(1, kMaxUserName);
        from.connection = NetFindUser(from.name);
      }
    }
    if (from.connection > 0) from.name = NetGetUserName(from.connection);
  }
  if (strip_claim && !message.Empty() && message[0] == '[') from.text.Delete(1, message.Pos(']'));
  return from;
}

ShortString NetReplyText(std::int16_t own_connection, const ShortString& answer) {
  return ("["_s + text::NumStr(Real(own_connection), 1) + "]" + answer.Copy(1, kMaxMessage))
      .Copy(1, kMaxMessage);
}

void PollNetMessages(bool compose) {
  if (g_running) return;
  RunningGuard guard;
  do {
    ShortString message;
    const bool fetched = NetGetBroadcastMessage(message) == 0 && !message.Empty();
    NetMessageOrigin from;
    if (fetched) {
      if (message.Pos(".81!"_s) > 0) {
        KeepPolling = true;
        continue;
      }
      if (message.Pos(".82!"_s) > 0) {
        KeepPolling = false;
        continue;
      }
      from = NetMessageFrom(message, NetMessageSender(), NetMessageSenderName());
      if (ShowMessage(from) != 2) continue;
    } else if (!compose) {
      if (KeepPolling) {
        platform::PresentScreen();
        std::this_thread::sleep_for(kPollPause);
      }
      continue;
    }
    if (from.connection <= 0 && !AskAddressee(from.connection)) return;
    SendAnswer(from.connection);
  } while (KeepPolling);
}

void PollNetMessagesIdle() {
  PollNetMessages(false);
}

}  // namespace services
