#pragma once
// Graphics start-up: the driver directory, the numbered font table, the shared work and clip
// rectangles, the registration of the linked-in drivers and fonts, and SetGraph, which takes
// the screen from text mode into the graphics mode chosen by detection and the adapter
// switches ("/VGA", "/EGA", "/CGA", "/MCGA", "/IBM8514", "/HI", "/NoMouse", "/pc").
#include <cstdint>

#include "platform/types/ShortString.h"
#include "util/LinkList.h"

namespace gfx {

// A build-time switch: each start step writes its name to standard output. Off.
inline constexpr bool TraceInit = false;

// Where driver and font files not linked into the program are looked for; at most 67
// characters, ending with a backslash once SetGraph has run.
extern ShortString BgiDir;
extern ShortString DriverExt;  // ".ZUL"
extern ShortString FontExt;    // ".ZUL"; also a configuration key
// The driver in use, 0 before SetGraph.
extern std::int16_t GraphDriver;

// x1, y1, x2, y2 in screen pixels.
struct Area {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// Where windows may lie (the menu bar and the status line move its top and bottom).
extern Area WorkArea;
// FillBox never paints outside it.
extern Area ClipArea;
// The full screen, copied back into ClipArea whenever a window closes.
extern Area SavedClipArea;

// The window manager's background switches. Graphics start-up sets them from the screen
// height; the configuration and the application set them again afterwards.
extern bool SaveBack;
extern bool ReDrawAll;
extern bool UsePages;

// One numbered font: 21 bytes, in this order.
#pragma pack(push, 1)
struct FontEntry {
  std::uint16_t Number;                 // its own font number
  std::uint16_t FontId;                 // the platform font selected for it
  std::uint16_t CharSize;               // 0: the user scale factors below
  std::uint16_t Direction;              // 0 horizontal
  std::uint8_t Proportional;            // widths per character from the platform; else fixed cells
  std::uint16_t CellWidth, CellHeight;  // the fixed cell in font units
  // User scale: horizontal MultX/DivX, vertical MultY/DivY; only the low byte counts.
  std::uint16_t MultX, DivX, MultY, DivY;
};
#pragma pack(pop)
static_assert(sizeof(FontEntry) == 21);

// Position n + 1 holds font number n.
extern util::LinkList* FontTable;
// The font last selected.
extern std::uint16_t CurrentFont;

// The built-in defaults of the font numbers 0..20; rows 0..10 fill FontTable at start.
struct FontDefault {
  char name[5];
  std::uint16_t cell_width, cell_height, mult_x, div_x, mult_y, div_y;
};
inline constexpr int kFontDefaults = 21;
inline constexpr int kTableFonts = 11;
extern const FontDefault FontDefaults[kFontDefaults];

// A switch and the driver and modes it chooses (without and with "/HI").
struct AdapterSwitch {
  char name[10];
  std::uint8_t driver, mode, mode_hi;
};
inline constexpr int kAdapterSwitches = 5;
extern const AdapterSwitch AdapterSwitches[kAdapterSwitches];

// Start of the graphics support module: clears the rectangles, finds BgiDir, builds
// FontTable. Runs before any graphics.
void InitGraphSupport();
// Back to the state before InitGraphSupport: no font table, no saved screen state.
void StopGraphSupport();
// Registers the linked-in CGA and EGAVGA drivers, the small and the triplex font.
void RegisterLinkedGraphics();
// Forgets them again.
void ForgetLinkedGraphics();
// The driver and mode SetGraph asks for: detection, the mode replacements and the switches.
// Forces the menu and dialog fonts to the bitmap font on a detected CGA.
void ChooseGraphMode(int& driver, int& mode);
// The exit code of a program whose graphics could not start.
inline constexpr int kGraphFailureExit = 1;
// Enters graphics mode or ends the program (exit code kGraphFailureExit) with the
// platform's message, on standard output and standard error; GraphDriver stays 0 then.
void SetGraph();
// The initialisation step of SetGraph: a non-empty dir replaces BgiDir.
void InitGraphics(int& driver, int& mode, const ShortString& dir);

}  // namespace gfx
