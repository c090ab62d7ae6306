/*
 * Keeps one process-wide record of mode, attribute, window and cursor, and passes text between the
 * standard streams and CP866 strings. The setters change only that record. Writing also runs each
 * byte through Advance, so WhereX and WhereY follow the output.
 */
#include "platform/console/Console.h"

#include <cstdio>
#include <string>

namespace platform {

namespace {
struct ConsoleState {
  int mode = kCO80;
  std::uint8_t attr = 7;
  int x1 = 0, y1 = 0, x2 = 79, y2 = 24;  // window, 0-based screen coordinates
  int cx = 0, cy = 0;                    // cursor, 0-based within the window
  bool direct_video = true;
  std::uint16_t cursor_type = 0x0607;
};
// Built on first use with the defaults above, so calls made before ConsoleStart also find a valid
// state.
ConsoleState& TextConsole() {
  static ConsoleState state;
  return state;
}

// The record doesn't scroll: on the last row the cursor stays there. In an 80 by 25 window, a
// printable byte at cx 79, cy 24 leaves it at 0, 24.
void Advance(std::uint8_t b) {
  ConsoleState& c = TextConsole();
  const int width = c.x2 - c.x1 + 1, height = c.y2 - c.y1 + 1;
  switch (b) {
    case 13:
      c.cx = 0;
      return;
    case 10:
      c.cx = 0;  // a line end on the terminal starts a new line at its left edge
      if (c.cy + 1 < height) ++c.cy;
      return;
    case 8:
      if (c.cx > 0) --c.cx;
      return;
    case 7:
      return;
    default:
      if (++c.cx >= width) {
        c.cx = 0;
        if (c.cy + 1 < height) ++c.cy;
      }
  }
}
}  // namespace

void ConsoleStart() {
  TextConsole() = ConsoleState{};
}

int LastMode() {
  return TextConsole().mode;
}

int ScreenColumns() {
  // The mask drops kFont8x8: mode 259 gives 3, so 80 columns.
  const int m = TextConsole().mode & 0xFF;
  return (m == kBW40 || m == kCO40) ? 40 : 80;
}
int ScreenRows() {
  return (TextConsole().mode & kFont8x8) ? 50 : 25;
}

void TextMode(int mode) {
  ConsoleState& c = TextConsole();
  // Must come before the size calls below, which read the stored mode.
  c.mode = mode;
  c.x1 = c.y1 = 0;
  c.x2 = ScreenColumns() - 1;
  c.y2 = ScreenRows() - 1;
  c.cx = c.cy = 0;
}

std::uint8_t& TextAttr() {
  return TextConsole().attr;
}

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > ScreenColumns() || y2 > ScreenRows()) return;
  ConsoleState& c = TextConsole();
  c.x1 = x1 - 1;
  c.y1 = y1 - 1;
  c.x2 = x2 - 1;
  c.y2 = y2 - 1;
  c.cx = c.cy = 0;
}

std::uint16_t WindMin() {
  return static_cast<std::uint16_t>(TextConsole().y1 << 8 | TextConsole().x1);
}
std::uint16_t WindMax() {
  // The full 80 by 25 window gives 24 << 8 | 79 = 0x184F.
  return static_cast<std::uint16_t>(TextConsole().y2 << 8 | TextConsole().x2);
}

void GotoXY(int x, int y) {
  ConsoleState& c = TextConsole();
  if (x < 1 || y < 1 || x > c.x2 - c.x1 + 1 || y > c.y2 - c.y1 + 1) return;
  c.cx = x - 1;
  c.cy = y - 1;
}
int WhereX() {
  return TextConsole().cx + 1;
}
int WhereY() {
  return TextConsole().cy + 1;
}

void ClrScr() {
  TextConsole().cx = TextConsole().cy = 0;
}

bool& DirectVideo() {
  return TextConsole().direct_video;
}

void SetCursorType(std::uint16_t cx) {
  TextConsole().cursor_type = cx;
}
std::uint16_t CursorType() {
  return TextConsole().cursor_type;
}

void ConsoleWrite(const ShortString& s) {
  std::string out;
  for (int i = 0; i < s.Length(); ++i) {
    const std::uint8_t b = s[i];
    // Comes before the skip, so a carriage return still resets the column though it isn't written.
    Advance(b);
    if (b == 13 || b == 7) continue;
    out += cp866::ToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1));
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void ConsoleWriteLn(const ShortString& s) {
  ConsoleWrite(s);
  Advance(10);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool ConsoleReadLn(ShortString& line) {
  std::string bytes;
  // An int, so that EOF stays distinct from byte 0xFF.
  int ch;
  while ((ch = std::fgetc(stdin)) != EOF && ch != '\n')
    bytes += static_cast<char>(ch);
  // A last line without a line end still counts; only the next call returns false.
  if (ch == EOF && bytes.empty()) {
    line = ShortString();
    return false;
  }
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  line = ShortString::FromBytes(cp866::FromUtf8(bytes));
  TextConsole().cx = 0;
  return true;
}

}  // namespace platform
