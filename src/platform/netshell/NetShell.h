#pragma once
// The NetWare workstation shell of the machine, emulated over a shared spool directory.
//
// A DOS workstation on a NetWare network had the shell loaded before any program ran; the
// program reached it through interrupt 21h with the functions EA01h (shell version), DEh
// (broadcast mode), DCh (connection number), E3h/16h (connection information) and E1h/00h,
// E1h/01h (send and fetch broadcast messages). Here the "file server" is a directory that
// every copy of the program on one machine, or on machines sharing it, points at with
// PLOTIX_NETSHELL; PLOTIX_LOGIN is the user's login name. Without PLOTIX_NETSHELL there is no
// shell: the interrupt leaves the registers as they were, as plain DOS does for an unknown
// function, so every service sees its no-shell result.
//
// The spool directory:
//   conn/NNN.lock   one per connection 1..250 ever used. Its owner holds an exclusive flock
//                   on it for as long as it lives; the kernel drops that lock when the process
//                   ends in any way, so a connection whose program has died is free again and
//                   is not counted as logged in, whatever files it left behind.
//   conn/NNN.info   the connection's record (login name, object type and ID, login time,
//                   broadcast mode, a session number, pid and host), replaced atomically and
//                   removed when the connection is given back.
//   msg/NNN/        the broadcast messages waiting for connection NNN, one file each, written
//                   under a temporary name and renamed into place, so that no reader ever sees
//                   half a message. A message carries the connection that really sent it, as
//                   the shell recorded it; it is addressed to one session of the connection,
//                   so a message sent to a program that has since gone is never handed to the
//                   next user of the same number. Senders count the queue (at most 64) and add
//                   to it under the queue directory's flock.
// Permissions: conn/, msg/ and the queues take the spool's bits; when others than its owner
// may write in the spool (a group, or everyone), they also get the sticky bit, and each queue
// belongs to the user of its connection: anyone may add a message or a record, only its
// owner (or the queue's) may remove or replace it. Records, messages and lock files are 0644.
// A connection whose old queue or record belongs to another user is skipped.
// Nothing is trusted in the spool: directories are opened without following links (a link
// planted as a queue is removed, never listed), records are opened without blocking and read
// only when they are regular files (a FIFO is skipped), and only regular small records count.
// Broadcast modes: 0 receive all messages (the default), 1 server messages only, 2 store
// server messages only, 3 store all messages. All messages between workstations are user
// messages, so modes 1 and 2 refuse them. This shell has no display line of its own: in
// mode 0 an accepted message waits in the queue as in mode 3, until the program fetches it.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "platform/types/ShortString.h"

namespace platform {

// The register set of an interrupt call. DS:SI and ES:DI address the request and the reply
// buffer of a shell call; in this machine they are the two pointers below, and DS and ES
// themselves carry no meaning.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
  const std::uint8_t* ds_si = nullptr;  // request buffer
  std::uint8_t* es_di = nullptr;        // reply buffer

