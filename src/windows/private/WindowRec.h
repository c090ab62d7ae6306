#pragma once
// The window manager's record of a window and its list of windows. Only the window modules of
// this folder (and tests that look inside them) include this; other modules hold handles and
// ask WinsMan.h.
#include <cstdint>

#include "platform/types/ShortString.h"
#include "platform/types/Types.h"
#include "util/LinkList.h"
#include "windows/ScreenStates.h"
#include "windows/WinsMan.h"

namespace windows {

struct WindowRec {
  std::int16_t X1, Y1, X2, Y2;  // the window on the screen, outer edge of the frame included
  ScreenState Screen;
  ScrollBar* VertBar;
  ScrollBar* HorBar;
  std::uint8_t Colors[kWindowColors];
  std::uint8_t HasCloseButton, HasSizeButtons, HasTitle, HasFrame;
  std::uint16_t Maximised;
  std::uint16_t MaximisedHigh;  // always 0; the two words are tested as one
  std::uint32_t Flags;
  Rect RestoreRect;  // the rectangle before the last maximisation
  ShortString StatusText;
};

// Module state.
extern util::LinkList* WindowList;  // items are WindowRec blocks, bottom first
extern std::uint32_t NextWindowHandle;
extern util::LinkList* StateStack;  // 32-bit values

}  // namespace windows
