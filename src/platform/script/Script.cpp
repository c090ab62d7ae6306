#include "platform/script/Script.h"

#include <sys/stat.h>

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
    if (args.empty() || args.size() > 2) return fail("key needs a name and an optional count xN");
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
  int deferrals = 0;  // polls that found a mouse change not yet read
};
Player& P() {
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
// polls an unread mouse change no longer holds the next command back.
constexpr int kMaxDeferrals = 8;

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
  Player& p = P();
  p = Player{};
  p.active = true;
  p.commands = std::move(commands);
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

bool InputScriptActive() {
  return P().active;
}

std::size_t InputScriptRemaining() {
  return P().commands.size() - P().next;
}

void InputScriptStep() {
  Player& p = P();
  if (!p.active) return;
  if (p.waiting) {
    if (MsNow() < p.wait_until) return;
    p.waiting = false;
  }
  if (MouseChangePending() && p.deferrals < kMaxDeferrals) {
    ++p.deferrals;
    return;
  }
  p.deferrals = 0;
  if (p.next >= p.commands.size()) {
    std::fputs("input script exhausted\n", stderr);
    std::fflush(stderr);
    p.active = false;
    Halt(3);
  }
  const ScriptCommand& c = p.commands[p.next];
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
    case ScriptOp::Wait:
      if (VirtualClock()) {
        AdvanceClock(c.ms);
      } else {
        p.waiting = true;
        p.wait_until = MsNow() + c.ms;
      }
      break;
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
