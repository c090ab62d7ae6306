// Fuzz target of the input-script reader: any bytes as a PLOTIX_INPUT file.
// A script that is refused names a line that exists, the lines before it parse on their own
// and that line alone does not. A script that parses gives commands within their ranges, in
// line order, and is played on the headless machine (virtual clock, keyboard and mouse
// drivers, a small graphics page) as a program reading every key and mouse change would: one
// keystroke at a time in the buffer, the pointer never off the screen. Screenshots go to a
// file of the run's own, never to the name the script gives.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/mouse/Mouse.h"
#include "platform/script/Script.h"
#include "platform/video/Video.h"

using namespace platform;

namespace {

std::string Dir;

// Lines as the parser counts them: a last line without a newline counts too.
int LineCount(std::string_view s) {
  return static_cast<int>(std::count(s.begin(), s.end(), '\n')) + 1;
}

// The text of line `number` (1-based) and everything before it.
void SplitAt(std::string_view s, int number, std::string_view& before, std::string_view& line) {
  std::size_t pos = 0;
  for (int i = 1; i < number; ++i)
    pos = s.find('\n', pos) + 1;
  before = s.substr(0, pos);
  line = s.substr(
      pos, s.find('\n', pos) == std::string_view::npos ? std::string_view::npos : s.find('\n', pos) - pos);
}

void CheckRefusal(std::string_view script, const std::string& error) {
  // "line N: why"
  if (error.rfind("line ", 0) != 0) __builtin_trap();
  const std::size_t colon = error.find(": ");
  if (colon == std::string::npos || colon == 5 || colon > 15 || colon + 2 >= error.size()) __builtin_trap();
  const int number = std::stoi(error.substr(5, colon - 5));
  if (number < 1 || number > LineCount(script)) __builtin_trap();
  std::string_view before, line;
  SplitAt(script, number, before, line);
  std::vector<ScriptCommand> c;
  std::string why;
  if (!ParseScript(before, c, why)) __builtin_trap();
  if (ParseScript(line, c, why)) __builtin_trap();
  const std::size_t why_colon = why.find(": ");
  if (why_colon == std::string::npos || why.substr(why_colon) != error.substr(colon)) __builtin_trap();
}

void CheckCommands(std::string_view script, const std::vector<ScriptCommand>& commands) {
  const int lines = LineCount(script);
  int last = 1;
  for (const ScriptCommand& c : commands) {
    if (c.line < last || c.line > lines) __builtin_trap();
    last = c.line;
    switch (c.op) {
      case ScriptOp::Key:
        if (c.count < 1 || c.count > 10000) __builtin_trap();
        break;
      case ScriptOp::Text:
        if (c.text.empty()) __builtin_trap();
        break;
      case ScriptOp::Mouse:
        if (c.x < 0 || c.x > 32767 || c.y < 0 || c.y > 32767) __builtin_trap();
        break;
      case ScriptOp::Press:
      case ScriptOp::Release:
        if (c.button != kMouseLeft && c.button != kMouseRight && c.button != kMouseMiddle) __builtin_trap();
        break;
      case ScriptOp::Wait:
        if (c.ms > 86400000u) __builtin_trap();
        break;
      case ScriptOp::Lock:
        if (c.lock != kFlagScrollLock && c.lock != kFlagNumLock && c.lock != kFlagCapsLock &&
            c.lock != kFlagInsert)
          __builtin_trap();
        break;
      case ScriptOp::Shot:
        if (c.text.empty()) __builtin_trap();
        break;
      default:
        __builtin_trap();
    }
  }
}

void Play(std::vector<ScriptCommand> commands) {
  for (ScriptCommand& c : commands)
    if (c.op == ScriptOp::Shot) c.text = Dir + "/shot.png";
  BiosKeyFlags() = 0;
  KeyboardStart();
  ClearKeyBuffer();
  MouseDriverStart();
  MouseRegs reset;
  Int33(reset);  // the program uses the mouse
  // Leading lock lines set the keyboard up before the program starts.
  std::uint8_t flags = 0;
  for (const ScriptCommand& c : commands) {
    if (c.op != ScriptOp::Lock) break;
    flags = c.on ? (flags | c.lock) : (flags & ~c.lock);
  }
  const std::size_t total = commands.size();
  UseInputScript(std::move(commands));
  if (BiosKeyFlags() != flags || !InputScriptActive() || InputScriptRemaining() > total) __builtin_trap();
  const VideoMemory& v = Video();
  // A bounded number of hand-overs: a count of x10000 on many lines is a long but finite run.
  for (int steps = 0; steps < 20000 && InputScriptRemaining() > 0; ++steps) {
    const std::size_t before = InputScriptRemaining();
    InputScriptStep();
    if (InputScriptRemaining() > before) __builtin_trap();
    if (KeysWaiting() > 1) __builtin_trap();  // one keystroke per wait, never a pile
    while (KeysWaiting() > 0)
      ReadKey();
    MouseRegs r;
    r.ax = 3;
    Int33(r);
    if (r.cx >= v.width || r.dx >= v.height || (r.bx & ~7) != 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    static char temp[] = "/tmp/plotix-fuzz-XXXXXX";
    if (mkdtemp(temp) == nullptr) __builtin_trap();
    Dir = temp;
    std::atexit([] { std::filesystem::remove_all(temp); });
    SetVirtualClock(true);  // waits pass at once
    InputIdle = nullptr;    // the target reads the keys itself
    // A small graphics page for the pointer's range and the screenshots.
    VideoMemory& v = Video();
    v.width = 320;
    v.height = 200;
    v.colors = 4;
    v.pages.assign(1, std::vector<std::uint8_t>(320 * 200, 1));
    v.visual_page = v.active_page = 0;
    v.text_mode = false;
    return true;
  }();
  (void)started;
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptCommand> commands;
  std::string error;
  if (!ParseScript(script, commands, error)) {
    CheckRefusal(script, error);
    return 0;
  }
  if (!error.empty()) __builtin_trap();
  CheckCommands(script, commands);
  Play(std::move(commands));
  return 0;
}
