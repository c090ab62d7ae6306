#pragma once
// Error reporting and termination: the Russian text of every error code, the error log next
// to the program (its path with the extension ".err"), the report at program end, and the
// hooks of the divide-error, overflow and Ctrl-Break interrupts.
#include <cstdint>

#include "platform/runtime/ErrorCode.h"
#include "platform/types/ShortString.h"

namespace errors {

extern bool ErrorLogOn;
extern bool ErrorMsgOn;
extern bool ErrorClearAddr;
extern ErrorCode ErrorExtCode;
extern std::uint16_t BreakCount;
extern std::uint16_t BreakLimit;

// The date and time stamped on log entries (the packed DOS layout); the system clock unless
// a test sets another.
extern std::uint32_t (*LogClock)();
// How Beep makes its sound; nothing sounds while it is unset.
extern void (*BeepDriver)(std::uint16_t hz, std::uint16_t ms);
// The extended-memory driver's text for its last error, empty when there is none; the text of
// ErrorCode::VmmXms carries it in brackets. The extended-memory interface, one layer up, installs it
// at its start.
extern ShortString (*XmsErrorDetail)();

ShortString ErrorText(ErrorCode code);
inline ShortString ErrorText(std::uint16_t code) {
  return ErrorText(static_cast<ErrorCode>(code));
}
// The log file: the program's path with ".err".
ShortString ErrorLogName();
// Appends one entry: code (Ok: the given text is quoted instead of the code's), text and place
// (each cut to 80 characters), address as segment:offset (0 for none).
void ErrorLog(ErrorCode code, const ShortString& text, const ShortString& place, std::uint32_t addr);
// The same for a graphics result (negative, outside the shared code space): the number and
// the given text.
void ErrorLogGraphResult(std::int16_t result, const ShortString& text, const ShortString& place, std::uint32_t addr);
void ErrorInit();
void ErrorDone();
void Beep(std::uint16_t hz, std::uint16_t ms);

// The second Ctrl-Break counter, started after the window manager: counts to its own limit
// of 9 without a sound.
void InitBreakHook();
// Puts the Ctrl-Break vector and the exit procedure back as InitBreakHook found them.
void StopBreakHook();
extern std::uint16_t HookBreakCount;

// The emergency exit on the keyboard interrupt: Alt+Pause ends the program at once with exit
// code 0; no exit procedure runs.
void InitEmergencyExit();
// Puts the keyboard vector back as InitEmergencyExit found it.
void StopEmergencyExit();

}  // namespace errors
