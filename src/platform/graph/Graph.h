#pragma once
// The graphics library of the machine: a software rasterizer with the classic BGI interface
// (drivers, modes, viewports, lines, bars, circles, stroked and bitmap fonts, images, pages).
// Everything is drawn into platform::Video(), one colour index per pixel; the display shows it.
//
// Coordinates are pixels relative to the top-left corner of the current viewport; corners are
// inclusive everywhere. With clipping on nothing is drawn outside the viewport; with it off,
// nothing outside the screen. Numbers (drivers, modes, fonts, styles, result codes) are the
// classic ones. Errors never throw: they set the result code that GraphResult hands out once.
#include <cstdint>
#include <span>
#include <string>

#include "platform/types/ShortString.h"

namespace platform {

// Drivers.
inline constexpr int Detect = 0, CGA = 1, MCGA = 2, EGA = 3, EGA64 = 4, EGAMono = 5, IBM8514 = 6,
                     HercMono = 7, ATT400 = 8, VGA = 9, PC3270 = 10, CurrentDriver = -128;
// Modes per driver.
inline constexpr int CGAC0 = 0, CGAC1 = 1, CGAC2 = 2, CGAC3 = 3, CGAHi = 4;  // 320x200x4, 640x200x2
inline constexpr int MCGAC0 = 0, MCGAC1 = 1, MCGAC2 = 2, MCGAC3 = 3, MCGAMed = 4, MCGAHi = 5;
inline constexpr int EGALo = 0, EGAHi = 1;  // 640x200 4 pages, 640x350 2 pages
inline constexpr int EGA64Lo = 0, EGA64Hi = 1, EGAMonoHi = 3;
inline constexpr int VGALo = 0, VGAMed = 1, VGAHi = 2;  // 640x200 4 pages, 640x350 2, 640x480 1
inline constexpr int IBM8514Lo = 0, IBM8514Hi = 1;      // 640x480, 1024x768, 256 colours

// Result codes.
inline constexpr int grOk = 0, grNoInitGraph = -1, grNotDetected = -2, grFileNotFound = -3,
                     grInvalidDriver = -4, grNoLoadMem = -5, grNoScanMem = -6, grNoFloodMem = -7,
                     grFontNotFound = -8, grNoFontMem = -9, grInvalidMode = -10, grError = -11,
                     grIOerror = -12, grInvalidFont = -13, grInvalidFontNum = -14, grInvalidVersion = -18;

// Colours of the 16-colour palette.
inline constexpr int Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, Brown = 6, LightGray = 7,
                     DarkGray = 8, LightBlue = 9, LightGreen = 10, LightCyan = 11, LightRed = 12,
                     LightMagenta = 13, Yellow = 14, White = 15;

// Line styles, thickness, write modes and put-image operations.
inline constexpr int SolidLn = 0, DottedLn = 1, CenterLn = 2, DashedLn = 3, UserBitLn = 4;
inline constexpr int NormWidth = 1, ThickWidth = 3;
inline constexpr int CopyPut = 0, XORPut = 1, OrPut = 2, AndPut = 3, NotPut = 4;
inline constexpr int NormalPut = CopyPut;

// Fill patterns: 0 fills with the background colour, 12 is the user pattern of SetFillPattern.
inline constexpr int EmptyFill = 0, SolidFill = 1, LineFill = 2, LtSlashFill = 3, SlashFill = 4,
                     BkSlashFill = 5, LtBkSlashFill = 6, HatchFill = 7, XHatchFill = 8, InterleaveFill = 9,
                     WideDotFill = 10, CloseDotFill = 11, UserFill = 12;

// Fonts, text directions and justification.
inline constexpr int DefaultFont = 0, TriplexFont = 1, SmallFont = 2, SansSerifFont = 3, GothicFont = 4,
                     ScriptFont = 5, SimplexFont = 6, TriplexScrFont = 7, ComplexFont = 8, EuropeanFont = 9,
                     BoldFont = 10;
inline constexpr int HorizDir = 0, VertDir = 1, UserCharSize = 0;
inline constexpr int LeftText = 0, CenterText = 1, RightText = 2, BottomText = 0, TopText = 2;

struct ViewPortType {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // screen coordinates, inclusive
  bool clip = true;
};
struct LineSettingsType {
  int line_style = SolidLn;
  std::uint16_t pattern = 0xFFFF;
  int thickness = NormWidth;
};
struct FillSettingsType {
  int pattern = SolidFill;
  int color = 15;
};
struct TextSettingsType {
  int font = DefaultFont, direction = HorizDir, char_size = 1;
  int horiz = LeftText, vert = TopText;
};
using FillPatternType = std::uint8_t[8];  // one byte per row, most significant bit leftmost
// Palette registers of the 16-colour modes: EGA colour values 0..63 (bits rgbRGB).
struct PaletteType {
  std::uint8_t size = 16;
  std::int8_t colors[16] = {};
};

// --- Drivers, modes, start and end --------------------------------------------------------

// The adapter the machine has (PLOTIX_ADAPTER: VGA, EGA, CGA, MCGA, IBM8514; VGA when unset)
// and its highest mode. driver = grNotDetected when PLOTIX_ADAPTER names no known adapter.
void DetectGraph(int& driver, int& mode);
// Enters graphics mode. driver Detect chooses the adapter and its highest mode. Drivers not
// registered are loaded from path + "<NAME>.ZUL" (path a DOS-style directory, may be empty).
// On success the defaults are set and the active page is cleared; on failure driver becomes
// the result code and the screen stays in text mode. ScreenOpen failing is grNotDetected.
void InitGraph(int& driver, int& mode, const ShortString& path);
// The last result code, reset to grOk by reading it.
int GraphResult();
// Message text for a result code (ASCII, in CP866 like every text).
ShortString GraphErrorMsg(int code);
// Leaves graphics mode (text mode shown again) and forgets loaded fonts.
void CloseGraph();
// Text mode for a while, and back into a mode of the same driver (page cleared, defaults set).
void RestoreCrtMode();
void SetGraphMode(int mode);
int GetGraphMode();
int GetMaxMode();
ShortString GetDriverName();
ShortString GetModeName(int mode);
// Resets viewport, colours, styles, text settings, pen and palette to the defaults.
void GraphDefaults();

// Linked-in drivers and fonts: the data images the build puts into the program, in the same
// format as the "<NAME>.ZUL" files. Registering answers the driver or font number, or a
// negative result code (grInvalidDriver, grInvalidFont) for data that is not valid.
int RegisterBGIdriver(std::span<const std::uint8_t> driver);
int RegisterBGIfont(std::span<const std::uint8_t> font);
// Forgets every driver and font registered (tests that start the machine again).
void ForgetRegisteredGraphics();
std::span<const std::uint8_t> CGADriverData();
std::span<const std::uint8_t> EGAVGADriverData();
std::span<const std::uint8_t> SmallFontData();
std::span<const std::uint8_t> TriplexFontData();

// Maps the DOS-style directory and file name of a driver or font file onto a host path. The
// default turns backslashes into slashes, drops a drive letter and matches the file name
// without regard to case; the DOS layer may install its own mapping.
extern std::string (*GraphFilePath)(const std::string& dos_dir, const std::string& name);

// --- Screen geometry, pages, palette ------------------------------------------------------

int GetMaxX();
int GetMaxY();
int GetMaxColor();
void GetAspectRatio(int& xasp, int& yasp);
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
void GetViewSettings(ViewPortType& view);
void ClearDevice();    // active page to colour 0, viewport full screen, pen at 0, 0
void ClearViewPort();  // viewport to colour 0, pen at 0, 0
void SetActivePage(int page);
void SetVisualPage(int page);
void SetBkColor(int color);
int GetBkColor();
void SetPalette(int color_num, int color);
void SetAllPalette(const PaletteType& palette);
void GetPalette(PaletteType& palette);
void GetDefaultPalette(PaletteType& palette);
// One DAC register, components 0..63 (256-colour modes: the colour itself).
void SetRGBPalette(int color_num, int red, int green, int blue);

// --- Drawing state --------------------------------------------------------------------------

void SetColor(int color);
int GetColor();
void SetWriteMode(int mode);  // CopyPut or XORPut; lines and rectangles only
void SetLineStyle(int style, std::uint16_t pattern, int thickness);
void GetLineSettings(LineSettingsType& line);
void SetFillStyle(int pattern, int color);
void SetFillPattern(const std::uint8_t pattern[8], int color);
void GetFillSettings(FillSettingsType& fill);
void GetFillPattern(std::uint8_t pattern[8]);

// --- Pen and primitives ---------------------------------------------------------------------

void MoveTo(int x, int y);
void MoveRel(int dx, int dy);
int GetX();
int GetY();
void PutPixel(int x, int y, int color);     // clipped; write mode not applied
int GetPixel(int x, int y);                 // viewport-relative, unclipped; 0 off the screen
void Line(int x1, int y1, int x2, int y2);  // pen not moved
void LineTo(int x, int y);
void LineRel(int dx, int dy);
void Rectangle(int x1, int y1, int x2, int y2);
// Filled with the fill style, no outline; corners may come in any order.
void Bar(int x1, int y1, int x2, int y2);
void Bar3D(int x1, int y1, int x2, int y2, int depth, bool top);
// Radius in x pixels; the y radius follows the aspect ratio of the mode.
void Circle(int x, int y, int radius);

// --- Text -----------------------------------------------------------------------------------

// Fonts 1..10 not yet registered are loaded from the driver directory; on failure the result
// is grFontNotFound / grInvalidFont and the bitmap font is used. char_size 0 uses the user
// factors of SetUserCharSize; 1..10 are fixed sizes (bitmap font: n times 8x8 pixels).
void SetTextStyle(int font, int direction, int char_size);
void SetUserCharSize(int mult_x, int div_x, int mult_y, int div_y);
void SetTextJustify(int horiz, int vert);
void GetTextSettings(TextSettingsType& text);
// The text is in CP866. The bitmap font draws a character only when it fits wholly inside the
// clipping viewport; stroked characters are clipped per pixel.
void OutTextXY(int x, int y, const ShortString& text);
// At the pen; the pen advances by the text's width for horizontal, left-justified text.
void OutText(const ShortString& text);
// Sees every text OutTextXY and OutText are handed, before it is drawn: the watch a test
// program keeps on what reaches the screen. nullptr for none.
using TextWatchProc = void (*)(const ShortString& text);
extern TextWatchProc TextWatch;
int TextWidth(const ShortString& text);
int TextHeight(const ShortString& text);
// The rows of the pixels the text sets drawn across the screen in the current font, counted
// from the top of its cell (0 is the first row of TextHeight), in top..bottom; top > bottom
// when it sets none. False when the font's glyphs are too big to tell or the text runs down
// the screen.
bool TextInkRows(const ShortString& text, int& top, int& bottom);
// The same for every character of the current font at once: rows that hold the pixels of any
// text (bounded by the strokes' end points). False when the text runs down the screen.
bool FontInkRows(int& top, int& bottom);

// --- Images ---------------------------------------------------------------------------------

// Bytes of an image of the rectangle: 4 bytes of header (width - 1, height - 1 as 16-bit
// words), then per row the colour planes of (width + 7) div 8 bytes each (2-colour 1 plane,
// 4-colour 2 bits per pixel, 256-colour a byte per pixel), then 2 spare bytes. 0xFFFF when
// the image would not fit in 64 KB.
std::uint16_t ImageSize(int x1, int y1, int x2, int y2);
// Copies the rectangle (viewport-relative, not clipped to the viewport) into bitmap, which
// holds ImageSize bytes. Pixels outside the screen read as 0.
void GetImage(int x1, int y1, int x2, int y2, void* bitmap);
// Draws an image with its top-left corner at x, y, combined with the screen by op (CopyPut,
// XORPut, OrPut, AndPut, NotPut); clipped at the screen.
void PutImage(int x, int y, const void* bitmap, int op);
// Copies the pixels of the rectangle x1, y1, x2, y2 (viewport-relative corners, in order) to
// the same-sized rectangle with its top-left corner at x, y on the active page, as GetImage
// and PutImage would but without an image in between; the areas may overlap. Only pixels whose
// source and destination both lie inside the clipping rectangle are copied.
void CopyArea(int x1, int y1, int x2, int y2, int x, int y);

}  // namespace platform
