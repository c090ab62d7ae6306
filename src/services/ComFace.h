#pragma once
// ComFace, the application services module: its configuration side.
//
// The switches of the command line and what each one sets, the font settings read from the
// configuration file "SAVE\standard.ini" beside the program at start, the desktop window that
// fills the screen behind every other window, the dialog the memory manager calls when a swap
// file cannot be read or written, and the saving of every setting into the configuration
// file when the program ends.
//
// The settings belong to the modules that use them (memory manager, window manager, keyboard,
// graphics helpers, help, number formatting); the few that belong to nobody else live here.
//
// The application's set-up calls, in this order:
//   ApplySwitches();  SetGraph();  LoadFontSettings();  OpenDesktop(true);  ApplySwitches();
// The module's start (InitComFace) runs last in the start order of the modules.
#include <cstdint>
#include <string>

#include "platform/types/ShortString.h"
#include "platform/types/Types.h"
#include "windows/ScreenStates.h"

namespace services {

// --- Settings of this module ------------------------------------------------------------------

// The desktop's background: the decorative tile (true) or coloured stripes (false).
extern bool DoPattern;
// The printer kind, by the numbers the file holds. Written to the file, read by nobody.
enum class PrinterKind : std::uint8_t { Epson = 1, DeskJet = 2, LaserJet = 3 };
extern PrinterKind PrinterType;
// Set when the font settings came from the configuration file at start; only then are they
// written back at the end.
extern bool FontsConfigured;
// The button last chosen in the disk error dialog, offered as its default next time.
extern std::uint16_t DiskErrorChoice;

// The configuration file, relative to the program's directory.
inline constexpr ShortString kConfigFile = "SAVE\\standard.ini"_s;
// The section of the font settings.
inline constexpr ShortString kFontSection = "Шрифты"_s;
// The texts written around the saving at program end.
inline constexpr ShortString kSavingText = "Сохраняю файл инициализации..."_s;
inline constexpr ShortString kSavedText = " Ok!"_s;
// Instead of kSavedText when the file could not be written; a line with the reason follows.
inline constexpr ShortString kNotSavedText = " не сохранён!"_s;
// The disk error dialog: its title, window style (modal, framed) and the place of its log
// entry.
inline constexpr ShortString kDiskErrorTitle = "Ошибка на диске!"_s;
inline constexpr std::uint16_t kDiskErrorStyle = 4098;
inline constexpr ShortString kDiskErrorPlace = "grMemIOErrorFunc from module VMM"_s;
// The desktop tile's colour.
inline constexpr std::int16_t kDesktopPatternColor = 8;
// The broadcast mode the program runs in: the shell keeps incoming messages for the program
// to fetch instead of showing them itself.
inline constexpr int kProgramBroadcastMode = 3;

// --- Switches and start-up --------------------------------------------------------------------

// Applies the switch table, later lines overriding earlier ones:
//   "/DD" (without "/DEMO")   keystroke recording into plotix.dem in the temporary directory,
//                             started afresh by every call
//   "/NoHalt"                 HaltOnMemError := false
//   "/XMS-", "/XMS+"          extended memory forbidden, allowed
//   "/SaveBack-", "/SaveBack+"
//   "/ReDraw+", "/ReDraw-"    then UsePages := ReDrawAll
//   "/Pages+", "/Pages-"
//   "/CC<number>"             ClearColor := number (left alone when it is not one)
//   Scroll Lock on            no key clicks
void ApplySwitches();

// The configuration file to use: LocateIni of "SAVE\standard.ini" in the program's directory.
ShortString ConfigFileName();

// Font settings from the configuration file (only on screens taller than 201 lines; smaller
// screens get the bitmap font for dialogs, help, menus and titles), "/FONT" for the menu
// font, the menu character size, and the scaling of the stroked fonts for the screen height.
void LoadFontSettings();

// Scale factors of the stroked fonts on a screen whose highest y coordinate is max_y.
struct FontScaleFactors {
  std::uint16_t MultX, DivX, MultY, DivY;
};
FontScaleFactors FontScaleFor(int max_y);
// The same for font number 2 (the small font), whose letters are drawn 2.7 times wider and
// taller; a factor is at most 255, the largest a font entry holds.
FontScaleFactors SmallFontScaleFor(int max_y);

// Creates and draws the desktop window when create is true and it does not exist yet (drawing
// it again when create is true), then chooses the colours: "/pc" the PC colour scheme, else
// the standard colours.
void OpenDesktop(bool create);
// The desktop window's paint procedure: the tile when DoPattern, else one stripe per colour
// from 1 to the highest, each highest y div (number of colours - 1) lines tall.
void PaintDesktop(windows::ScreenState& state, std::int16_t x, std::int16_t y, std::int16_t width,
                  std::int16_t height);

// --- Program end ------------------------------------------------------------------------------

// Writes every setting into the configuration file, in a fixed order, through a text buffer so
// that the file is written once.
// Returns 0, or the code of the failure as WriteTextLines gives it.
int SaveSettings();
// What the session's settings were before it changed any (before the first switch) and, with
// the fonts read from the file f, what the file said then: a save at the end writes over the
// file's current content only what this session changed, so that another copy's changes
// made meanwhile stay. A settings file that has to be repaired is kept as NAME.bak first.
void NoteSettingsAtStart();
bool SettingsNoted();
// A setting just read from the file at start: its start value is what was read.
void NoteReadAtStart(const ShortString& section, const ShortString& key);
void ForgetSettingsAtStart();
void NoteFileAtStart(const ShortString& f);
// The exit procedure: the saving between "Сохраняю файл инициализации..." and " Ok!".
void SaveSettingsAtExit();
// The final exit procedure: the console's normal attribute and the broadcast mode found at
// start.
void FinalRestore();

// --- Hooks ------------------------------------------------------------------------------------

// The memory manager's procedure after each swap-file step: -1 when the step went well;
// otherwise asks the user and answers 1 (ignore, or abort the operation), 2 (retry) or 0 (end
// the program).
std::int16_t DiskErrorHook();
// Keystroke playback has run out: normal keys again, the observer the keyboard had at start,
// and the credit on the status line.
void PlaybackEndHandler();

// --- Saved tables -----------------------------------------------------------------------------

// The character set of saved result tables: PLOTIX_TABLE_CHARSET, else the key "Кодировка"
// of section "Таблица" of the settings file: "cp866" (the default: CP866 with CR LF, as the
// program always wrote them) or "utf-8" (UTF-8 with LF, for the tools of this machine),
// letter case ignored. True for UTF-8. A value that names neither gives CP866 and the
// reason in `bad` (UTF-8), empty otherwise.
inline constexpr const char* kTableCharsetVariable = "PLOTIX_TABLE_CHARSET";
bool TablesInUtf8(std::string& bad);

// Module start: the disk error dialog into the memory manager, the exit procedures, the
// playback end handler, and the broadcast mode saved and set for the program.
void InitComFace();
// Back to the state before InitComFace: the disk-error dialog and the key observer taken out,
// the broadcast mode put back, the module's own values at their start.
void StopComFace();

}  // namespace services
