#pragma once
// Start of the machine under the program: console, BIOS keyboard (on vector 09h), mouse
// driver, clock, and the display backend chosen by PLOTIX_VIDEO, fed by the input script of
// PLOTIX_INPUT when one is given.
//
// After StartMachine:
// - graphics start-up calls ScreenOpen(Video()) (platform/video) to get a screen for the mode
//   and ScreenClose when it ends;
// - every wait for input (KeyPressed, ReadKey, mouse function 03h with nothing pending) comes
//   here: the script hands over its next step, the screen is presented when video memory or
//   the mouse cursor changed (at most about 60 times a second, never per primitive), and the
//   window's events are taken, blocking briefly on the event queue so that a waiting program
//   uses next to no processor time;
// - in the window, Alt+Enter toggles full screen and closing the window types Alt-X.
// A bad input script stops the program here with a message naming the line (exit code 2).
// Headless without a script there is no input at all: the first wait for input ends the
// program as an exhausted script does.

namespace platform {

void StartMachine();
// Closes the screen and takes the backend, the input script and the procedures StartMachine
// installed away again, so that StartMachine can start the machine afresh (tests).
void StopMachine();

// Presents at once if anything changed since the last presentation (for a program that wants
// the screen up to date without waiting for input).
void PresentScreen();

// For a program busy with something other than the user (waiting for a printer command):
// presents what changed and takes the window's events for up to ms milliseconds, so that
// the window repaints and the pointer moves; keys and clicks wait in the keyboard buffer and
// the mouse driver. This is no wait for input: an input script does not move on.
void KeepScreenAlive(int ms);

class DisplayBackend;
// The backend in use (null before StartMachine).
DisplayBackend* Display();

}  // namespace platform