  std::uint8_t AH() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t AL() const { return static_cast<std::uint8_t>(ax); }
  std::uint8_t BH() const { return static_cast<std::uint8_t>(bx >> 8); }
  std::uint8_t BL() const { return static_cast<std::uint8_t>(bx); }
  std::uint8_t DL() const { return static_cast<std::uint8_t>(dx); }
  void SetAH(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void SetAL(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
};

// Limits of the shell.
inline constexpr int kNetMaxConnections = 250;
inline constexpr int kNetMaxMessage = 80;     // characters of a stored broadcast message
inline constexpr int kNetMaxQueued = 64;      // messages waiting for one connection
inline constexpr int kNetMaxObjectName = 47;  // a bindery name in its 48-byte field
inline constexpr std::uint16_t kNetObjectUser = 0x0001;
inline constexpr std::uint8_t kNetShellMajor = 3;
inline constexpr std::uint8_t kNetShellMinor = 26;

// Completion codes of the shell calls and result bytes of a send.
inline constexpr std::uint8_t kNetOk = 0x00;
inline constexpr std::uint8_t kNetQueueFull = 0xFC;     // the station's message store is full
inline constexpr std::uint8_t kNetNoConnection = 0xFD;  // no one is logged in on that connection
inline constexpr std::uint8_t kNetFailure = 0xFE;       // the server could not do it (spool error)
inline constexpr std::uint8_t kNetRefused = 0xFF;       // the station does not take user messages

// One connection as the server knows it.
struct NetConnectionInfo {
  bool in_use = false;
  std::uint32_t object_id = 0;
  std::uint16_t object_type = 0;
  ShortString name;  // empty when attached but not logged in
  std::time_t login_time = 0;
  std::uint8_t broadcast_mode = 0;
  std::uint64_t session = 0;
  unsigned owner_uid = 0;  // the user whose record it is: only that user's queue takes messages
};

// Who sent a fetched message, as the shell recorded it when the message was sent (the text
// of a message may claim anything; this is the truth).
struct NetMessageSender {
  int connection = 0;  // 0: no message was fetched
  ShortString name;    // the sender's login name at the time of sending
  std::time_t sent = 0;
};

// One workstation attached to a spool directory.
class NetShell {
 public:
  // Attaches to the spool directory (created when missing) with the lowest free connection
  // number. An empty login is a workstation attached but not logged in. nullptr when the
  // directory cannot be used or all connections are taken; *error then says why.
  static std::unique_ptr<NetShell> Attach(const std::string& spool_dir, const ShortString& login,
                                          std::string* error = nullptr);
  // Gives the connection back: its record and its waiting messages are removed.
  ~NetShell();
  NetShell(const NetShell&) = delete;
  NetShell& operator=(const NetShell&) = delete;

  int Connection() const { return connection_; }
  const std::string& SpoolDir() const { return dir_; }

  // Interrupt 21h as the shell answers it: the functions named at the top; any other
  // function leaves the registers alone.
  void Intr21(Registers& r);

  // The operations behind the interrupt.
  NetConnectionInfo Info(int connection) const;
  std::uint8_t Mode() const { return mode_; }
  void SetMode(std::uint8_t mode);
  // Sends text (cut to 80 characters) to the connection; a result byte above.
  std::uint8_t Send(int connection, const ShortString& text);
  // Takes the oldest waiting message; false when there is none.
  bool Fetch(ShortString& text, NetMessageSender& sender);
  // The sender of the message the last fetch returned (connection 0 when it found none).
  const NetMessageSender& LastSender() const { return last_sender_; }

 private:
  NetShell() = default;
  bool WriteInfo();
  void ClearQueue();
  // conn/ or msg/ of the spool, opened and checked (TrustedDirProblem); -1 when it may not
  // be used.
  int OpenSpoolDir(const char* name) const;

  std::string dir_;
  unsigned spool_owner_ = 0;
  int connection_ = 0;
  int lock_fd_ = -1;
  unsigned dir_mode_ = 0777;
  ShortString login_;
  std::uint32_t object_id_ = 0;
  std::time_t login_time_ = 0;
  std::uint8_t mode_ = 0;
  std::uint64_t session_ = 0;
  std::uint32_t counter_ = 0;
  NetMessageSender last_sender_;
};

// The shell of this workstation. NetShellStart loads it from the environment
// (PLOTIX_NETSHELL, PLOTIX_LOGIN) once; a second call does nothing. It reports a spool
// directory that cannot be used on standard error and goes on without a shell.
// NetShellStop gives the connection back (also done at normal process exit; when the process
// ends otherwise the kernel frees the connection); a later NetShellStart loads it afresh.
void NetShellStart();
void NetShellStop();
NetShell* CurrentNetShell();
// Makes shell the workstation's shell (not owned; nullptr for none), for tests that play two
// workstations in one process. Returns the previous one.
NetShell* SetCurrentNetShell(NetShell* shell);

// Interrupt 21h, the shell functions: handled by the current shell; with no shell the
// registers stay as they are.
void NetShellIntr(Registers& r);

}  // namespace platform
