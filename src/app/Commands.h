#pragma once
// The program's work commands: the calculation (entry, computation, the table on screen) and
// the results submenu (the table again, the chart, printing, saving), the result table's way
// to the screen, the printer and files, and the paint procedures that keep the two main
// windows' contents when they are covered and uncovered.
#include <cstdint>
#include <string>

#include "app/Network.h"
#include "choice/Menus.h"
#include "platform/types/ShortString.h"
#include "platform/types/Types.h"

namespace app {

// The program's network: what work entry, the F3 items, --load and the chart window work on.
Network& CurrentNetwork();

// Commands of the results submenu.
inline constexpr std::uint16_t kShowTable = 1;
inline constexpr std::uint16_t kPrintTable = 2;
inline constexpr std::uint16_t kSaveTable = 3;
inline constexpr std::uint16_t kShowChart = 4;
inline constexpr std::uint16_t kSaveNetwork = 5;
inline constexpr std::uint16_t kOpenNetwork = 6;

// Where printing and saving go: "PRN" (the printer) or the file chosen in the save dialog.
inline constexpr ShortString kPrinterName = "PRN"_s;
inline constexpr ShortString kAnyFile = "*.*"_s;
extern ShortString OutputName;

// The note the save dialog adds to its messages, and the lines of the write-error box.
inline constexpr ShortString kNotSavedNote = "Результат не сохранен !"_s;

// The name ending of network files (their MIME type, application/x-plotix-network, also
// knows them by their first line), and the save and open dialogs' pattern at start.
inline constexpr ShortString kNetworkFiles = "*.cpn"_s;
// Where the network is saved and opened from: kNetworkFiles at start, then the file last
// chosen.
extern ShortString NetworkName;
// The name (without its directory, UTF-8) of the file the entered network was opened from or
// saved to, the title of its printed table; empty for a network typed in or the sample.
extern std::string NetworkSource;
// The last part of a file name, DOS or Linux form.
std::string FileNamePart(const std::string& name);
inline constexpr ShortString kNetworkNotSavedNote = "Сеть не сохранена !"_s;

// The results submenu.
extern input::MenuDef VEKView;

// Builds the result table. On screen (to_device false) it is shown in ResultWindow through the
// list viewer, and DemoMode is cleared when the viewer returns; to a device it is written
// to OutputName, created or replaced, one CP866 line each with CR LF: success clears
// DemoMode, any failure shows the write-error box and leaves DemoMode as it was. Nothing at
// all happens without valid results.
void ProduceTable(bool to_device);

// Asked by the list viewer while the table is on screen: the main menu's keys that the viewer
// has no use of (F3, F9, Alt-X; not F5, its zoom, nor F1, help) and a left press on the menu
// bar end the table's viewer and leave the item picked for the menu loop, as if picked there.
bool TableHandsToMenu(KeyCode key, std::int16_t x, std::int16_t y);

// Code 110: entry, the computation, the table on screen, the result window deactivated.
void CalculationCommand();
// Computes the network already entered as the calculation does after entry (for a
// network opened from a file): the result window cleared, demonstration mode off, the box
// about left-out works, the table on screen, the result window deactivated.
void CalculateEnteredNetwork();
// Item 5: the works of the last entry saved as a network file through the save dialog.
void SaveNetworkCommand();
// Item 6: a network file chosen, read and computed; a file that cannot be read or has a bad
// line gives an error box and changes nothing.
void OpenNetworkCommand();

// Code 102: the results submenu, run with `handler` (the menu loop's command handler), then
// the picked command.
void ResultsCommand(input::CommandProc handler);
// HandleCommand's share: runs kCmdCalculate (110) and kCmdResults (102) and returns true for
// them, false for other codes.
bool HandleWorkCommand(std::uint16_t code, input::CommandProc handler);

// Attached at set-up right after the result window is opened: the list viewer's paint
// procedure, which draws again the lines the viewer showed last.
void AttachResultPaint(WindowHandle window);

// Back to the program-start state (OutputName "*.*", the submenu's highlight on its first
// item); for tests that run several sessions in one process.
void ResetWorkCommands();

}  // namespace app
