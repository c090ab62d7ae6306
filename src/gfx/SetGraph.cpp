#include "gfx/SetGraph.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "errors/Errors.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "input/KeyMouse.h"
#include "platform/console/Console.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "platform/runtime/Runtime.h"
#include "platform/video/Video.h"
#include "params/Params.h"
#include "util/FilesPaths.h"

namespace gfx {

ShortString BgiDir = "C:\\BGI\\";
ShortString DriverExt = ".ZUL";
ShortString FontExt = ".ZUL";
std::int16_t GraphDriver = 0;

Area WorkArea;
Area ClipArea;
Area SavedClipArea;

bool SaveBack = true;
bool ReDrawAll = true;
bool UsePages = true;

util::LinkList* FontTable = nullptr;
std::uint16_t CurrentFont = 0;

// clang-format off
const FontDefault FontDefaults[kFontDefaults] = {
    {"",     8,  8,  100, 100, 100, 100},  //  0 the bitmap font
    {"TRIP", 18, 27, 100, 100, 100, 100},  //  1 triplex
    {"LITT", 8,  8,  100, 100, 100, 100},  //  2 small
    {"SANS", 32, 32, 100, 100, 100, 100},  //  3 sans-serif
    {"GOTH", 32, 32, 100, 100, 100, 100},  //  4 gothic
    {"SCRI", 32, 32, 100, 100, 100, 100},  //  5 script
    {"SIMP", 32, 32, 100, 100, 100, 100},  //  6 simplex
    {"TSCR", 32, 32, 100, 100, 100, 100},  //  7 triplex script
    {"LCOM", 32, 32, 100, 100, 100, 100},  //  8 complex
    {"EURO", 32, 32, 100, 100, 100, 100},  //  9 european
    {"BOLD", 32, 32, 100, 100, 100, 100},  // 10 bold
    {"",     32, 32, 100, 100, 100, 100},  // 11
    {"",     32, 32, 100, 100, 100, 100},  // 12
    {"",     32, 32, 100, 100, 100, 100},  // 13
    {"",     32, 32, 100, 100, 100, 100},  // 14
    {"",     32, 32, 100, 100, 100, 100},  // 15
    {"",     32, 32, 100, 100, 100, 100},  // 16
    {"",     32, 32, 100, 100, 100, 100},  // 17
    {"",     32, 32, 100, 100, 100, 100},  // 18
    {"",     32, 32, 100, 100, 100, 100},  // 19
    {"",     32, 32, 100, 100, 100, 100},  // 20
};

// The classic driver and mode numbers.
const AdapterSwitch AdapterSwitches[kAdapterSwitches] = {
    {"/VGA",     9, 1, 2},  // 640x350 16 colours 2 pages; 640x480 16 colours 1 page
    {"/EGA",     3, 0, 1},  // 640x200 16 colours;          640x350 16 colours
    {"/CGA",     1, 0, 4},  // 320x200 4 colours;           640x200 2 colours
    {"/MCGA",    2, 4, 5},  // 640x200 2 colours;           640x480 2 colours
    {"/IBM8514", 6, 0, 1},  // 640x480 256 colours;         1024x768 256 colours
};
// clang-format on

namespace {

void Trace(const char* step) {
  if (TraceInit) platform::ConsoleWrite(ShortString(step));
}

// Whether BgiDir holds what the program needs from it: some driver file, the EGA/VGA driver
// and some font file.
bool BgiDirUsable() {
  return util::FileFound(BgiDir + "*" + DriverExt) && util::FileFound(BgiDir + "egavga" + DriverExt) &&
         util::FileFound(BgiDir + "*" + FontExt);
}

// Driver and font files are named as DOS paths; the DOS layer knows where they are on disk.
std::string GraphFileOnDisk(const std::string& dos_dir, const std::string& name) {
  return platform::HostPath(ShortString::FromUtf8(dos_dir) + ShortString::FromUtf8(name));
}

Area FullScreen() {
  return {0, 0, static_cast<std::int16_t>(platform::GetMaxX()),
          static_cast<std::int16_t>(platform::GetMaxY())};
}

}  // namespace

void StopGraphSupport() {
  WorkArea = ClipArea = SavedClipArea = Area{};
  FontTable = nullptr;  // it lived in the heap of the run
  ScreenStateSlot = nullptr;
  GraphDriver = 0;
  CurrentFont = 0;
}

void InitGraphSupport() {
  WorkArea = ClipArea = SavedClipArea = Area{};
  platform::GraphFilePath = GraphFileOnDisk;
  BgiDir = "C:\\BGI\\";
  if (!BgiDirUsable()) BgiDir = util::ProgramDir;
  GraphDriver = 0;
  CurrentFont = 0;
  util::ListNew(FontTable);
  for (int n = 0; n < kTableFonts; ++n) {
    auto* e = static_cast<FontEntry*>(platform::GetMem(sizeof(FontEntry)));
    if (e == nullptr) continue;
    const FontDefault& d = FontDefaults[n];
    e->Number = static_cast<std::uint16_t>(n);
    e->FontId = static_cast<std::uint16_t>(n);
    e->CharSize = 0;
    e->Direction = 0;
    e->Proportional = 1;
    e->CellWidth = d.cell_width;
    e->CellHeight = d.cell_height;
    e->MultX = d.mult_x;
    e->DivX = d.div_x;
    e->MultY = d.mult_y;
    e->DivY = d.div_y;
    util::ListAdd(FontTable, e, sizeof(FontEntry));
  }
}

void RegisterLinkedGraphics() {
  platform::RegisterBGIdriver(platform::CGADriverData());
  platform::RegisterBGIdriver(platform::EGAVGADriverData());
  platform::RegisterBGIfont(platform::SmallFontData());
  platform::RegisterBGIfont(platform::TriplexFontData());
}

void ForgetLinkedGraphics() {
  platform::ForgetRegisteredGraphics();
}

void ChooseGraphMode(int& driver, int& mode) {
  platform::DetectGraph(driver, mode);
  // The 640x350 VGA mode has two display pages, which the window manager draws on.
  if (driver == platform::VGA) mode = platform::VGAMed;
  if (driver == platform::EGA) mode = platform::EGAHi;
  if (driver == platform::CGA) {
    mode = platform::CGAHi;
    // The stroked fonts are unreadable at 200 lines of two colours.
    MenuFont = 0;
    DialogFont = 0;
  }
  const bool hi = services::ParamPresent("/HI");
  for (const AdapterSwitch& s : AdapterSwitches) {
    if (!services::ParamPresent(ShortString(s.name))) continue;
    driver = s.driver;
    mode = hi ? s.mode_hi : s.mode;
  }
}

void InitGraphics(int& driver, int& mode, const ShortString& dir) {
  if (!dir.Empty()) BgiDir = dir;
  BgiDir = util::AddBackslash(BgiDir);
  platform::InitGraph(driver, mode, BgiDir);
  const int result = platform::GraphResult();
  if (result != platform::grOk) {
    const ShortString line = "Ошибка графики : " + platform::GraphErrorMsg(result);
    platform::ConsoleWriteLn(line);
    if (!platform::ScreenFailure.empty()) platform::ConsoleWriteLn(ShortString::FromUtf8(platform::ScreenFailure));
    // Said where a wrapper script looks, and ended as the failure it is: the program never ran.
    std::fprintf(stderr, "plotix: %s\n", line.ToUtf8().c_str());
    if (!platform::ScreenFailure.empty())
      std::fprintf(stderr, "plotix: %s\n", platform::ScreenFailure.c_str());
    platform::Halt(kGraphFailureExit);
  }
  GraphDriver = static_cast<std::int16_t>(driver);
  SetupColors();
  const Area full = FullScreen();
  SetView(full.x1, full.y1, full.x2, full.y2, true);
  WorkArea = ClipArea = SavedClipArea = full;
}

void SetGraph() {
  Trace("SetGraph ");
  int driver = 0, mode = 0;
  ChooseGraphMode(driver, mode);
  InitGraphics(driver, mode, BgiDir);

  const int result = platform::GraphResult();
  if (result != platform::grOk) {
    const ShortString msg = platform::GraphErrorMsg(result);
    platform::ClrScr();
    platform::ConsoleWriteLn(msg);
    if (errors::ErrorLogOn)
      errors::ErrorLogGraphResult(static_cast<std::int16_t>(result), msg, "in SetGraph", 0);
    std::fprintf(stderr, "plotix: %s\n", msg.ToUtf8().c_str());
    platform::Halt(kGraphFailureExit);
  }

  SelectButtonColors();
  // Console writes must go through the BIOS to show up in graphics mode.
  platform::DirectVideo() = false;
  if (platform::GetMaxY() <= 200) {
    SaveBack = true;
    ReDrawAll = true;
  } else {
    SaveBack = false;
    ReDrawAll = true;
    UsePages = true;
  }
  if (!services::ParamPresent("/NoMouse") && input::MouseInit()) {
    std::uint16_t previous = 0;
    input::MouseCursor(1, previous);
    input::ShowMouse();
  }
}

}  // namespace gfx
