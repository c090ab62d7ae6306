#pragma once
// Input scripts: keys, text and mouse actions fed to the program instead of the real keyboard
// and mouse (PLOTIX_INPUT), for tests and automation. One command a line:
//
//   key NAME [xN]     one key, N times: a printable character, or Enter Esc Tab Backspace
//                     Space Up Down Left Right Home End PgUp PgDn Ins Del F1..F12 Pause Break,
//                     with any of the prefixes Alt- Ctrl- Shift- (Alt-X, Ctrl-Home, Ctrl-Break)
//   text STRING       types every character of the rest of the line (UTF-8 here, CP866 codes
//                     to the program)
//   mouse X Y         moves the pointer to screen pixel X, Y
//   press B, release B    B: left, right or middle
//   click X Y [B]     mouse X Y, press B, release B (default left)
//   wait MS           lets MS milliseconds of program time pass since the previous step was
//                     handed over (the time the program took to settle counts)
//   lock NAME on|off  scroll, num, caps, insert; lock lines before any other command apply
//                     before the program starts
//   shot FILE         writes the shown page as an indexed PNG (no mouse cursor)
//   key NAME [xN] ahead   the key typed ahead: handed over at the very next poll
//
// A line whose first non-blank character is "#" is a comment, and so is a word starting with
// "#" after the arguments of a command other than text; blank lines are skipped.
//
// The player hands over one step (one key, one character, one mouse action, a shot) only when
// the program has settled at a wait for the user: it has asked for input and found none, with
// nothing moving on the screen, for a settle time of program time. Polls in the middle of
// drawing, flushes and loops at work do not last that long, so keys are read in order, none is
// lost to the flush of a choice, and a shot shows what a person sees after the steps before it.
// Headless, each poll that finds nothing lets a millisecond of program time pass, so settling
// costs no real time. In the window the settle time is time spent blocked in the event wait
// after quiet polls (never time between polls, nor polls made at work, see PollAtWork). A mouse change is read by the program before the next one comes. Keys
// typed ahead (`ahead`) skip the rule, for tests of what the program does with them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How long (program time) a program must have asked for input and found none, with nothing
// moving on the screen, before it counts as waiting for the user and gets the next step. It is
// also the shortest pause between two keys of a script, as a person's typing has one.
inline constexpr std::uint64_t kScriptSettleMs = 50;

enum class ScriptOp : std::uint8_t { Key, Text, Mouse, Press, Release, Wait, Lock, Shot };

struct ScriptCommand {
  ScriptOp op = ScriptOp::Key;
  int line = 0;  // 1-based line of the script
  // Key: the keystroke (set-1 scan code, grey key, modifier flags of the BIOS flag byte, and
  // the character when the key types one) and the repeat count.
  std::uint8_t scan = 0;
  bool extended = false;
  std::uint8_t mods = 0;
  std::uint8_t ch = 0;
  int count = 1;
  // Key: typed ahead, handed over at the next poll, settled or not; Release of a click: at the
  // first poll after the press has been read.
  bool ahead = false;
  std::string text;         // Text: CP866 characters; Shot: the file name
  int x = 0, y = 0;         // Mouse
  std::uint8_t button = 0;  // Press, Release: kMouseLeft, kMouseRight or kMouseMiddle
  std::uint32_t ms = 0;     // Wait
  std::uint8_t lock = 0;    // Lock: the flag bit
  bool on = false;
};

// Parses a whole script. On a bad line returns false with `error` naming the line
// ("line 3: unknown key name \"F13\"").
bool ParseScript(std::string_view script, std::vector<ScriptCommand>& commands, std::string& error);

// The keystroke of a key name as the `key` command takes it; false when there is none.
bool ParseKeyName(std::string_view name, ScriptCommand& key);

// Reads and parses the file and makes it the program's input; the lock lines at its head are
// applied at once. False with a message naming the file and line.
bool LoadInputScript(const std::string& path, std::string& error);
// Uses already parsed commands (tests).
void UseInputScript(std::vector<ScriptCommand> commands);
// No script any more: the player as before the program started.
void StopInputScript();
bool InputScriptActive();
// Commands not yet fully handed over.
std::size_t InputScriptRemaining();

// How long the window's event wait may block after the poll InputScriptStep has just looked
// at: the milliseconds until the player may hand over its next step if the program stays
// quiet; 0 when the program is not waiting there (it drew, polled at work, has input to take)
// or the step is due at the next poll; -1 without a script.
int InputScriptDueInMs();
// The window tells how long its event wait blocked after that poll. In real time only this
// time counts toward the settle time.
void InputScriptWaited(std::uint64_t ms);

// Called whenever the program asks for input and finds none pending: hands over the next step
// once the program has settled.
// With the script exhausted it writes "input script exhausted" to standard error and ends
// the program (Halt) with exit code 3.
void InputScriptStep();

}  // namespace platform
