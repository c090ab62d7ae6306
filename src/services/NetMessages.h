#pragma once
// The network message dialog: broadcast messages that the NetWare shell keeps for this
// workstation (broadcast mode 3) are shown in a box, from which the user can answer the
// sender. It runs as an idle procedure of the keyboard wait, so a message shows whenever the
// program waits for a key. Without a shell it never shows anything.
//
// Two special texts: a message containing ".81!" makes the program stay in the dialog,
// showing every message that comes, until a message containing ".82!" arrives.
//
// Who sent a message: programs of this kind put "[" + their connection number + "]" at the
// start of what they send, and other senders often write "NAME:" in front; but a text can
// claim anything. The shell records the connection that really sent every message, and that
// record decides: the box names the sender the shell recorded and an answer goes to that
// sender. A bracketed number that disagrees with the record is not believed (the text is then
// shown as it came, the false claim included). Only a message without a record falls back to
// what its text says.
#include <cstdint>

#include "platform/types/ShortString.h"

namespace services {

// True while the dialog keeps waiting for messages (from ".81!" to ".82!").
extern bool KeepPolling;

// The dialog: fetches and shows a message, answers it when the user asks; repeated while
// KeepPolling is true. With compose true and no message waiting it asks for an addressee and
// a text to send (nothing in the program uses that). A call made while the dialog is already
// running (its boxes run the idle procedures too) returns at once.
void PollNetMessages(bool compose);
// PollNetMessages(false): the form the keyboard's idle procedure list takes
// (input::AddIdleProc(services::PollNetMessagesIdle) at the application services' start).
void PollNetMessagesIdle();

// The sender of a fetched message as the dialog names and answers it, and the text it shows.
struct NetMessageOrigin {
  std::int16_t connection = -1;  // where an answer goes; not above 0: ask for the addressee
  ShortString name;              // shown after "От : "
  ShortString text;              // the message as shown
};
// Works out the sender of message. recorded and recorded_name are the shell's record of the
// sending (NetMessageSender, NetMessageSenderName); recorded 0 means there is none. When the
// recorded connection has been given up or taken by another user since, the answer goes to
// the recorded user wherever that user is logged in now (NetFindUser), or is asked for.
NetMessageOrigin NetMessageFrom(const ShortString& message, std::int16_t recorded,
                                const ShortString& recorded_name);

// The connection a message's text claims: the number between its first "[" and its first
// "]" (at most 12 characters), else -1; a number outside 1..255 is no connection (0).
std::int16_t NetClaimedConnection(const ShortString& message);

// What an answer sends: "[" + own connection + "]" + the answer, cut to 80 characters.
ShortString NetReplyText(std::int16_t own_connection, const ShortString& answer);

}  // namespace services
