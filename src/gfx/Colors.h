#pragma once
// The shared colour variables, the button colour sets and the font roles.
#include <cstdint>

namespace gfx {

// Colour numbers of the 16-colour palette.
extern std::int16_t HotColor;     // hot-key letters, 12
extern std::int16_t AccentColor;  // kept with the drawing state only, 15
extern std::int16_t ListColor;    // 14
extern std::int16_t MarkColor;    // 10
extern std::int16_t TextColor;    // 7
extern std::int16_t ClearColor;   // background of cleared areas, 7

// Font numbers (FontTable) and character sizes of the kinds of screen element.
extern std::uint8_t ViewerFont, ViewerFontSize;
extern std::uint8_t HelpFont, HelpFontSize;
extern std::uint8_t EditorFont, EditorFontSize;
extern std::uint8_t MenuFont, FileDialogFont, DialogFont, TitleFont;
// A dialog that lends the list viewer a font of its own (the file dialog, help) marks the
// loan around it: the settings written when the program ends keep the viewer's own font, also
// when the program ends while such a dialog is open. Loans nest.
void LendViewerFont();
void ViewerFontBack();
// The viewer's font as the user set it: the one before the outermost loan, if any.
std::uint8_t OwnViewerFont();
// Proportional text widths (the configuration's "proportional fonts").
extern bool ProportionalFonts;

// Text, fill, light edge, dark edge of every button face.
struct ButtonColorSet {
  std::uint8_t text, fill, light, dark;
  friend constexpr bool operator==(const ButtonColorSet&, const ButtonColorSet&) = default;
};
inline constexpr ButtonColorSet kMonoButtons = {0, 1, 1, 0};
inline constexpr ButtonColorSet kColorButtons = {14, 8, 15, 0};
inline constexpr ButtonColorSet kPcButtons = {15, 8, 15, 0};
extern ButtonColorSet ButtonColors;

// The monochrome set below 16 colours, else the "/pc" set with that switch, else the colour
// set.
void SelectButtonColors();

// The readable scheme ("/CONTRAST", kept in the configuration): every text at 4.5:1 or more
// against what is behind it, by the WCAG 2 ratio of the palette's colours. Off, the screen has
// the colours it always had.
extern bool ContrastColors;
// White on a blue face whose pattern leaves black dots; inverted (the highlight) it is black
// on yellow and white.
inline constexpr ButtonColorSet kContrastButtons = {15, 1, 15, 0};
// Hot letters on the blue faces and boxes (light green, magenta when inverted), and on the
// light grey of status lines.
inline constexpr std::int16_t kContrastHotOnDark = 10;
inline constexpr std::int16_t kContrastHotOnLight = 1;
// The status lines of windows: the ink on their light grey.
inline constexpr std::int16_t kContrastStatusInk = 0;
// The WCAG 2 contrast ratio of two colours of the 16-colour palette (1 to 21).
double ContrastRatio(int a, int b);
// With 16 colours and the scheme on: text, list and mark colours that read well on
// ClearColor, the hot letters and the button faces of the scheme. Does nothing otherwise.
void ApplyContrastColors();
// variable := 0 when colour is ClearColor, else colour; at most the highest colour.
void FitColor(std::int16_t& variable, std::int16_t colour);
// The colour variables and the console attribute for the mode's number of colours.
void SetupColors();

}  // namespace gfx
