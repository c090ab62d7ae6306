#include "app/Send.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/netshell/NetShell.h"
#include "platform/types/ShortString.h"
#include "services/NetServices.h"
#include "text/TextOps.h"

namespace app {

namespace {

constexpr const char* kProgram = "plotix";
constexpr int kMaxMessage = 80;  // what the shell keeps of a broadcast message

void Usage() {
  std::fprintf(stderr, "usage: %s --send NAME TEXT...\n", kProgram);
}

// The first other connection whose user is name. The sender's own connection is passed over:
// when the sender is logged in under the same name (one user at two workstations), the
// message is meant for the other one.
std::int16_t FindOtherUser(const ShortString& name) {
  const ShortString wanted = text::TrimStr(text::UpStr(name.Copy(1, 48)));
  if (wanted.Empty()) return 0;
  const std::int16_t own = services::NetGetConnectionNumber();
  for (int conn = 1; conn <= 255; ++conn) {
    if (conn == own) continue;
    if (text::TrimStr(text::UpStr(services::NetGetUserName(conn))) == wanted)
      return static_cast<std::int16_t>(conn);
  }
  return 0;
}

const char* SendFailure(std::int16_t result) {
  switch (result) {
    case platform::kNetQueueFull:
      return "the message store of the station is full";
    case platform::kNetNoConnection:
      return "nobody is logged in on that connection";
    case platform::kNetRefused:
      return "the station does not accept messages";
    default:
      return "the network shell could not send it";
  }
}

}  // namespace

int RunSend(const std::vector<std::string_view>& args) {
  if (args.size() < 3 || args[0] != "--send") {
    Usage();
    return kSendExitFailed;
  }
  const std::string name_utf8(args[1]);
  std::string text_utf8;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (i > 2) text_utf8 += ' ';
    text_utf8 += args[i];
  }
  const ShortString name(name_utf8.c_str());
  const ShortString message(text_utf8.c_str());
  if (message.Empty()) {
    std::fprintf(stderr, "%s: an empty message is not sent\n", kProgram);
    return kSendExitFailed;
  }

  // A spool directory that is not there has nobody to reach; attaching to it would make it.
  if (const char* spool = std::getenv("PLOTIX_NETSHELL"); spool != nullptr && *spool != '\0') {
    struct stat st;
    const bool there = stat(spool, &st) == 0;
    if (!there || !S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "%s: %s (PLOTIX_NETSHELL) %s; сообщение не отправлено\n", kProgram, spool,
                   there ? "- не каталог" : "- такого каталога сети нет");
      return kSendExitFailed;
    }
  }
  services::InitNetServices();
  if (services::NetShellVersion == 0) {
    std::fprintf(stderr, "%s: no network shell (PLOTIX_NETSHELL names none that can be used)\n", kProgram);
    return kSendExitFailed;
  }
  const std::int16_t conn = FindOtherUser(name);
  if (conn == 0) {
    std::fprintf(stderr, "%s: no user %s is logged in\n", kProgram, name_utf8.c_str());
    platform::NetShellStop();
    return kSendExitFailed;
  }
  if (message.Length() > kMaxMessage)
    std::fprintf(stderr, "%s: the message is cut to %d characters\n", kProgram, kMaxMessage);
  const std::int16_t result = services::NetSendBroadcastMessage(conn, message);
  platform::NetShellStop();
  if (result != 0) {
    std::fprintf(stderr, "%s: not sent to %s: %s\n", kProgram, name_utf8.c_str(), SendFailure(result));
    return kSendExitFailed;
  }
  return kSendExitOk;
}

}  // namespace app
