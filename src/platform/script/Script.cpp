#include "platform/script/Script.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/clock/Clock.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/mouse/Mouse.h"
#include "platform/png/Png.h"
#include "platform/runtime/Runtime.h"
#include "platform/types/Cp866.h"
#include "platform/video/Video.h"

namespace platform {

namespace {

struct NamedKey {
  const char* name;
  std::uint8_t scan;
  bool extended;
  std::uint8_t ch;  // the character the key types, for the keys that type one
};
// Named keys and their set-1 scan codes; the cursor block is the grey one (E0h prefix), so
// Num Lock does not turn it into digits. Pause and Break both are the Pause key: with Ctrl
// down it sends Break.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 0x1C, false, 13},     {"Esc", 0x01, false, 27},       {"Tab", 0x0F, false, 9},
    {"Backspace", 0x0E, false, 8},  {"Space", 0x39, false, ' '},    {"Up", 0x48, true, 0},
    {"Down", 0x50, true, 0},        {"Left", 0x4B, true, 0},        {"Right", 0x4D, true, 0},
    {"Home", 0x47, true, 0},        {"End", 0x4F, true, 0},         {"PgUp", 0x49, true, 0},
    {"PgDn", 0x51, true, 0},        {"Ins", 0x52, true, 0},         {"Del", 0x53, true, 0},
    {"F1", 0x3B, false, 0},         {"F2", 0x3C, false, 0},         {"F3", 0x3D, false, 0},
    {"F4", 0x3E, false, 0},         {"F5", 0x3F, false, 0},         {"F6", 0x40, false, 0},
    {"F7", 0x41, false, 0},         {"F8", 0x42, false, 0},         {"F9", 0x43, false, 0},
    {"F10", 0x44, false, 0},        {"F11", 0x57, false, 0},        {"F12", 0x58, false, 0},
    {"Pause", kScanPause, true, 0}, {"Break", kScanPause, true, 0},
};

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The US-layout key of a printable ASCII character, from the BIOS table itself:
// scan code and whether Shift is needed.
bool KeyOfChar(std::uint8_t ch, std::uint8_t& scan, bool& shift) {
  for (int s = 1; s <= 0x39; ++s) {
    for (int sh = 0; sh < 2; ++sh) {
      const std::uint16_t w = BiosKeyWord(static_cast<std::uint8_t>(s), false, sh ? kFlagLeftShift : 0);
      if (w != kNoKey && (w & 0xFF) == ch && (w >> 8) == s) {
        scan = static_cast<std::uint8_t>(s);
        shift = sh != 0;
        return true;
      }
    }
  }
  return false;
}

bool ParseInt(std::string_view s, long lo, long hi, long& v) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= lo && v <= hi;
}

