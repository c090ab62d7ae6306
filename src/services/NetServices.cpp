#include "services/NetServices.h"

#include <cstring>

#include "platform/netshell/NetShell.h"
#include "text/NumText.h"
#include "text/TextOps.h"

namespace services {

std::int16_t NetShellVersion = 0;
std::int16_t NetError = -1;
std::int16_t SavedBroadcastMode = -1;

namespace {

// A cleared register set for one shell call; the buffers are the caller's.
platform::Registers NewRegs() {
  platform::Registers r;  // every register 0; DS and ES would be the data segment
  return r;
}

// n counts the bytes after this two-byte prefix, low byte first: 259 is stored as 3, 1.
void PutLength(std::uint8_t* buf, std::uint16_t n) {
  buf[0] = static_cast<std::uint8_t>(n);
  buf[1] = static_cast<std::uint8_t>(n >> 8);
}

// One call of a shell function that takes a request buffer (DS:SI) and fills a reply buffer
// (ES:DI), each led by its length (low byte first, the length itself not counted): the
// lengths are put in, the function (AH) called, and the shell's completion code in AL
// becomes NetError and the result.
template <std::size_t RequestSize, std::size_t ReplySize>
std::int16_t RequestReply(std::uint8_t function, std::uint8_t (&request)[RequestSize],
                          std::uint16_t request_length, std::uint8_t (&reply)[ReplySize]) {
  static_assert(RequestSize > 2 && ReplySize > 2);
  PutLength(request, request_length);
  PutLength(reply, static_cast<std::uint16_t>(ReplySize - 2));
  platform::Registers r = NewRegs();
  r.SetAH(function);
  r.ds_si = request;
  r.es_di = reply;
  platform::NetShellIntr(r);
  NetError = r.AL();
  return NetError;
}

// The module's own state: the recorded sender of the last fetched message.
struct NetServicesState {
  std::int16_t sender = 0;
  ShortString sender_name;
};
NetServicesState g_net;

}  // namespace

void InitNetServices() {
  // The shell has to be started before it is asked for its version.
  platform::NetShellStart();
  NetError = 0;
  NetShellVersion = NetGetShellVersion();
}

void StopNetServices() {
  platform::NetShellStop();
  NetShellVersion = 0;
  NetError = -1;
  SavedBroadcastMode = -1;
  g_net = NetServicesState{};
}

std::int16_t NetGetShellVersion() {
  NetError = -1;
  std::uint8_t env[46] = {};  // the shell's environment strings, not used further
  platform::Registers r = NewRegs();
  r.ax = 0xEA01;
  r.es_di = env;
  platform::NetShellIntr(r);
  // BH went in as 0, so a call that leaves BX alone reads as no shell.
  if (r.BH() == 0) return 0;
  NetError = 0;
  return static_cast<std::int16_t>(r.BH() * 100 + r.BL());
}

std::int16_t NetGetBroadcastMode() {
  NetError = -1;
  if (NetShellVersion == 0) return -1;
  platform::Registers r = NewRegs();
  r.SetAH(0xDE);
  r.dx = 4;
  platform::NetShellIntr(r);
  NetError = 0;
  // AL is the mode here, not a completion code, so Completion is not used.
  return r.AL();
}

void NetSetBroadcastMode(int mode) {
  NetError = -1;
  if (NetShellVersion == 0 || mode < 0 || mode > 3) return;
  platform::Registers r = NewRegs();
  r.SetAH(0xDE);
  r.dx = static_cast<std::uint16_t>(mode);
  platform::NetShellIntr(r);
  NetError = 0;
}

void NetSaveBroadcastMode() {
  SavedBroadcastMode = NetGetBroadcastMode();
}

void NetRestoreBroadcastMode() {
  // Mode 0 is a valid mode to restore; only -1 means none was saved.
  if (SavedBroadcastMode >= 0) NetSetBroadcastMode(SavedBroadcastMode);
}

std::int16_t NetGetConnectionNumber() {
  NetError = -1;
  if (NetShellVersion == 0) return 0;
  platform::Registers r = NewRegs();
  r.SetAH(0xDC);
  platform::NetShellIntr(r);
  NetError = 0;
  return r.AL();
}

std::int16_t NetGetConnectionInfo(int connection, ShortString& name, std::uint16_t& object_type) {
  NetError = -1;
  name = ShortString();
  object_type = 0;
  if (NetShellVersion == 0) return -1;
  std::uint8_t request[2 + 2] = {};
  request[2] = 0x16;
  request[3] = static_cast<std::uint8_t>(connection);
  // Reply: object ID (4), object type (2, high byte first), object name (48, NUL-padded),
  // login time (7) and a reserved byte.
  std::uint8_t reply[2 + 62] = {};
  const std::int16_t code = RequestReply(0xE3, request, 2, reply);
  if (code != 0) return code;
  const std::uint8_t* field = reply + 2 + 6;
  std::size_t n = 0;
  while (n < 48 && field[n] != 0)
    ++n;
  name = ShortString::FromBytes(field, n);
  object_type = static_cast<std::uint16_t>(reply[2 + 4] << 8 | reply[2 + 5]);
  return code;
}

ShortString NetGetUserName(int connection) {
  ShortString name;
  std::uint16_t type = 0;
  NetGetConnectionInfo(connection, name, type);
  return name.Copy(1, 49);
}

ShortString NetGetMyName() {
  return NetGetUserName(NetGetConnectionNumber());
}

std::int16_t NetFindUser(const ShortString& name) {
  if (NetShellVersion == 0) return 0;
  ShortString wanted = text::TrimStr(text::UpStr(name.Copy(1, 48)));
  // A free connection answers an empty name; an empty name asked for is nobody.
  if (wanted.Empty()) return 0;
  // The connection number travels in one byte, hence the limit of 255.
  for (int conn = 1; conn <= 255; ++conn) {
    ShortString user;
    std::uint16_t type = 0;
    // The code can be ignored: a failed query leaves user empty, which never equals the non-empty
    // wanted.
    NetGetConnectionInfo(conn, user, type);
    if (text::TrimStr(text::UpStr(user)) == wanted) return static_cast<std::int16_t>(conn);
  }
  return 0;
}

std::int16_t NetGetBroadcastMessage(ShortString& message) {
  NetError = -1;
  message = ShortString();
  g_net.sender = 0;
  g_net.sender_name = ShortString();
  if (NetShellVersion == 0) return -1;
  std::uint8_t request[2 + 1] = {};
  request[2] = 0x01;
  std::uint8_t reply[2 + 83] = {};  // message length (byte) and text
  const std::int16_t code = RequestReply(0xE1, request, 1, reply);
  if (code != 0) return code;
  int n = reply[2] > 82 ? 82 : reply[2];
  message = ShortString::FromBytes(reply + 3, static_cast<std::size_t>(n));
  if (!message.Empty()) {
    if (const platform::NetShell* shell = platform::CurrentNetShell()) {
      g_net.sender = static_cast<std::int16_t>(shell->LastSender().connection);
      g_net.sender_name = shell->LastSender().name;
    }
  }
  return code;
}

std::int16_t NetSendBroadcastMessage(int connection, const ShortString& text) {
  NetError = -1;
  if (NetShellVersion == 0) return -1;
  // Subfunction 00h, one connection, the connection number, text length, the text.
  std::uint8_t request[2 + 4 + 255] = {};
  request[2] = 0x00;
  request[3] = 1;
  request[4] = static_cast<std::uint8_t>(connection);
  request[5] = static_cast<std::uint8_t>(text.Length());
  std::memcpy(request + 6, text.Data(), static_cast<std::size_t>(text.Length()));
  std::uint8_t reply[2 + 2] = {};  // count, result byte
  const std::int16_t code = RequestReply(0xE1, request, static_cast<std::uint16_t>(text.Length() + 4), reply);
  if (code != 0) return code;
  return reply[3];
}

std::int16_t NetMessageSender() {
  return g_net.sender;
}

ShortString NetMessageSenderName() {
  return g_net.sender_name;
}

ShortString SubstLoginName(const ShortString& text, const ShortString& fallback) {
  // p is found in the upper-cased copy but used in the original, which relies on UpStr keeping
  // every character's position.
  int p = text::UpStr(text).Pos("%LOGIN_NAME");
  if (p == 0) return text;
  ShortString name = NetGetMyName().Copy(1, 49);
  if (name.Empty()) name = fallback;
  ShortString result = text;
  // Deleting first lets the name go in at the same p: in "Hi %LOGIN_NAME!" p is 4, and ANNA gives
  // "Hi ANNA!".
  result.Delete(p, 11);
  result.Insert(name, p);
  return result;
}

}  // namespace services
