#pragma once
// The line editor: one line of text edited in place inside a window in graphics mode.
//
// The text is drawn on a solid bar in TextColor on ClearColor, in EditorFont, with a
// two-pixel caret drawn in xor (so drawing it twice gives the field back as it was). Typing
// overwrites, or inserts while the Insert lock of the keyboard flag byte is on; the control
// keys clear (Ctrl-C, Ctrl-Y), restore (Ctrl-L, Ctrl-R), trim (Ctrl-S), delete a word or a run
// of blanks (Ctrl-T) and change the case (Ctrl-U, Ctrl-D). Editing ends on Enter, on Esc, on a
// key of the caller's exit sets, on a left click outside the window's frame controls, on a
// right click, or on a frame control the caller asked to be told about.
#include <cstdint>

#include "platform/types/ShortString.h"
#include "platform/types/Types.h"
#include "text/TextOps.h"
#include "windows/ScreenStates.h"

namespace dialogs {

// Keys that end editing: ordinary key codes, and extended keys by their scan code (Down is
// 80). Both empty at start; a key in them takes precedence over its usual meaning.
extern text::CharSet EditExitKeys;
extern text::CharSet EditExitExtKeys;

// Kind of a paint slot's object that is a text to draw in an edit window (a prompt), and
// where it is drawn, in TextColor.
inline constexpr std::uint8_t kSlotEditText = 8;
inline constexpr std::int16_t kEditTextX = 10, kEditTextY = 10;

// Edits `text` at (x, y) of the window's client area in a field of max_length characters.
// On return text is the edited line without trailing blanks (also when cancelled); cancelled
// is true after Esc or a right click; frame_result is the hit code of the click on a frame
// control that ended editing (a control whose flags meet frame_mask), 0 otherwise.
// LastExitKey holds the last key read (0 when a frame control ended editing).
void GrEdStr(std::int16_t x, std::int16_t y, std::uint8_t max_length, ShortString& text, bool& cancelled,
             std::uint32_t frame_mask, std::uint32_t& frame_result, WindowHandle window);

// Paint procedure of windows that hold an edit field: decorations, the cleared client area,
// the slot's text (kind kSlotEditText), and the field itself when the editor is at
// work in that window.
void EditFieldPaint(windows::ScreenState& state, std::int16_t x, std::int16_t y, std::int16_t width,
                    std::int16_t height);

// The module's start in the program's start order.
void InitGrEdStr();
// Back to the start values: no extra exit keys.
void StopGrEdStr();

}  // namespace dialogs