bool ParseButton(std::string_view s, std::uint8_t& b) {
  if (s == "left")
    b = kMouseLeft;
  else if (s == "right")
    b = kMouseRight;
  else if (s == "middle")
    b = kMouseMiddle;
  else
    return false;
  return true;
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
      ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t')
      ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string Quote(std::string_view s) {
  std::string q(1, '"');
  q.append(s);
  q.push_back('"');
  return q;
}

// Parses one non-blank, non-comment line into commands (click gives three).
bool ParseLine(std::string_view line, int number, std::vector<ScriptCommand>& out, std::string& error) {
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  std::size_t start = line.find_first_not_of(" \t");
  line.remove_prefix(start);
  const std::size_t end_word = line.find_first_of(" \t");
  const std::string_view verb = line.substr(0, end_word);
  ScriptCommand c;
  c.line = number;

  if (verb == "text") {
    if (end_word == std::string_view::npos || end_word + 1 >= line.size()) return fail("text needs a string");
    c.op = ScriptOp::Text;
    c.text = cp866::FromUtf8(line.substr(end_word + 1));
    out.push_back(c);
    return true;
  }

  std::vector<std::string_view> args = Words(line);
  args.erase(args.begin());
  // A trailing comment; the name of `key` may itself be "#".
  for (std::size_t i = (verb == "key" ? 1 : 0); i < args.size(); ++i)
    if (args[i][0] == '#') {
      args.resize(i);
      break;
    }
  long a = 0, b = 0;

  if (verb == "key") {
    if (args.size() >= 2 && args.back() == "ahead") {
      c.ahead = true;
      args.pop_back();
    }
    if (args.empty() || args.size() > 2) return fail("key needs a name, an optional count xN and ahead");
    if (!ParseKeyName(args[0], c)) return fail("unknown key name " + Quote(args[0]));
    if (args.size() == 2) {
      if (args[1][0] != 'x' || !ParseInt(args[1].substr(1), 1, 10000, a))
        return fail("bad count " + Quote(args[1]) + " (x1 to x10000)");
      c.count = static_cast<int>(a);
    }
    c.op = ScriptOp::Key;
  } else if (verb == "mouse" || verb == "click") {
    const std::size_t want = verb == "mouse" ? 2 : 3;
    if (args.size() < 2 || args.size() > want) return fail(std::string(verb) + " needs X and Y");
    if (!ParseInt(args[0], 0, 32767, a) || !ParseInt(args[1], 0, 32767, b))
      return fail("bad position " + Quote(args[0]) + " " + Quote(args[1]));
    c.op = ScriptOp::Mouse;
    c.x = static_cast<int>(a);
    c.y = static_cast<int>(b);
    if (verb == "click") {
      std::uint8_t button = kMouseLeft;
      if (args.size() == 3 && !ParseButton(args[2], button)) return fail("unknown button " + Quote(args[2]));
      out.push_back(c);
      c.op = ScriptOp::Press;
      c.button = button;
      out.push_back(c);
      c.op = ScriptOp::Release;
      c.ahead = true;
    }
  } else if (verb == "press" || verb == "release") {
    if (args.size() != 1 || !ParseButton(args[0], c.button))
      return fail(std::string(verb) + " needs left, right or middle");
    c.op = verb == "press" ? ScriptOp::Press : ScriptOp::Release;
  } else if (verb == "wait") {
    if (args.size() != 1 || !ParseInt(args[0], 0, 86400000, a)) return fail("wait needs milliseconds");
    c.op = ScriptOp::Wait;
    c.ms = static_cast<std::uint32_t>(a);
  } else if (verb == "lock") {
    if (args.size() != 2) return fail("lock needs a name and on or off");
    if (args[0] == "scroll")
      c.lock = kFlagScrollLock;
    else if (args[0] == "num")
      c.lock = kFlagNumLock;
    else if (args[0] == "caps")
      c.lock = kFlagCapsLock;
    else if (args[0] == "insert")
      c.lock = kFlagInsert;
    else
      return fail("unknown lock " + Quote(args[0]));
    if (args[1] != "on" && args[1] != "off") return fail("lock needs on or off");
    c.on = args[1] == "on";
    c.op = ScriptOp::Lock;
  } else if (verb == "shot") {
    if (args.size() != 1) return fail("shot needs one file name");
    c.op = ScriptOp::Shot;
    c.text = std::string(args[0]);
  } else {
    return fail("unknown command " + Quote(verb));
  }
  out.push_back(c);
  return true;
}

struct Player {
  bool active = false;
  std::vector<ScriptCommand> commands;
  std::size_t next = 0;
  int done_in_command = 0;  // keys or characters of the current command already handed over
  std::uint64_t wait_until = 0;
  bool waiting = false;
  int deferrals = 0;  // polls that found input handed over and not yet read
  // The quiet run: since when the program has asked for input and found none with nothing
  // else moving on the screen; `quiet` is false until the first poll of a run.
  bool quiet = false;
  std::uint64_t quiet_since = 0;
  std::uint64_t seen_generation = 0;
  int quiet_polls = 0;
  // In real time: how long the window's event wait has blocked in the quiet run, and whether
  // the poll last looked at found the program quiet (so that the wait after it counts).
  std::uint64_t waited = 0;
  bool quiet_poll = false;
  long busy_polls = 0;  // polls since the last input step that found the program at work
  // When the last input was handed over or the last wait ended: a wait counts from there,
  // as a person's pause between two keys does, the time the program took to settle included.
  std::uint64_t mark = 0;
};
Player& ThePlayer() {
  static Player player;
  return player;
}

// Characters of a text command are typed on their US-layout key where they have one.
void TypeChar(std::uint8_t ch) {
  std::uint8_t scan = 0;
  bool shift = false;
  if (ch < 0x80 && KeyOfChar(ch, scan, shift))
    TypeKey(scan, false, shift ? kFlagLeftShift : 0, ch);
  else
    TypeKey(0, false, 0, ch);
}

// A key program waiting on a mouse it never reads must not hang the script: after this many
// polls an unread mouse change (or a key a mouse loop never reads) no longer holds the
// program's quiet back.
constexpr int kMaxDeferrals = 8;

// Polls in the middle of drawing, flushes and loops at work never last the settle time
// undisturbed.
constexpr std::uint64_t kSettleMs = kScriptSettleMs;
// Headless, time passes only where the program waits: each poll that finds nothing lets this
// much program time pass, so a waiting program settles at once in real time.
constexpr std::uint64_t kPollTickMs = 1;
// In real time the clock goes on while the program is off the processor or in a slow operation
// (a file written through to the disk, printing) between two polls inside its work, so time
// since a quiet poll proves nothing. There the settle time is the time the window's event
// wait has spent blocked after quiet polls, and a wait for the user also polls again and again
// in that time. (Virtual time passes only where the program waits or delays.)
constexpr int kSettlePolls = 5;
// A program that redraws at every poll never settles; rather than hang, it counts as waiting
// once this many polls since the last input step have found it at work.
constexpr long kMaxBusyPolls = 100000;

// Whether the step about to be handed over is one the program has to react to, so its quiet
// has to be found again before the next one.
bool IsInput(const ScriptCommand& c) {
  return c.op == ScriptOp::Key || c.op == ScriptOp::Text || c.op == ScriptOp::Mouse ||
         c.op == ScriptOp::Press || c.op == ScriptOp::Release;
}

// Looks at the program at one of its polls: true when it has settled at a wait for the user.
bool Settled(Player& p) {
  const std::uint64_t now = MsNow();
  bool busy = Video().generation != p.seen_generation;
  p.seen_generation = Video().generation;
  if (!VirtualClock() && InputPollsAtWork > 0) busy = true;
  if (KeysWaiting() > 0 || MouseChangePending()) {
    if (p.deferrals < kMaxDeferrals) busy = true;
    ++p.deferrals;
  } else {
    p.deferrals = 0;
  }
  if (busy || !p.quiet) {
    p.quiet = true;
    p.quiet_since = now;
    p.quiet_polls = 0;
    p.waited = 0;
  }
  ++p.quiet_polls;
  p.quiet_poll = !busy;
  if (busy) ++p.busy_polls;
  if (p.busy_polls >= kMaxBusyPolls) return true;
  if (VirtualClock()) return now - p.quiet_since >= kSettleMs;
  return p.waited >= kSettleMs && p.quiet_polls >= kSettlePolls;
}

}  // namespace

