#pragma once
// The network's send command from the shell prompt: one broadcast message to a user.
//
//   plotix --send NAME TEXT...
//
// Attaches to the network shell of the machine (PLOTIX_NETSHELL, with PLOTIX_LOGIN as this
// user's name, which the receiver sees as the sender), sends the words of TEXT, joined by
// blanks, to the user logged in as NAME on another connection, and gives the connection back.
// The shell keeps at most 80 characters of a message.
#include <string_view>
#include <vector>

namespace app {

inline constexpr int kSendExitOk = 0;      // delivered
inline constexpr int kSendExitFailed = 1;  // no shell, no such user, not delivered, usage

// args: the command line after the program name, beginning with "--send".
int RunSend(const std::vector<std::string_view>& args);

}  // namespace app
