#pragma once
// The choice loop: every place where the user picks one of several things on the screen (the
// items of the menu bar, of a pull-down box, the buttons of a message box) hands a list of
// rectangular zones to Choose. The current zone is shown inverted; navigation keys move it,
// Enter, a zone's hot letter or key, or a click choose, Esc or the right button cancel, and
// the middle button asks for a zone's help topic.
//
// Also here: the raised button face that menus, the status line and message boxes draw.
#include <bitset>
#include <cstdint>

#include "platform/types/ShortString.h"
#include "platform/types/Types.h"
#include "util/LinkList.h"

namespace input {

// One choosable thing, held in a LinkList in screen order. The list's user word is the
// highlighted-zone word: the number (from 1) of the zone the highlight starts on.
struct ChoiceZone {
  std::int16_t x1, y1, x2, y2;  // corners in the window's viewport, inclusive
  KeyCode key;                  // selects the zone directly, 0 for none
  std::int32_t help_topic;      // 0 for none
  std::uint8_t hot;             // hot letter, upper-cased with UpCaseRus; 0 for none
};

// Navigation keys: ordinary codes 1..255, and the scan codes of extended keys (a key k < 0 is
// a member when bit -k is set).
using KeySet = std::bitset<256>;
KeySet MakeKeySet(std::initializer_list<int> codes);

struct ButtonFace {
  std::int16_t x, y, width, height;  // in viewport coordinates
  std::uint8_t text_color, fill_color, light_color, dark_color;
  std::uint8_t pattern[8];  // 8x8 fill pattern, a byte per row
  bool centred;             // else the label starts 3 pixels from the left edge
  ShortString label;        // at most 108 characters, "~" around the hot letter
  VMMHandle icon;           // saved image drawn at the right end, 0 for none
  std::uint8_t font, char_size;
};
inline constexpr int kMaxFaceLabel = 108;

// Help for a zone's topic, asked by the middle button. Installed by the help window; nothing
// happens while it is nil.
extern void (*ZoneHelpProc)(std::int32_t topic);
// Tells help the topic of the highlighted zone, so that F1 asks for it. Installed by the help
// window; nothing is told while it is nil.
extern void (*ZoneTopicProc)(std::int32_t topic);

// Adds a zone at the end of the list (created when nil).
void AddZone(util::LinkList*& zones, const ChoiceZone& zone);
// Zone n of the list, nil when there is none.
ChoiceZone* ZoneAt(util::LinkList* zones, std::int32_t n);

// The chosen zone's number from 1; -1 when cancelled (Esc, right button, the window's close
// box); 0 at once for a nil or empty list. window (0 for none) is kept active throughout.
std::int16_t Choose(util::LinkList* zones, const KeySet& keys, const KeySet& ext_keys, WindowHandle window);

// Moves current within low..high by a navigation key that is in one of the sets: back with
// Backspace, Left, PgUp, Up, on with Tab, Space, PgDn, Right, Down (both wrapping), Home and
// End to the ends. True when current changed (beyond bringing it into the range).
bool NavStep(std::int16_t low, std::int16_t high, std::int16_t& current, const KeySet& keys,
             const KeySet& ext_keys, KeyCode key);

// x, y, width, height of zone n; all zero for a nil list or a number out of range.
void ZoneRect(util::LinkList* zones, std::int32_t n, std::int16_t& x, std::int16_t& y, std::int16_t& width,
              std::int16_t& height);
// Inverts the rectangle with the mouse hidden; twice gives the screen back.
void InvertZone(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height);
// Takes the highlight off the current zone, blinks the new one for ms milliseconds (moved
// down by offset) and makes it current, leaving no highlight.
void FlashZone(util::LinkList* zones, std::uint16_t ms, std::int16_t offset, std::int16_t& current,
               std::int16_t new_zone);
// The zone under the pointer both when read and after every button is released, else 0.
std::int16_t ZoneAtMouse(util::LinkList* zones);

// A raised button: the face filled with its pattern, the label, the icon, a single top and a
// double left line in the light colour, a single bottom and a double right line in the dark.
void DrawButtonFace(const ButtonFace& face);

}  // namespace input