bool ParseKeyName(std::string_view name, ScriptCommand& key) {
  std::uint8_t mods = 0;
  for (;;) {
    struct Prefix {
      std::string_view text;
      std::uint8_t flag;
    };
    constexpr Prefix kPrefixes[] = {{"Alt-", kFlagAlt}, {"Ctrl-", kFlagCtrl}, {"Shift-", kFlagLeftShift}};
    bool found = false;
    for (const Prefix& p : kPrefixes)
      if (name.size() > p.text.size() && SameNoCase(name.substr(0, p.text.size()), p.text)) {
        mods |= p.flag;
        name.remove_prefix(p.text.size());
        found = true;
      }
    if (!found) break;
  }
  key.mods = mods;
  key.ch = 0;
  key.extended = false;
  for (const NamedKey& k : kNamedKeys)
    if (SameNoCase(name, k.name)) {
      if (SameNoCase(name, "Break") && !(mods & kFlagCtrl)) return false;  // Break is Ctrl+Pause
      key.scan = k.scan;
      key.extended = k.extended;
      key.ch = mods ? 0 : k.ch;
      return true;
    }
  // One character, UTF-8.
  std::size_t i = 0;
  if (name.empty()) return false;
  const char32_t u = cp866::DecodeUtf8(name, i);
  if (i != name.size() || u < 0x20 || u == 0xFFFD) return false;
  const std::uint8_t ch = cp866::FromUnicode(u);
  if (ch == '?' && u != '?') return false;
  std::uint8_t scan = 0;
  bool shift = false;
  if (ch < 0x80) {
    std::uint8_t base = ch;
    if (mods && base >= 'A' && base <= 'Z') base = static_cast<std::uint8_t>(base + 32);
    if (!KeyOfChar(base, scan, shift)) return false;
  } else if (mods & (kFlagAlt | kFlagCtrl)) {
    return false;  // no Alt or Ctrl combinations with characters that have no key of their own
  }
  key.scan = scan;
  if (mods) {
    if (shift) key.mods |= kFlagLeftShift;
    key.ch = 0;  // with modifiers the BIOS table decides what the key gives
  } else {
    key.ch = ch;
    if (shift) key.mods = kFlagLeftShift;  // held while the character's key goes down
  }
  if (ch >= 0x80) key.ch = ch;  // Shift- with a character of no key of its own
  return true;
}

