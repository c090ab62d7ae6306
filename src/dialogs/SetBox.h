#pragma once
// SetBox: the layout and drawing of message boxes.
//
// A message box is a centred window whose whole content is one text: character 13 ends a line
// and starts a text line, character 14 ends a line and starts a button line (the first line
// is a text line). A character 8 anywhere in a line sets it left at indent 10 instead of
// centred; "~" pairs mark hot letters; every line is cut to 90 characters and a box has at
// most 50 buttons. Text lines are drawn as text, button lines as full-width raised buttons
// under it, picked with the choice loop.
#include <cstdint>

#include "help/HelpFile.h"
#include "choice/Choose.h"
#include "platform/types/ShortString.h"
#include "platform/types/Types.h"
#include "util/LinkList.h"

namespace dialogs {

inline constexpr std::uint8_t kLineBreak = 13;    // ends a line, a text line follows
inline constexpr std::uint8_t kButtonBreak = 14;  // ends a line, a button line follows
inline constexpr std::uint8_t kLeftAlign = 8;     // the line starts at kLeftIndent
inline constexpr int kMaxBoxLine = 90;
inline constexpr int kMaxButtons = 50;
inline constexpr std::int16_t kLeftIndent = 10;
// A box is as wide as its widest line and this, at most the screen's width.
inline constexpr int kBoxMargin = 60;

// Window styles of the entry points.
inline constexpr std::uint16_t kInfoStyle = 4;    // WF_TITLE
inline constexpr std::uint16_t kButtonStyle = 8;  // WF_CLOSE
// Slot kind of the box attached to its window.
inline constexpr std::uint8_t kSlotBox = 3;

// Settings.
struct BoxSettings {
  std::uint8_t font_size = 0;   // the character size of gfx::DialogFont
  std::uint8_t text_color = 7;
  std::uint8_t back_color = 1;
};
extern BoxSettings BoxLook;
extern const std::uint8_t kBoxPattern[8];
extern const std::uint8_t kBoxButtonPattern[8];
// The help topic given to every button zone; it lives in the help settings.
inline std::int32_t& BoxHelpTopic = help::HelpSettings.BoxHelpTopic;

// One box, allocated on the heap for as long as it is shown.
struct MessageBox {
  WindowHandle window;
  std::uint16_t style;  // window creation flags
  std::int16_t width, height;
  std::int16_t screen_right, screen_bottom;  // the screen's largest x and y when sized
  std::int16_t left, top;                    // the window's top-left corner
  std::int16_t line_indent;                  // x of the line being drawn
  ShortString text;
  ShortString title;
  std::uint16_t button_count;
  std::int16_t result;  // the last answer of Choose
  util::LinkList* zones;
  input::ButtonFace faces[kMaxButtons];
};

enum class LineKind : std::uint8_t { None, Text, Button };

struct BoxLineInfo {
  ShortString line;  // without the 8s, cut to 90 characters
  LineKind kind = LineKind::None;
  bool centred = true;
  bool Exists() const { return kind != LineKind::None; }
};

// Line n (from 1). A line beyond the last, or a last line that is empty, does not exist.
BoxLineInfo BoxLine(const ShortString& text, int n);
// How many lines the text has: 1 + its characters 13 and 14.
int BoxLineCount(const ShortString& text);
// The top of line n + 1 in the client area: 2, then per existing line its height, 2 (text)
// or 8 (button) and the screen's height div 220. Heights in the current font.
std::int16_t LineTop(const ShortString& text, int n);

// The box font and the height from the lines (at most the screen's).
void SizeBox(MessageBox& box);
// Width, place, the zone and the face of every button.
void LayoutBox(MessageBox& box);
// Creates and opens the window, extra pixels taller than the box, with DrawBox as its paint
// procedure.
void SetBox(MessageBox& box, std::int16_t extra);
// The background pattern, the text lines and the buttons.
void DrawBox(MessageBox& box);
// Takes the box off the screen and releases it.
void CloseBox(MessageBox*& box);

// The path as a box line `before` + path can show it whole on this screen in the box font
// (and within kMaxBoxLine characters): a path too long loses the middle of its directory
// part, replaced by "...", and keeps the file's own name; only a name that does not fit by
// itself loses the middle of the name, keeping its start and its end.
ShortString FitPathInLine(const ShortString& before, const ShortString& path);

// A text of one line broken into box lines (joined by CR) that each fit a box on this screen
// in the box font: at blanks where it can, inside a word too long for a line by itself. The
// whole text is kept, up to the 255 characters of a box text.
ShortString WrapForBox(const ShortString& text);

}  // namespace dialogs
