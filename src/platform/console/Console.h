#pragma once
// The text console of the machine, as the CRT unit and the video BIOS offered it: text mode
// number, text attribute, text window, cursor position and shape, clear screen, and writing.
//
// The screen is the process's standard output: what is written goes there as UTF-8 (texts are
// CP866 inside). A carriage return is dropped and a line feed ends the line, so a CR LF pair
// is one line end on the terminal. The attribute, window and cursor are kept as state (a
// program saves and restores them) but produce no escape codes: standard output stays plain
// text that tests and logs can read.
#include <cstdint>

#include "platform/types/ShortString.h"

namespace platform {

// CRT text mode numbers.
inline constexpr int kBW40 = 0;
inline constexpr int kCO40 = 1;
inline constexpr int kBW80 = 2;
inline constexpr int kCO80 = 3;
inline constexpr int kMono = 7;
inline constexpr int kFont8x8 = 256;  // added to CO80/BW80: 43 or 50 lines

// Start of the console: mode CO80, attribute 7 (light grey on black), full window, cursor at
// 1, 1 with the colour-adapter cursor shape (lines 6 to 7).
void ConsoleStart();

// Mode last set (or found at start), and mode set: the window becomes the full screen of the
// mode and the cursor goes home.
int LastMode();
void TextMode(int mode);
// Columns and rows of the current mode.
int ScreenColumns();
int ScreenRows();

// The text attribute (foreground in bits 0..3, background in 4..6, blink in bit 7).
std::uint8_t& TextAttr();

// Text window, 1-based inclusive screen coordinates; an invalid window is ignored.
void Window(int x1, int y1, int x2, int y2);
// Window corners as the CRT unit keeps them: (row << 8) | column, both 0-based.
std::uint16_t WindMin();
std::uint16_t WindMax();

// Cursor position relative to the window, 1-based; positions outside the window are ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

// Clears the window and puts the cursor at its top left corner.
void ClrScr();

// Direct writes to video memory (true) or through the BIOS (false); both end on standard
// output here. Kept because programs set it.
bool& DirectVideo();

// Video BIOS cursor type (int 10h, AH = 1): CH start line, CL end line; CH bit 5 hides it.
void SetCursorType(std::uint16_t cx);
std::uint16_t CursorType();

// Writes CP866 text to standard output as UTF-8.
void ConsoleWrite(const ShortString& s);
// Writes s and ends the line.
void ConsoleWriteLn(const ShortString& s);
// Reads one line from standard input (UTF-8 there, CP866 here), without its line end;
// false at end of input.
bool ConsoleReadLn(ShortString& line);

}  // namespace platform