bool ParseScript(std::string_view script, std::vector<ScriptCommand>& commands, std::string& error) {
  commands.clear();
  int number = 0;
  std::size_t pos = 0;
  while (pos <= script.size()) {
    std::size_t eol = script.find('\n', pos);
    if (eol == std::string_view::npos) eol = script.size();
    std::string_view line = script.substr(pos, eol - pos);
    pos = eol + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') {
      if (eol == script.size()) break;
      continue;
    }
    if (!ParseLine(line, number, commands, error)) return false;
    if (eol == script.size()) break;
  }
  return true;
}

void UseInputScript(std::vector<ScriptCommand> commands) {
  Player& p = ThePlayer();
  p = Player{};
  p.active = true;
  p.commands = std::move(commands);
  p.mark = MsNow();
  // Lock lines ahead of everything else set the keyboard up before the program starts.
  while (p.next < p.commands.size() && p.commands[p.next].op == ScriptOp::Lock) {
    const ScriptCommand& c = p.commands[p.next++];
    BiosKeyFlags() = c.on ? (BiosKeyFlags() | c.lock) : (BiosKeyFlags() & ~c.lock);
  }
}

bool LoadInputScript(const std::string& path, std::string& error) {
  // A script is a file (or a pipe) of bounded lines: a directory, a device such as /dev/zero
  // or an endless stream is refused at start instead of read for ever.
  constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;
  constexpr std::size_t kMaxScriptLine = std::size_t{64} << 10;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    error = "input script " + path + ": not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "input script " + path + ": cannot be read";
    return false;
  }
  std::string text;
  char chunk[8192];
  while (text.size() <= kMaxScriptBytes && in.read(chunk, sizeof chunk).gcount() > 0)
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxScriptBytes) {
    error = "input script " + path + ": larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB";
    return false;
  }
  std::size_t number = 1;
  for (std::size_t start = 0; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end - start > kMaxScriptLine) {
      error = "input script " + path + ", line " + std::to_string(number) + " is too long";
      return false;
    }
    start = end + 1;
  }
  std::vector<ScriptCommand> commands;
  std::string why;
  if (!ParseScript(text, commands, why)) {
    error = "input script " + path + ", " + why;
    return false;
  }
  UseInputScript(std::move(commands));
  return true;
}

