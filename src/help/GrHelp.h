#pragma once
// GrHelp, the help front end: the settings of the help window and the texts and geometry
// it uses. The window itself (ShowHelp: a centred WF_FULL window with the list viewer over
// the lines of LoadTopic in HelpFont), the F1 key filter chained in front of the existing
// one, the "Неудача!" box and the middle-button help of the choice loop are built on the
// window manager, the list viewer and the message boxes, in GrHelpWindow.h; they call:
//   HelpWindowRect     for the window's place,
//   kHelpStatusText    as its status line,
//   LoadTopic          for its lines (HelpFile.h), disposed of with ListFree afterwards,
//   HelpFailText, HelpFailButton for the box shown when ShowHelp (HelpTitle, HelpContext)
//                      fails from F1.
#include <cstdint>

#include "platform/types/ShortString.h"
#include "platform/types/Types.h"

namespace help {

// Help window settings; the configuration writes them at program end but never reads them.
extern std::int16_t HelpWidth;   // pixels
extern std::int16_t HelpHeight;  // pixels; replaced by 8/10 of the screen when shown
extern ShortString HelpTitle;
// The font the help lines are shown in is the font role gfx::HelpFont with gfx::HelpFontSize,
// kept with the other roles in the drawing state.

inline constexpr ShortString kHelpStatusText = "Используйте стрелки для просмотра. ~Esc~ - возврат"_s;
inline constexpr ShortString kHelpFailTitle = "Неудача!"_s;
// Longest window title.
inline constexpr int kHelpTitleLength = 90;
// The click the help key sounds.
inline constexpr std::uint16_t kHelpClickHz = 450;
inline constexpr std::uint16_t kHelpClickMs = 90;

// The help window's rectangle on a screen whose highest coordinates are max_x, max_y:
// HelpWidth is held to max_x, HelpHeight becomes max_y * 8 div 10, and the window is
// centred. Updates both settings, as showing the window does.
Rect HelpWindowRect(std::int16_t max_x, std::int16_t max_y);

// The text of the box that says there is no help for the highlighted item (lines separated
// by character 13), and its button label in the user's grammatical form.
ShortString HelpFailText();
ShortString HelpFailButton();

}  // namespace help
