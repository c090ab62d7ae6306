// Fuzz target of the rasterizer's file readers: any bytes as a stroked font file or as a
// driver file ("<NAME>.ZUL" in the driver directory), read the way the program reads them.
// The first byte steers:
//   bit 7 clear: the rest is a font file. Bits 0-3 choose the font number it is saved for
//     (1 + n mod 10), bits 4-5 the character size (0: user scale, 1, 4, 10), bit 6 vertical
//     text. A font that loads draws every code with three justifications into a viewport in the
//     middle of the screen (nothing may change outside it), then once more unclipped across
//     the screen's edges.
//   bit 7 set: the rest is a driver file. Bits 0-2 choose the driver it is saved for; graphics
//     start from it exactly when the file is valid and lists that driver.
// Both ways, registering the same bytes as linked-in data must agree with the file's verdict.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graph/Graph.h"
#include "platform/graph/private/GraphState.h"
#include "platform/graph/private/StrokeFont.h"
#include "platform/video/Video.h"

using namespace platform;

namespace {

std::string Dir;

constexpr const char* kFontFiles[11] = {"",     "TRIP", "LITT", "SANS", "GOTH", "SCRI",
                                        "SIMP", "TSCR", "LCOM", "EURO", "BOLD"};
struct DriverCase {
  int driver, mode;
  const char* file;
};
constexpr DriverCase kDriverCases[8] = {
    {CGA, CGAHi, "CGA"},
    {MCGA, MCGAHi, "CGA"},
    {EGA, EGAHi, "EGAVGA"},
    {EGA64, EGA64Hi, "EGAVGA"},
    {VGA, VGAHi, "EGAVGA"},
    {VGA, VGALo, "EGAVGA"},
    {IBM8514, IBM8514Hi, "IBM8514"},
    {IBM8514, IBM8514Lo, "IBM8514"},
};

void WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen((Dir + "/" + name).c_str(), "wb");
  if (f == nullptr) __builtin_trap();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) __builtin_trap();
  std::fclose(f);
}

// The driver file layout: "PXDRIVER", 8 bytes of name, version 1, a count, the driver numbers.
bool DriverValid(const std::uint8_t* d, std::size_t size) {
  if (size < 18 || std::memcmp(d, "PXDRIVER", 8) != 0 || d[16] != 1 || d[17] == 0 || size < 18u + d[17])
    return false;
  for (int i = 0; i < d[17]; ++i)
    if (d[18 + i] < 1 || d[18 + i] > 10) return false;
  return true;
}

bool DriverLists(const std::uint8_t* d, int driver) {
  for (int i = 0; i < d[17]; ++i)
    if (d[18 + i] == driver) return true;
  return false;
}

void FuzzDriver(std::uint8_t flags, const std::uint8_t* data, std::size_t size) {
  const DriverCase& c = kDriverCases[flags & 7];
  WriteFile(std::string(c.file) + ".ZUL", data, size);
  const bool valid = DriverValid(data, size);
  int driver = c.driver, mode = c.mode;
  InitGraph(driver, mode, ShortString(Dir.c_str()));
  const int r = GraphResult();
  if (valid && DriverLists(data, c.driver)) {
    if (r != grOk || driver != c.driver || !graph_detail::RasterState().active) __builtin_trap();
    if (GetMaxX() != static_cast<int>(Video().width) - 1) __builtin_trap();
  } else if (r != grInvalidDriver || driver != grInvalidDriver || graph_detail::RasterState().active) {
    __builtin_trap();
  }
  CloseGraph();
  const int reg = RegisterBGIdriver(std::span(data, size));
  if (valid ? reg != data[18] : reg != grInvalidDriver) __builtin_trap();
}

// Nothing but colour 0 outside the viewport (screen coordinates, inclusive).
void CheckOutside(int x1, int y1, int x2, int y2) {
  const VideoMemory& v = Video();
  const std::vector<std::uint8_t>& page = v.pages[v.active_page];
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x)
      if ((x < x1 || x > x2 || y < y1 || y > y2) && page[static_cast<std::size_t>(y) * v.width + x] != 0)
        __builtin_trap();
}

void FuzzFont(std::uint8_t flags, const std::uint8_t* data, std::size_t size) {
  const int n = 1 + (flags & 15) % 10;
  constexpr int kSizes[4] = {UserCharSize, 1, 4, 10};
  const int char_size = kSizes[flags >> 4 & 3];
  const int direction = flags & 0x40 ? VertDir : HorizDir;
  WriteFile(std::string(kFontFiles[n]) + ".ZUL", data, size);

  RegisterBGIdriver(EGAVGADriverData());
  int driver = VGA, mode = VGAMed;
  InitGraph(driver, mode, ShortString(Dir.c_str()));
  if (GraphResult() != grOk) __builtin_trap();
  if (char_size == UserCharSize) SetUserCharSize(3, 2, 5, 4);
  SetTextStyle(n, direction, char_size);
  const int r = GraphResult();
  TextSettingsType ts;
  GetTextSettings(ts);
  auto parsed = graph_detail::ParseStrokeFont(std::span(data, size));
  const bool loads = parsed && parsed->number == n;
  if (loads ? (r != grOk || ts.font != n) : (r != grInvalidFont || ts.font != DefaultFont)) __builtin_trap();

  if (loads) {
    ShortString all;
    for (int ch = 1; ch < 256; ++ch)
      all.Append(static_cast<std::uint8_t>(ch));
    if (TextHeight(all) < 0 || TextWidth(all) < 0) __builtin_trap();
    constexpr int kX1 = 100, kY1 = 50, kX2 = 539, kY2 = 299;
    SetViewPort(kX1, kY1, kX2, kY2, true);
    SetColor(White);
    constexpr int kJustify[3][2] = {{LeftText, TopText}, {CenterText, CenterText}, {RightText, BottomText}};
    for (int j = 0; j < 3; ++j) {
      SetTextJustify(kJustify[j][0], kJustify[j][1]);
      OutTextXY(20 + 150 * j, 20 + 100 * j, all);
    }
    // A short text at the pen moves it by its width (horizontal, left-justified).
    SetTextJustify(LeftText, TopText);
    MoveTo(5, 5);
    const ShortString piece = ShortString::FromBytes(data + 20, 12);  // codes from the offset table
    OutText(piece);
    if (direction == HorizDir && GetX() != static_cast<std::int16_t>(5 + TextWidth(piece))) __builtin_trap();
    CheckOutside(kX1, kY1, kX2, kY2);
    // Unclipped, hanging over every edge of the screen.
    SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
    OutTextXY(-30, -30, all);
    OutTextXY(GetMaxX() - 10, GetMaxY() - 10, all);
  }
  CloseGraph();
  const int reg = RegisterBGIfont(std::span(data, size));
  if (parsed ? reg != parsed->number : reg != grInvalidFont) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    static char temp[] = "/tmp/plotix-fuzz-XXXXXX";
    if (mkdtemp(temp) == nullptr) __builtin_trap();
    Dir = temp;
    std::atexit([] { std::filesystem::remove_all(temp); });
    setenv("PLOTIX_ADAPTER", "IBM8514", 1);  // the adapter every driver works on
    return true;
  }();
  (void)started;
  if (size < 1) return 0;
  // A fresh rasterizer: nothing registered or loaded by an earlier input.
  graph_detail::RasterState() = graph_detail::GraphState{};
  if (data[0] & 0x80)
    FuzzDriver(data[0], data + 1, size - 1);
  else
    FuzzFont(data[0], data + 1, size - 1);
  return 0;
}