void StopInputScript() {
  ThePlayer() = Player{};
}

bool InputScriptActive() {
  return ThePlayer().active;
}

std::size_t InputScriptRemaining() {
  return ThePlayer().commands.size() - ThePlayer().next;
}

int InputScriptDueInMs() {
  const Player& p = ThePlayer();
  if (!p.active) return -1;
  // Input handed over is taken at once; the program is not waiting when it drew, polled at
  // work or has a step unread (a mouse change a key loop never reads holds it back only for
  // a few polls).
  if (KeysWaiting() > 0) return 0;
  if (MouseChangePending() && p.deferrals < kMaxDeferrals) return 0;
  if (!p.quiet_poll) return 0;
  const std::uint64_t now = MsNow();
  std::uint64_t left = 0;
  if (VirtualClock()) {
    const std::uint64_t due = p.quiet ? p.quiet_since + kSettleMs : now + kSettleMs;
    left = due > now ? due - now : 0;
  } else {
    left = p.waited < kSettleMs ? kSettleMs - p.waited : 0;
  }
  if (p.waiting && p.wait_until > now && p.wait_until - now > left) left = p.wait_until - now;
  return static_cast<int>(std::min<std::uint64_t>(left, 86400000));
}

void InputScriptWaited(std::uint64_t ms) {
  Player& p = ThePlayer();
  if (p.active && p.quiet_poll) p.waited += ms;
}

void InputScriptStep() {
  Player& p = ThePlayer();
  if (!p.active) return;
  const bool settled = Settled(p);
  // A key typed ahead, and the release of a click once its press has been read (a person's
  // click does not wait for the program: a scroll arrow held longer would repeat), come at once.
  const bool ahead = p.next < p.commands.size() && p.commands[p.next].ahead &&
                     (p.commands[p.next].op == ScriptOp::Key || !MouseChangePending());
  if (!settled && !ahead) {
    AdvanceClock(kPollTickMs);  // headless only
    return;
  }
  if (p.waiting) {
    if (MsNow() < p.wait_until) return;
    p.waiting = false;
  }
  if (p.next >= p.commands.size()) {
    std::fputs("input script exhausted\n", stderr);
    std::fflush(stderr);
    p.active = false;
    Halt(3);
  }
  const ScriptCommand& c = p.commands[p.next];
  if (IsInput(c)) {
    // The program has to take this in and come back to wait before the next step.
    p.quiet = false;
    p.busy_polls = 0;
    p.mark = MsNow();
  }
  bool finished = true;
  switch (c.op) {
    case ScriptOp::Key:
      TypeKey(c.scan, c.extended, c.mods, c.ch);
      finished = ++p.done_in_command >= c.count;
      break;
    case ScriptOp::Text:
      TypeChar(static_cast<std::uint8_t>(c.text[p.done_in_command]));
      finished = ++p.done_in_command >= static_cast<int>(c.text.size());
      break;
    case ScriptOp::Mouse:
      MouseMoveTo(c.x, c.y);
      break;
    case ScriptOp::Press:
    case ScriptOp::Release:
      MouseSetButton(c.button, c.op == ScriptOp::Press);
      break;
    case ScriptOp::Wait: {
      const std::uint64_t now = MsNow();
      const std::uint64_t until = std::max(now, p.mark + c.ms);
      p.mark = until;
      if (VirtualClock()) {
        AdvanceClock(until - now);
      } else {
        p.waiting = true;
        p.wait_until = until;
      }
      break;
    }
    case ScriptOp::Lock:
      BiosKeyFlags() = c.on ? (BiosKeyFlags() | c.lock) : (BiosKeyFlags() & ~c.lock);
      break;
    case ScriptOp::Shot: {
      std::string error;
      if (!WriteScreenshot(c.text, Video(), &error))
        std::fprintf(stderr, "input script line %d: %s\n", c.line, error.c_str());
      break;
    }
  }
  if (finished) {
    ++p.next;
    p.done_in_command = 0;
  }
}

}  // namespace platform
