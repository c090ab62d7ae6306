#pragma once
// The help window and the ways into it: ShowHelp opens a centred window over the lines of a
// topic and lets the user scroll them with the list viewer; the F1 key filter opens it for the
// highlighted choice zone from wherever keys are read; the middle button of the choice loop
// opens it for the zone under the pointer.
//
// This stands above the window manager, the list viewer and the message boxes, so it is a
// library of its own (plotix_helpwindow) over the help reader.
#include <cstdint>

#include "input/KeyMouse.h"
#include "platform/types/ShortString.h"
#include "platform/types/Types.h"

namespace help {

// Shows topic `topic` in the help window titled `title` (cut to 90 characters) until the
// user leaves the viewer. False, with nothing on the screen, when help is not enabled, the
// topic cannot be loaded, or the window cannot be made.
bool ShowHelp(const ShortString& title, std::int32_t topic);

// The key that asks for help.
inline constexpr KeyCode kHelpKey = input::kKeyF1;

// The F1 filter: F1 clicks, opens help for HelpContext and becomes 0; when that help cannot
// be shown it says so in a box and gives F1 back, so that an item bound to F1 can act. Every
// other key goes to the filter that was installed before.
KeyCode HelpKeyFilter(KeyCode key);

// The middle-button help of the choice loop: ShowHelp (HelpTitle, topic).
void ZoneHelp(std::int32_t topic);

// The topic of the highlighted choice zone becomes HelpContext.
void SetHelpContext(std::int32_t topic);

// True while a help window (or its failure box) is on the screen.
bool HelpShowing();

// Module start: chains the F1 filter in front of the existing key filter and installs the
// middle-button help and the highlighted zone's topic. Starting again does nothing.
void InitGrHelp();
// Takes the filter and the middle-button help out again (the filter chain goes back to what
// it was when they are still the ones in front).
void DoneGrHelp();

}  // namespace help
