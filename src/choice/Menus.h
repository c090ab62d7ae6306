#pragma once
// The main menu bar, pull-down menus and the status line.
//
// A menu is one fixed record (MenuDef) with its geometry, colours and up to ten items, each
// with a label, a status-line hint, an icon, a help topic, a direct key and a command code.
// Mode 1 draws it as a horizontal bar across the top of the screen, mode 2 as a vertical box.
// RunMenu keeps a menu up and hands every picked command to the handler until the menu is
// cancelled; PickMenu opens it, lets the user pick once, closes it and hands on the command.
//
// The status line at the bottom of the screen shows the maker's credit and the hint of the
// item under the highlight.
#include <cstdint>

#include "platform/types/ShortString.h"
#include "platform/types/Types.h"
#include "util/LinkList.h"

namespace input {

inline constexpr int kMenuItems = 10;
inline constexpr int kMaxMenuLabel = 36;
inline constexpr int kMaxMenuHint = 80;
inline constexpr int kMaxMenuIdent = 18;

inline constexpr std::uint8_t kMenuBar = 1;  // horizontal bar
inline constexpr std::uint8_t kMenuBox = 2;  // vertical box

struct MenuItem {
  ShortString Label;  // at most 36 characters, "~" around the hot letter
  ShortString Hint;   // at most 80 characters, for the status line
  VMMHandle Icon;     // saved image drawn at the item's right end, 0 for none
  std::int32_t HelpTopic;
  KeyCode Key;  // picks the item directly, 0 for none
  std::uint16_t Command;
};

struct MenuDef {
  std::uint8_t Mode;        // kMenuBar, kMenuBox; anything else makes the run loops return at once
  ShortString Ident;        // at most 18 characters, not used by the menu code
  std::int16_t X1, Y1;      // the window's corner
  std::int16_t X2, Y2;      // mode 1: X2 of 0 is the screen's right edge; mode 2: computed
  std::int16_t TopGap;      // mode 2: where the first item starts inside the window
  std::uint8_t Count;       // items in use, 1..10
  std::uint8_t Visible;     // items drawn; set when opened, 0 when closed
  std::uint8_t Spacing;     // mode 1: pixels between items
  std::int16_t Current;     // the item the highlight starts on, updated by every pick
  std::uint16_t Pending;    // command picked and not yet handed on, 0 for none
  std::uint8_t FacesOff;    // 0: items drawn as buttons
  std::uint8_t HotColor;    // the line under each hot letter
  std::uint8_t Background;  // colour of the window's background pattern
  std::uint8_t StatusColor;
  WindowHandle Window;    // while open
  util::LinkList* Zones;  // ChoiceZone records while open, nil otherwise
  MenuItem Items[kMenuItems];
};

using CommandProc = void (*)(std::uint16_t command);

struct MenuSettings {
  // Character size of the menu items and the status line (the font number is gfx::MenuFont).
  std::uint8_t font_size = 0;
  // Item labels centred on their faces (0: 3 pixels from the left edge).
  std::uint8_t centred = 0;
};
extern MenuSettings MenuLook;

// The credit at the left of the status line.
inline constexpr ShortString kCreditText = "Tavrel Inc . │ "_s;
// Slot kinds of the objects the menus attach to their windows.
inline constexpr std::uint8_t kSlotMenu = 4;
inline constexpr std::uint8_t kSlotStatusText = 8;  // a ShortString the status line shows instead

extern const std::uint8_t kItemPattern[8];
extern const std::uint8_t kMenuBackPattern[8];

// Keeps the menu up, handing every picked command to the handler; returns when a mode-2 menu
// is cancelled or the menu has no zones (a mode-1 bar ignores Esc and the right button).
void RunMenu(MenuDef& menu, CommandProc handler);
// Opens the menu, lets the user pick once, closes it, then hands the command to the handler;
// the command, 0 when none was picked.
std::uint16_t PickMenu(MenuDef& menu, CommandProc handler);

// The item whose zone holds the screen point x, y, 0 when none does; -1 when the point is
// on the open menu's window but on no item.
std::int16_t MenuItemAt(const MenuDef& menu, std::int16_t x, std::int16_t y);

// The window, the credit on the status line and the zones.
void OpenMenu(MenuDef& menu);
void CloseMenu(MenuDef& menu);
// The window's paint procedure: the background pattern and items 1..Visible.
void DrawMenuItems(MenuDef& menu);
// One item's face with its hot-letter line; with_hint also shows its hint on the status line.
void DrawMenuItem(MenuDef& menu, std::int16_t item, bool with_hint);

// The status window (only the first time), below which windows may no longer lie.
void OpenStatusLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Draws text on the status line and remembers it.
void ShowStatus(const ShortString& text);

}  // namespace input
