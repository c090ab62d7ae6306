/*
 * Sends one broadcast message from the shell prompt to a user on another connection and turns the
 * outcome into an exit code. RunSend checks the arguments and the spool directory before it
 * attaches to the network shell, because FindOtherUser and the send both work through that shell.
 * Once a usable shell has answered, the later returns all pass NetShellStop first, whether the
 * user was found or not.
 */
#include "app/Send.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/lang/Lang.h"
#include "platform/netshell/NetShell.h"
#include "platform/types/ShortString.h"
#include "services/NetServices.h"
#include "text/TextOps.h"

namespace app {

namespace {

constexpr const char* kProgram = "plotix";
constexpr int kMaxMessage = 80;  // what the shell keeps of a broadcast message

void Usage() {
  std::fprintf(stderr, "%s", lang::T("вызов: plotix --send ИМЯ ТЕКСТ...\n"));
}

// The first other connection whose user is name. The sender's own connection is passed over:
// when the sender is logged in under the same name (one user at two workstations), the
// message is meant for the other one.
std::int16_t FindOtherUser(const ShortString& name) {
  // The wanted name, cut to 48 characters, goes through the same UpStr and TrimStr as the names of
  // the connections, so letter case does not affect the match.
  const ShortString wanted = text::TrimStr(text::UpStr(name.Copy(1, 48)));
  // An empty name would match a connection that reports an empty user name. 0 can mean "not found"
  // because the search numbers connections from 1.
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
      return lang::T("хранилище сообщений станции заполнено");
    case platform::kNetNoConnection:
      return lang::T("на этом подключении никто не работает");
    case platform::kNetRefused:
      return lang::T("станция не принимает сообщения");
    default:
      return lang::T("сетевая оболочка не смогла его отправить");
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
    // The blank goes before every word but the first: the arguments "back", "at", "five" become
    // "back at five".
    if (i > 2) text_utf8 += ' ';
    text_utf8 += args[i];
  }
  const ShortString name(name_utf8.c_str());
  const ShortString message(text_utf8.c_str());
  // Three arguments are not enough by themselves: --send NAME "" passes the count above and is
  // caught here.
  if (message.Empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, lang::T("пустое сообщение не отправляется"));
    return kSendExitFailed;
  }

  // A spool directory that is not there has nobody to reach; attaching to it would make it.
  if (const char* spool = std::getenv("PLOTIX_NETSHELL"); spool != nullptr && *spool != '\0') {
    struct stat st;
    const bool there = stat(spool, &st) == 0;
    // stat follows symbolic links, so a link to a directory is accepted as the spool.
    if (!there || !S_ISDIR(st.st_mode)) {
      std::fprintf(
          stderr, "%s: %s\n", kProgram,
          lang::Fill(
              there ? lang::T("%1 (PLOTIX_NETSHELL) - не каталог; сообщение не отправлено")
                    : lang::T("%1 (PLOTIX_NETSHELL) - такого каталога сети нет; сообщение не отправлено"),
              {spool})
              .c_str());
      return kSendExitFailed;
    }
  }
  services::InitNetServices();
  if (services::NetShellVersion == 0) {
    std::fprintf(stderr, "%s: %s\n", kProgram,
                 lang::T("нет сетевой оболочки (PLOTIX_NETSHELL не называет пригодной)"));
    return kSendExitFailed;
  }
  const std::int16_t conn = FindOtherUser(name);
  if (conn == 0) {
    std::fprintf(stderr, "%s: %s\n", kProgram,
                 lang::Fill(lang::T("пользователь %1 не подключен к сети"), {name_utf8}).c_str());
    platform::NetShellStop();
    return kSendExitFailed;
  }
  // 80 characters pass silently, 81 give the notice. It is no failure: the whole message is still
  // handed on, and the exit code depends on the send alone.
  if (message.Length() > kMaxMessage)
    std::fprintf(
        stderr, "%s: %s\n", kProgram,
        lang::Fill(lang::T("сообщение укорочено до %1 символов"), {std::to_string(kMaxMessage)}).c_str());
  // The result is kept so that the connection can be given back before success and failure part.
  const std::int16_t result = services::NetSendBroadcastMessage(conn, message);
  platform::NetShellStop();
  if (result != 0) {
    std::fprintf(
        stderr, "%s: %s\n", kProgram,
        lang::Fill(lang::T("не отправлено пользователю %1: %2"), {name_utf8, SendFailure(result)}).c_str());
    return kSendExitFailed;
  }
  return kSendExitOk;
}

}  // namespace app
