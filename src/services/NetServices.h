#pragma once
// The NetWare shell services the program uses: the shell version, the broadcast mode, this
// workstation's connection number, who is logged in where, and broadcast messages.
//
// Every service goes to the shell through interrupt 21h (platform/netshell) with the request
// and reply buffers the shell expects. Without a shell (NetShellVersion 0) every service
// returns at once with its no-shell result: -1, 0 for a connection number, an empty text.
//
// NetError is -1 while a service runs and when it could not run (no shell), then 0 or the
// shell's completion code.
//
// For sending a message to a user by name:
//   int conn = NetFindUser(name);                  // 0: nobody of that name is logged in
//   if (conn > 0 && NetSendBroadcastMessage(conn, text) == 0) ... delivered
// For receiving:
//   ShortString msg;
//   if (NetGetBroadcastMessage(msg) == 0 && !msg.Empty())
//     ... NetMessageSender() is the connection that really sent it (whatever msg claims)
#include <cstdint>

#include "platform/types/ShortString.h"

namespace services {

// Shell version as major * 100 + minor; 0 when no shell answered. Set by InitNetServices.
extern std::int16_t NetShellVersion;
// Result of the last service (see above).
extern std::int16_t NetError;
// The broadcast mode found at program start (NetSaveBroadcastMode); -1 when none was saved.
extern std::int16_t SavedBroadcastMode;

// Module start: loads the workstation's shell of the machine (PLOTIX_NETSHELL) when that has
// not been done, NetError := 0 and NetShellVersion := NetGetShellVersion.
void InitNetServices();
// Back to the state before InitNetServices: the shell's connection given back, no shell
// version, nothing saved or fetched.
void StopNetServices();

// EA01h: BH * 100 + BL when BH is not 0 (NetError := 0), else 0.
std::int16_t NetGetShellVersion();
// DEh with DL = 4: the current broadcast mode (0..3); -1 without a shell.
std::int16_t NetGetBroadcastMode();
// DEh with DL = mode; modes outside 0..3 do nothing.
void NetSetBroadcastMode(int mode);
// Remember the current mode in SavedBroadcastMode / set the remembered mode again (nothing
// when none was remembered). The application services save it at start and set mode 3, so
// that the shell keeps incoming messages for the program, and restore it at exit.
void NetSaveBroadcastMode();
void NetRestoreBroadcastMode();

// DCh: this workstation's connection number (1..250); 0 without a shell.
std::int16_t NetGetConnectionNumber();
// E3h/16h: the completion code (0 = success; -1 without a shell). On success name is the
// object's name (at most 48 characters) and object_type its type (1 for a user); on failure
// an empty name and type 0. A connection nobody uses answers success with an empty name.
std::int16_t NetGetConnectionInfo(int connection, ShortString& name, std::uint16_t& object_type);
// The login name on a connection (at most 49 characters), empty when none.
ShortString NetGetUserName(int connection);
// The login name of this workstation's user.
ShortString NetGetMyName();
// The first connection 1..255 whose user name equals name (both trimmed and upper-cased,
// name cut to 48 characters); 0 when none does. An empty name matches nobody.
std::int16_t NetFindUser(const ShortString& name);

// E1h/01h: fetches the oldest stored message into message (empty when there is none or on
// failure). Returns the completion code (0 = success; -1 without a shell).
std::int16_t NetGetBroadcastMessage(ShortString& message);
// E1h/00h: sends text (the shell keeps at most 80 characters) to one connection. Returns
// the completion code, and when that is 0 the shell's result for the connection: 0 when the
// message was delivered, 0FCh the station's store is full, 0FDh nobody is logged in on that
// connection, 0FFh the station does not accept messages (broadcast mode 1 or 2). -1 without
// a shell.
std::int16_t NetSendBroadcastMessage(int connection, const ShortString& text);

// The connection that sent the message the last NetGetBroadcastMessage fetched, as the shell
// recorded it at sending; 0 when that call fetched none. A bracketed connection number in a
// message's text is only the sender's claim; this is the sender.
std::int16_t NetMessageSender();
// That sender's login name at the time of sending (empty when none).
ShortString NetMessageSenderName();

// text with its first "%LOGIN_NAME" (found without regard to case, 11 characters) replaced
// by NetGetMyName, or by fallback when that is empty (also without a shell).
ShortString SubstLoginName(const ShortString& text, const ShortString& fallback);

}  // namespace services
