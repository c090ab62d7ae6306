// Drivers, modes, viewport, palette and the line and area primitives of the rasterizer.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/graph/Graph.h"
#include "platform/graph/private/GraphState.h"

namespace platform {

using namespace graph_detail;

namespace graph_detail {
// Constant-initialised, so the state is usable even by code that runs during the dynamic
// initialisation of other units.
constinit GraphState g_state;

// False means the file could not be opened, is not a regular file or is too big. A read that ends
// early still returns true with the bytes obtained, so callers must check the length themselves,
// as ParseDriver does.
bool ReadGraphFile(const std::string& path, std::vector<std::uint8_t>& out) {
  out.clear();
  // Opened without waiting: a FIFO put in the driver directory must not hang the start.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // The test is made on the open descriptor, so the file that was checked is the one that is read.
  // The size limit comes before the resize, which keeps a huge file from claiming memory.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxGraphFileBytes) {
    close(fd);
    return false;
  }
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = read(fd, out.data() + done, out.size() - done);
    // A signal may interrupt the read before any byte arrives; that is retried, while end of file
    // or another error ends the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  // Cuts the tail that was not read, in case the file shrank after fstat.
  out.resize(done);
  return true;
}
}  // namespace graph_detail

namespace {

// Arguments are 16-bit integers in the system; anything wider is cut as the original did, so
// no call can make a loop run for ever.
inline int AsInt16(int v) {
  // Keeps the low 16 bits as a signed number: 40000 becomes -25536 and 65536 becomes 0.
  return static_cast<std::int16_t>(v);
}

// Guard for calls that need an open mode. On failure it leaves grNoInitGraph for GraphResult to
// collect, and the caller returns without touching the page, whose pointer is set only by OpenMode
// and SetActivePage.
bool Ready() {
  if (RasterState().active) return true;
  RasterState().result = grNoInitGraph;
  return false;
}

struct DriverInfo {
  const char* name;   // driver file name without extension
  const char* label;  // for GetDriverName
  int low, high;      // mode range
};
// The index is the driver number, so the order of rows must not change. Rows that share a name
// share one driver file: 3, 4, 5 and 9 are all served by EGAVGA.ZUL.
const DriverInfo kDrivers[11] = {
    {"", "", 0, 0},
    {"CGA", "CGA", 0, 4},
    {"CGA", "MCGA", 0, 5},
    {"EGAVGA", "EGA", 0, 1},
    {"EGAVGA", "EGA64", 0, 1},
    {"EGAVGA", "EGAMONO", 3, 3},
    {"IBM8514", "IBM8514", 0, 1},
    {"HERC", "HercMono", 0, 0},
    {"ATT", "ATT400", 0, 5},
    {"EGAVGA", "VGA", 0, 2},
    {"PC3270", "PC3270", 0, 0},
};

// Width, height, colours, pages of every mode of every driver.
ModeInfo ModeOf(int driver, int mode) {
  switch (driver) {
    case CGA:
    case MCGA:
      // The four modes have the same geometry and differ only in their colours, which
      // PublishPalette picks by mode number.
      if (mode >= 0 && mode <= 3) return {320, 200, 4, 1, "320 x 200 CGA"};
      if (mode == 4) return {640, 200, 2, 1, "640 x 200 CGA"};
      if (driver == MCGA && mode == 5) return {640, 480, 2, 1, "640 x 480 MCGA"};
      break;
    case EGA:
      if (mode == EGALo) return {640, 200, 16, 4, "640 x 200 EGA"};
      if (mode == EGAHi) return {640, 350, 16, 2, "640 x 350 EGA"};
      break;
    case EGA64:
      if (mode == EGA64Lo) return {640, 200, 16, 1, "640 x 200 EGA"};
      if (mode == EGA64Hi) return {640, 350, 4, 1, "640 x 350 EGA"};
      break;
    case EGAMono:
      if (mode == EGAMonoHi) return {640, 350, 2, 1, "640 x 350 EGA"};
      break;
    case IBM8514:
      if (mode == IBM8514Lo) return {640, 480, 256, 1, "640 x 480 8514"};
      if (mode == IBM8514Hi) return {1024, 768, 256, 1, "1024 x 768 8514"};
      break;
    case VGA:
      if (mode == VGALo) return {640, 200, 16, 4, "640 x 200 VGA"};
      if (mode == VGAMed) return {640, 350, 16, 2, "640 x 350 VGA"};
      if (mode == VGAHi) return {640, 480, 16, 1, "640 x 480 VGA"};
      break;
  }
  // A null name marks a mode the driver does not have. InitGraph, SetGraphMode and GetModeName
  // test the name and nothing else, so every real mode needs one.
  return {0, 0, 0, 0, nullptr};
}

// The adapter of the machine and what it can run.
struct Adapter {
  const char* name;
  int driver, mode;
  std::uint16_t drivers;  // bit n: driver n works on it
};
constexpr std::uint16_t Bit(int n) {
  return static_cast<std::uint16_t>(1u << n);
}
// The first row is the default machine. The mask decides which explicitly requested drivers
// InitGraph accepts: on "EGA" a request for CGA passes and one for VGA gives grNotDetected.
const Adapter kAdapters[] = {
    {"VGA", VGA, VGAHi, Bit(CGA) | Bit(MCGA) | Bit(EGA) | Bit(EGA64) | Bit(VGA)},
    {"EGA", EGA, EGAHi, Bit(CGA) | Bit(EGA) | Bit(EGA64)},
    {"CGA", CGA, CGAHi, Bit(CGA)},
    {"MCGA", MCGA, MCGAHi, Bit(CGA) | Bit(MCGA)},
    {"IBM8514", IBM8514, IBM8514Hi, Bit(CGA) | Bit(MCGA) | Bit(EGA) | Bit(EGA64) | Bit(VGA) | Bit(IBM8514)},
};

// An unset or empty variable gives the first row, and names match in any case. An unknown name
// gives null, which makes both detection and an explicit InitGraph fail with grNotDetected.
const Adapter* MachineAdapter() {
  const char* env = std::getenv("PLOTIX_ADAPTER");
  if (!env || !*env) return &kAdapters[0];
  for (const Adapter& a : kAdapters)
    if (strcasecmp(env, a.name) == 0) return &a;
  return nullptr;
}

// The EGA colour value (bits rgbRGB) as 0x00RRGGBB.
constexpr std::uint32_t EgaRgb(int v) {
  // Bits 0 to 2 add 0xAA to blue, green and red, and bits 3 to 5 add 0x55 to the same channels. So
  // 20 (red plus weak green) gives 0xAA5500, and 56 (the three weak bits) gives 0x555555.
  return ((v & 4 ? 0xAA : 0) + (v & 32 ? 0x55 : 0)) << 16 | ((v & 2 ? 0xAA : 0) + (v & 16 ? 0x55 : 0)) << 8 |
         ((v & 1 ? 0xAA : 0) + (v & 8 ? 0x55 : 0));
}
// Colour 6 maps to 20 rather than 6, which makes it brown instead of dark yellow. Colours 8 to 15
// are 56 to 63, the first eight with all three weak bits added.
constexpr std::uint8_t kDefaultRegs[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
// The four colours of the CGA palettes C0..C3 after the background.
constexpr std::uint32_t kCgaPalettes[4][3] = {
    {0x55FF55, 0xFF5555, 0xFFFF55},
    {0x55FFFF, 0xFF55FF, 0xFFFFFF},
    {0x00AA00, 0xAA0000, 0xAA5500},
    {0x00AAAA, 0xAA00AA, 0xAAAAAA},
};

// Derives the display palette from the registers, the DAC and the background colour. Whatever
// changes one of these must call it afterwards, or the screen keeps the old colours; the pixels
// themselves are not touched.
void PublishPalette() {
  GraphState& g = RasterState();
  VideoMemory& v = Video();
  const int colors = v.colors;
  if (colors == 16) {
    // Two lookups: the colour number selects a register, and the register selects one of the first
    // 64 DAC entries.
    for (int c = 0; c < 16; ++c)
      v.palette[c] = g.dac[g.palette_regs[c] & 63];
  } else if (colors == 256) {
    v.palette = g.dac;
    // Only the published copy of entry 0 is replaced, so the DAC keeps its own entry 0 and a later
    // change of background starts from unspoilt values.
    v.palette[0] = g.dac[g.bk_color];
  } else if (colors == 4) {
    v.palette[0] = kEgaPalette[g.bk_color & 15];
    // For CGA and MCGA the mode number is the palette number; any other driver with four colours
    // gets palette 1.
    const int p = (g.driver == CGA || g.driver == MCGA) ? std::clamp(g.mode, 0, 3) : 1;
    for (int c = 0; c < 3; ++c)
      v.palette[c + 1] = kCgaPalettes[p][c];
  } else {
    v.palette[0] = kEgaPalette[g.bk_color & 15];
    v.palette[1] = 0xFFFFFF;
  }
  Touch();
}

// Reads the colour count from video memory, so the mode must be stored there first. It does not
// publish anything; GraphDefaults calls PublishPalette after it.
void ResetDac() {
  GraphState& g = RasterState();
  g.dac.fill(0);
  if (Video().colors == 256) {
    for (int c = 0; c < 16; ++c)
      g.dac[c] = kEgaPalette[c];
    // A ramp of 16 greys in steps of 0x11, from black at entry 16 to white at entry 31.
    for (int c = 0; c < 16; ++c)
      g.dac[16 + c] = 0x111111u * static_cast<std::uint32_t>(c);
    // A 6 x 6 x 6 colour cube fills entries 32 to 247, with blue changing fastest. Pure red (5, 0,
    // 0) lands at 32 + 5 * 36 = 212. Entries 248 to 255 stay black.
    int i = 32;
    for (int r = 0; r < 6; ++r)
      for (int gr = 0; gr < 6; ++gr)
        for (int b = 0; b < 6; ++b)
          g.dac[i++] = (r * 51u) << 16 | (gr * 51u) << 8 | (b * 51u);
  } else {
    // Entry v holds the colour whose rgbRGB value is v, so a palette register can be used directly
    // as a DAC index.
    for (int v = 0; v < 64; ++v)
      g.dac[v] = EgaRgb(v);
  }
  std::copy(std::begin(kDefaultRegs), std::end(kDefaultRegs), g.palette_regs.begin());
}


// Turns a DOS directory into a host path: the drive letter is dropped and backslashes become
// slashes, so C:\BGI becomes /BGI/. An exact name wins over one that differs in case.
std::string DefaultFilePath(const std::string& dos_dir, const std::string& name) {
  std::string dir;
  const std::size_t start = dos_dir.size() >= 2 && dos_dir[1] == ':' ? 2 : 0;
  for (std::size_t i = start; i < dos_dir.size(); ++i)
    dir.push_back(dos_dir[i] == '\\' ? '/' : dos_dir[i]);
  // An empty directory, or a bare drive such as C:, means the current directory.
  if (dir.empty())
    dir = "./";
  else if (dir.back() != '/')
    dir.push_back('/');
  struct stat st;
  if (stat((dir + name).c_str(), &st) == 0) return dir + name;
  // DOS names know no case: look for the name in any case.
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, name.c_str()) == 0) {
        // The name is copied before closedir, because the directory entry belongs to the open
        // stream.
        std::string found = dir + e->d_name;
        closedir(d);
        return found;
      }
    }
    closedir(d);
  }
  // Nothing matched. The plain path is still returned, and the failure shows up when the caller
  // tries to open it.
  return dir + name;
}

// Driver data: "PXDRIVER", 8 bytes of name, version 1, a count, the driver numbers.
int ParseDriver(std::span<const std::uint8_t> d, bool mark) {
  // Bytes 0 to 7 hold the mark, 8 to 15 the name, 16 the version, 17 the count, and the driver
  // numbers start at 18. The length is tested first, so the fixed part can be read.
  if (d.size() < 18 || std::memcmp(d.data(), "PXDRIVER", 8) != 0 || d[16] != 1) return grInvalidDriver;
  const std::size_t n = d[17];
  if (n == 0 || d.size() < 18 + n) return grInvalidDriver;
  // Each number is checked before any flag is set. A bad block therefore registers nothing, and
  // the numbers can index driver_registered.
  for (std::size_t i = 0; i < n; ++i)
    if (d[18 + i] < 1 || d[18 + i] > 10) return grInvalidDriver;
  if (mark)
    for (std::size_t i = 0; i < n; ++i)
      RasterState().driver_registered[d[18 + i]] = true;
  // Success gives the first driver number, which is at least 1, so callers can tell it from the
  // negative error codes.
  return d[18];
}

bool ServesDriver(std::span<const std::uint8_t> d, int driver) {
  // ParseDriver must accept the data first; the loop below relies on its length check when it
  // reads the count and the numbers. Passing false leaves the registration flags alone.
  if (ParseDriver(d, false) < 0) return false;
  for (std::size_t i = 0; i < d[17]; ++i)
    if (d[18 + i] == driver) return true;
  return false;
}

// Makes page n of the mode as it was set: all zero, the first time it is chosen.
void PageReady(VideoMemory& v, int n) {
  std::vector<std::uint8_t>& page = v.pages[static_cast<std::size_t>(n)];
  const std::size_t size = static_cast<std::size_t>(v.width) * v.height;
  // A page that already has the right size keeps its picture, so switching back to it does not
  // erase it. OpenMode empties the pages, which makes this condition true again for a new mode.
  if (page.size() != size) page.assign(size, 0);
}

// Sets the mode up in video memory and asks the display for a screen.
int OpenMode(int driver, int mode) {
  // The driver and mode must already have been checked with ModeOf. Geometry and colour count are
  // stored before GraphDefaults runs, since the viewport, colours, aspect ratio and DAC are all
  // computed from them.
  const ModeInfo m = ModeOf(driver, mode);
  GraphState& g = RasterState();
  VideoMemory& v = Video();
  v.width = m.width;
  v.height = m.height;
  v.colors = m.colors;
  // The first page made zero in place; the others only when they are first chosen (most runs
  // draw on one page, and a page never chosen was never drawn on).
  v.pages.resize(static_cast<std::size_t>(m.pages));
  for (std::vector<std::uint8_t>& page : v.pages)
    page.clear();
  // Page 0 needs its memory before its address is taken for drawing below.
  PageReady(v, 0);
  v.visual_page = v.active_page = 0;
  v.text_mode = false;
  g.driver = driver;
  g.mode = mode;
  g.width = m.width;
  g.height = m.height;
  g.max_color = m.colors - 1;
  // The drawing routines write through this pointer, so it must be set again whenever the pages
  // are reallocated or another page becomes active.
  g.page = v.Page(0);
  g.active = true;
  GraphDefaults();
  Touch();
  // The display hook is optional; without one the mode lives in memory only. If it refuses, the
  // mode is taken back, so later drawing calls fail in Ready.
  if (ScreenOpen && !ScreenOpen(v)) {
    v.text_mode = true;
    g.active = false;
    Touch();
    return grNotDetected;
  }
  return grOk;
}

}  // namespace

// Replaceable hook that turns the directory given to InitGraph and a file name into a host path.
std::string (*GraphFilePath)(const std::string& dos_dir, const std::string& name) = DefaultFilePath;

// --- Drivers, modes, start and end ------------------------------------------------------------

void DetectGraph(int& driver, int& mode) {
  const Adapter* a = MachineAdapter();
  if (!a) {
    driver = grNotDetected;
    mode = 0;
    RasterState().result = grNotDetected;
    return;
  }
  driver = a->driver;
  mode = a->mode;
}

// Works on copies of driver and mode, and writes both back only on success. On failure the error
// code goes to GraphResult and into driver, while mode keeps the caller's value.
void InitGraph(int& driver, int& mode, const ShortString& path) {
  GraphState& g = RasterState();
  auto fail = [&](int code) {
    g.result = code;
    driver = code;
  };
  // A second InitGraph ends the running session first, even if the new request then fails.
  if (g.active) CloseGraph();
  g.dir = path;
  int d = driver, m = mode;
  // With Detect the caller's mode is ignored and the adapter's own driver and mode are used.
  if (d == Detect) {
    DetectGraph(d, m);
    if (d < 0) return fail(grNotDetected);
  }
  // The range is checked before the number is used as a shift count and as an index into the
  // driver tables.
  if (d < 1 || d > 10) return fail(grInvalidDriver);
  const Adapter* a = MachineAdapter();
  if (!a || !(a->drivers & Bit(d))) return fail(grNotDetected);
  if (!ModeOf(d, m).name) return fail(grInvalidMode);
  // A driver registered from memory needs no file. Otherwise the file must exist and list this
  // very driver number: a valid file for other drivers gives grInvalidDriver.
  if (!g.driver_registered[d]) {
    std::vector<std::uint8_t> data;
    const std::string name = std::string(kDrivers[d].name) + ".ZUL";
    if (!ReadGraphFile(GraphFilePath(g.dir.ToUtf8(), name), data)) return fail(grFileNotFound);
    if (!ServesDriver(data, d)) return fail(grInvalidDriver);
  }
  const int r = OpenMode(d, m);
  if (r != grOk) return fail(r);
  driver = d;
  mode = m;
  g.result = grOk;
}

// Reading the result clears it, so a second call in a row returns grOk. Callers that need the code
// twice must save it.
int GraphResult() {
  const int r = RasterState().result;
  RasterState().result = grOk;
  return r;
}

ShortString GraphErrorMsg(int code) {
  const int driver = RasterState().driver;
  const std::string drv = driver >= 1 && driver <= 10 ? kDrivers[driver].name : "";
  switch (code) {
    case grOk:
      return "No error";
    case grNoInitGraph:
      return "Graphics not initialized (use InitGraph)";
    case grNotDetected:
      return "Graphics hardware not detected";
    case grFileNotFound:
      return "Device driver file not found";
    case grInvalidDriver:
      return "Invalid device driver file";
    case grNoLoadMem:
      return "Not enough memory to load driver";
    case grNoScanMem:
      return "Out of memory in scan fill";
    case grNoFloodMem:
      return "Out of memory in flood fill";
    case grFontNotFound:
      return "Font file not found";
    case grNoFontMem:
      return "Not enough memory to load font";
    case grInvalidMode:
      return "Invalid graphics mode for selected driver";
    case grError:
      return "Graphics error";
    case grIOerror:
      return "Graphics I/O error";
    case grInvalidFont:
      return "Invalid font file";
    case grInvalidFontNum:
      return "Invalid font number";
    case grInvalidVersion:
      return "Invalid file version number";
  }
  return "Graphics error";
}

// Does nothing when no mode is open. Driver registrations and the last driver and mode numbers
// survive, so a later InitGraph can use a registered driver again.
void CloseGraph() {
  GraphState& g = RasterState();
  if (!g.active) return;
  if (ScreenClose) ScreenClose();
  g.active = false;
  ForgetLoadedFonts();
  Video().text_mode = true;
  Touch();
}

// Shows text without ending the session: active stays true, so drawing still reaches the page, and
// SetGraphMode can open a mode again.
void RestoreCrtMode() {
  if (!Ready()) return;
  if (ScreenClose) ScreenClose();
  Video().text_mode = true;
  Touch();
}

void SetGraphMode(int mode) {
  if (!Ready()) return;
  GraphState& g = RasterState();
  // An impossible mode is refused before anything changes. A valid one goes through OpenMode,
  // which blanks the pages and resets the drawing state even if the mode is the current one.
  if (!ModeOf(g.driver, mode).name) {
    g.result = grInvalidMode;
    return;
  }
  const int r = OpenMode(g.driver, mode);
  if (r != grOk) g.result = r;
}

int GetGraphMode() {
  return RasterState().mode;
}
int GetMaxMode() {
  const int driver = RasterState().driver;
  return driver >= 1 && driver <= 10 ? kDrivers[driver].high : 0;
}
ShortString GetDriverName() {
  const int driver = RasterState().driver;
  return driver >= 1 && driver <= 10 ? ShortString(kDrivers[driver].label) : ShortString();
}
ShortString GetModeName(int mode) {
  const ModeInfo m = ModeOf(RasterState().driver, mode);
  return m.name ? ShortString(m.name) : ShortString();
}

// Resets the drawing state but leaves the pixels alone. It needs width, height and max_color of
// the mode in place, and has no Ready check of its own.
void GraphDefaults() {
  GraphState& g = RasterState();
  g.view = {0, 0, g.width - 1, g.height - 1, true};
  g.color = g.max_color;
  g.bk_color = 0;
  g.write_mode = CopyPut;
  g.line = {};
  g.fill = {SolidFill, g.max_color};
  // The user pattern starts solid, so choosing UserFill before SetFillPattern fills like
  // SolidFill.
  std::memset(g.user_pattern, 0xFF, sizeof g.user_pattern);
  g.text = {};
  g.mult_x = g.div_x = g.mult_y = g.div_y = 1;
  g.cp_x = g.cp_y = 0;
  // A 4:3 screen: the y radius of a circle is its x radius times the pixel's width to height.
  g.xasp = static_cast<int>((40000LL * g.height + 3 * g.width / 2) / (3LL * g.width));
  // The ratio is xasp to 10000. At 640 x 480 the line above gives 10000, square pixels; at 640 x
  // 200 it gives 4167, so a circle is less than half as many rows high as it is columns wide.
  g.yasp = 10000;
  // The registers and DAC must be reset before they are published.
  ResetDac();
  PublishPalette();
}

// Only the driver numbers are remembered, as flags. Returns the first number, or an error code
// that is also left for GraphResult.
int RegisterBGIdriver(std::span<const std::uint8_t> driver) {
  const int r = ParseDriver(driver, true);
  if (r < 0) RasterState().result = r;
  return r;
}

int RegisterBGIfont(std::span<const std::uint8_t> font) {
  auto f = ParseStrokeFont(font);
  if (!f) {
    RasterState().result = grInvalidFont;
    return grInvalidFont;
  }
  // The number is read before the move, which leaves f empty.
  const int n = f->number;
  RasterState().fonts[n] = std::move(f);
  // Marks the font as supplied by the program, which is how ForgetRegisteredGraphics tells it from
  // one loaded from a file.
  RasterState().font_from_file[n] = false;
  ++RasterState().font_generation;
  return n;
}

// Undoes registrations from memory: the next InitGraph needs its driver file again. Fonts loaded
// from files stay, and an open mode goes on.
void ForgetRegisteredGraphics() {
  GraphState& g = RasterState();
  for (bool& registered : g.driver_registered)
    registered = false;
  for (int n = 0; n < 11; ++n)
    if (g.fonts[n] && !g.font_from_file[n]) g.fonts[n].reset();
  ++g.font_generation;
}

// --- Screen geometry, pages, palette ----------------------------------------------------------

int GetMaxX() {
  return RasterState().width - 1;
}
int GetMaxY() {
  return RasterState().height - 1;
}
int GetMaxColor() {
  return RasterState().max_color;
}
void GetAspectRatio(int& xasp, int& yasp) {
  xasp = RasterState().xasp;
  yasp = RasterState().yasp;
}

// The corners are inclusive screen coordinates, not relative to the previous viewport. A rectangle
// that leaves the screen or has swapped corners gives grError and keeps the old viewport and pen;
// the clearing and fill code relies on the stored corners lying on the page.
void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  if (!Ready()) return;
  GraphState& g = RasterState();
  x1 = AsInt16(x1), y1 = AsInt16(y1), x2 = AsInt16(x2), y2 = AsInt16(y2);
  if (x1 < 0 || y1 < 0 || x2 >= g.width || y2 >= g.height || x1 > x2 || y1 > y2) {
    g.result = grError;
    return;
  }
  g.view = {x1, y1, x2, y2, clip};
  // The pen is kept relative to the viewport, so this puts it in the new top left corner.
  g.cp_x = g.cp_y = 0;
}

void GetViewSettings(ViewPortType& view) {
  view = RasterState().view;
}

// Clears the whole active page whatever the viewport, which itself stays as set. Zero is written
// rather than the background colour, because the background is shown through palette entry 0.
void ClearDevice() {
  if (!Ready()) return;
  GraphState& g = RasterState();
  std::memset(g.page, 0, static_cast<std::size_t>(g.width) * g.height);
  g.cp_x = g.cp_y = 0;
  Touch();
}

void ClearViewPort() {
  if (!Ready()) return;
  GraphState& g = RasterState();
  // Goes row by row, since a viewport narrower than the screen is not one stretch of memory. Both
  // corners are inclusive, hence the + 1 in the width.
  for (int y = g.view.y1; y <= g.view.y2; ++y)
    std::memset(g.page + y * g.width + g.view.x1, 0, static_cast<std::size_t>(g.view.x2 - g.view.x1 + 1));
  g.cp_x = g.cp_y = 0;
  Touch();
}

void SetActivePage(int page) {
  if (!Ready()) return;
  VideoMemory& v = Video();
  // A page the mode does not have is ignored without setting a result code.
  if (page < 0 || page >= static_cast<int>(v.pages.size())) return;
  PageReady(v, page);
  v.active_page = page;
  // Drawing goes through this pointer, so it has to follow the active page.
  RasterState().page = v.Page(page);
  Touch();
}

void SetVisualPage(int page) {
  if (!Ready()) return;
  VideoMemory& v = Video();
  if (page < 0 || page >= static_cast<int>(v.pages.size())) return;
  // The page may never have been drawn on; it needs its full size before it is shown. The drawing
  // pointer stays on the active page, which allows drawing out of sight.
  PageReady(v, page);
  v.visual_page = page;
  Touch();
}

void SetBkColor(int color) {
  if (!Ready()) return;
  GraphState& g = RasterState();
  g.bk_color = color & (Video().colors == 256 ? 255 : 15);
  // With 16 colours the background is shown through register 0, so SetBkColor(6) stores 20 there.
  // The other modes take bk_color directly in PublishPalette.
  if (Video().colors == 16) g.palette_regs[0] = kDefaultRegs[g.bk_color];
  PublishPalette();
}

int GetBkColor() {
  return RasterState().bk_color;
}

void SetPalette(int color_num, int color) {
  if (!Ready()) return;
  if (Video().colors != 16 || color_num < 0 || color_num > 15) {
    RasterState().result = grError;
    return;
  }
  // Six bits keep the register within the 64 DAC entries that ResetDac fills in 16-colour modes.
  RasterState().palette_regs[color_num] = static_cast<std::uint8_t>(color & 63);
  PublishPalette();
}

void SetAllPalette(const PaletteType& palette) {
  if (!Ready()) return;
  if (Video().colors != 16) {
    RasterState().result = grError;
    return;
  }
  // A negative entry leaves its colour as it is, and a size above 16 is cut to 16.
  for (int c = 0; c < std::min<int>(palette.size, 16); ++c)
    if (palette.colors[c] >= 0)
      RasterState().palette_regs[c] = static_cast<std::uint8_t>(palette.colors[c] & 63);
  PublishPalette();
}

void GetPalette(PaletteType& palette) {
  palette.size = 16;
  for (int c = 0; c < 16; ++c)
    palette.colors[c] = static_cast<std::int8_t>(RasterState().palette_regs[c]);
}

void GetDefaultPalette(PaletteType& palette) {
  palette.size = 16;
  for (int c = 0; c < 16; ++c)
    palette.colors[c] = static_cast<std::int8_t>(kDefaultRegs[c]);
}

void SetRGBPalette(int color_num, int red, int green, int blue) {
  if (!Ready()) return;
  if (color_num < 0 || color_num > 255) {
    RasterState().result = grError;
    return;
  }
  // Scales six bits to eight: 63 becomes 255 and 32 becomes 129. Higher bits are dropped, so 64
  // counts as 0.
  auto c8 = [](int c) { return static_cast<std::uint32_t>((c & 63) * 255 / 63); };
  // The index is a DAC entry, not a colour number. In 16-colour modes colour 6 shows entry 20 by
  // default, so that is the entry to change. Modes with 2 or 4 colours do not show the DAC.
  RasterState().dac[color_num] = c8(red) << 16 | c8(green) << 8 | c8(blue);
  PublishPalette();
}

// --- Drawing state ------------------------------------------------------------------------------

void SetColor(int color) {
  // The colour counts are powers of two, so max_color works as a mask: with 16 colours, 17 becomes
  // 1.
  RasterState().color = color & RasterState().max_color;
}
int GetColor() {
  return RasterState().color;
}
void SetWriteMode(int mode) {
  // Only the low three bits count, and any mode other than XORPut falls back to CopyPut.
  RasterState().write_mode = (mode & 7) == XORPut ? XORPut : CopyPut;
}

void SetLineStyle(int style, std::uint16_t pattern, int thickness) {
  GraphState& g = RasterState();
  // Read from the top bit: solid, two on and two off, a long and a short dash, five on and three
  // off. UserBitLn has no entry here and uses the caller's pattern, which the other styles ignore.
  static constexpr std::uint16_t kPatterns[4] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};
  if (style < SolidLn || style > UserBitLn || (thickness != NormWidth && thickness != ThickWidth)) {
    g.result = grError;
    return;
  }
  g.line = {style, style == UserBitLn ? pattern : kPatterns[style], thickness};
}

void GetLineSettings(LineSettingsType& line) {
  line = RasterState().line;
}

void SetFillStyle(int pattern, int color) {
  GraphState& g = RasterState();
  // The range check lets Bar index kFillPatterns with the stored number; UserFill is the one value
  // Bar handles apart. A bad pattern keeps the old style.
  if (pattern < EmptyFill || pattern > UserFill) {
    g.result = grError;
    return;
  }
  g.fill = {pattern, color & g.max_color};
}

void SetFillPattern(const std::uint8_t pattern[8], int color) {
  GraphState& g = RasterState();
  std::memcpy(g.user_pattern, pattern, 8);
  g.fill = {UserFill, color & g.max_color};
}

void GetFillSettings(FillSettingsType& fill) {
  fill = RasterState().fill;
}
void GetFillPattern(std::uint8_t pattern[8]) {
  std::memcpy(pattern, RasterState().user_pattern, 8);
}

// --- Pen and primitives -----------------------------------------------------------------------

void MoveTo(int x, int y) {
  // The pen may stand outside the viewport; clipping happens when something is drawn.
  RasterState().cp_x = AsInt16(x);
  RasterState().cp_y = AsInt16(y);
}
void MoveRel(int dx, int dy) {
  MoveTo(RasterState().cp_x + dx, RasterState().cp_y + dy);
}
int GetX() {
  return RasterState().cp_x;
}
int GetY() {
  return RasterState().cp_y;
}

// The point is relative to the viewport and clipped. The write mode is ignored: the colour
// replaces the pixel even when XORPut is set.
void PutPixel(int x, int y, int color) {
  if (!Ready()) return;
  const GraphState& g = RasterState();
  const Clip c = CurrentClip();
  x = g.view.x1 + AsInt16(x), y = g.view.y1 + AsInt16(y);
  if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return;
  Plot(x, y, color & g.max_color, false);
  Touch();
}

int GetPixel(int x, int y) {
  if (!Ready()) return 0;
  const GraphState& g = RasterState();
  x = g.view.x1 + AsInt16(x), y = g.view.y1 + AsInt16(y);
  // The limit is the screen and not the clip rectangle, so pixels outside the viewport can be
  // read. Off the screen the answer is 0.
  if (x < 0 || x >= g.width || y < 0 || y >= g.height) return 0;
  return g.page[y * g.width + x];
}

namespace {

// A line in screen coordinates with a 16-bit pattern (bit 15 first), clipped. Drawn from its
// left (or upper) end whatever order the ends come in, so a line redrawn in xor mode with its
// ends swapped takes back exactly its own pixels.
void PatternLine(int x1, int y1, int x2, int y2, int color, bool xor_mode, std::uint16_t pattern,
                 const Clip& c) {
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  // The order is decided along the longer axis; a 45 degree line counts as mainly horizontal and
  // starts at its left end. The pattern therefore starts at the same end too.
  if ((dx >= dy && x1 > x2) || (dx < dy && y1 > y2)) std::swap(x1, x2), std::swap(y1, y2);
  // Rejects lines whose bounding box misses the clip rectangle. The horizontal case below depends
  // on it: the row is known to be inside and the clipped span has at least one pixel.
  if (std::max(x1, x2) < c.x1 || std::min(x1, x2) > c.x2 || std::max(y1, y2) < c.y1 ||
      std::min(y1, y2) > c.y2)
    return;
  GraphState& g = RasterState();
  if (pattern == 0xFFFF && !xor_mode && y1 == y2) {
    const int a = std::max(x1, c.x1), b = std::min(x2, c.x2);
    std::memset(g.page + y1 * g.width + a, color, static_cast<std::size_t>(b - a + 1));
    return;
  }
  const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  const bool inside = std::min(x1, x2) >= c.x1 && std::max(x1, x2) <= c.x2 && std::min(y1, y2) >= c.y1 &&
                      std::max(y1, y2) <= c.y2;
  if (inside) {
    // Wholly inside the clip rectangle: the pen walks the page without tests. The steps along
    // and across the main direction are byte offsets.
    const int width = g.width;
    const bool x_major = dx >= dy;
    const int n = x_major ? dx : dy, d_minor = x_major ? dy : dx;
    // For a mainly horizontal line rising to the right on a 640-pixel row, step is +1 and side is
    // -640.
    const std::ptrdiff_t step = x_major ? sx : sy * width, side = x_major ? sy * width : sx;
    std::uint8_t* p = g.page + y1 * width + x1;
    const auto c8 = static_cast<std::uint8_t>(color);
    // Integer error term; a side step is taken once it is above 0. For dx = 4, dy = 2 it starts at
    // 0 and the pixels are (0,0), (1,0), (2,1), (3,1), (4,2).
    int err = 2 * d_minor - n;
    if (pattern == 0xFFFF && !xor_mode) {
      for (int i = 0; i <= n; ++i) {
        *p = c8;
        if (err > 0) p += side, err -= 2 * n;
        err += 2 * d_minor;
        p += step;
      }
    } else {
      for (int i = 0; i <= n; ++i) {
        // Step i uses pattern bit 15 - (i mod 16), so the pattern repeats every 16 steps along the
        // main axis. Gaps leave the page as it was.
        if (pattern >> (15 - (i & 15)) & 1) *p = xor_mode ? static_cast<std::uint8_t>(*p ^ c8) : c8;
        if (err > 0) p += side, err -= 2 * n;
        err += 2 * d_minor;
        p += step;
      }
    }
    return;
  }
  // Partly visible lines are walked from their true start and tested pixel by pixel. Moving the
  // ends to the clip edge instead would shift both the rounding and the phase of the pattern.
  int x = x1, y = y1;
  if (dx >= dy) {
    int err = 2 * dy - dx;
    for (int i = 0; i <= dx; ++i) {
      if ((pattern >> (15 - (i & 15)) & 1) && x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2)
        Plot(x, y, color, xor_mode);
      if (err > 0) y += sy, err -= 2 * dx;
      err += 2 * dy;
      x += sx;
    }
  } else {
    int err = 2 * dx - dy;
    for (int i = 0; i <= dy; ++i) {
      if ((pattern >> (15 - (i & 15)) & 1) && x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2)
        Plot(x, y, color, xor_mode);
      if (err > 0) x += sx, err -= 2 * dy;
      err += 2 * dx;
      y += sy;
    }
  }
}

// A line with the current style, thickness, colour and write mode; viewport coordinates.
void StyledLine(int x1, int y1, int x2, int y2) {
  const GraphState& g = RasterState();
  const Clip c = CurrentClip();
  // The arguments are cut to 16 bits before the viewport origin is added, so the sums stay small
  // and the line loops stay bounded.
  x1 = g.view.x1 + AsInt16(x1), y1 = g.view.y1 + AsInt16(y1);
  x2 = g.view.x1 + AsInt16(x2), y2 = g.view.y1 + AsInt16(y2);
  const bool xor_mode = g.write_mode == XORPut;
  PatternLine(x1, y1, x2, y2, g.color, xor_mode, g.line.pattern, c);
  if (g.line.thickness == ThickWidth) {
    // Thick lines are three lines side by side across the line's main direction.
    if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
      PatternLine(x1, y1 - 1, x2, y2 - 1, g.color, xor_mode, g.line.pattern, c);
      PatternLine(x1, y1 + 1, x2, y2 + 1, g.color, xor_mode, g.line.pattern, c);
    } else {
      PatternLine(x1 - 1, y1, x2 - 1, y2, g.color, xor_mode, g.line.pattern, c);
      PatternLine(x1 + 1, y1, x2 + 1, y2, g.color, xor_mode, g.line.pattern, c);
    }
  }
  Touch();
}

// The outline of a rectangle in screen coordinates, every pixel once (so xor mode works).
void Outline(int x1, int y1, int x2, int y2, int color, bool xor_mode, std::uint16_t pattern, const Clip& c) {
  // The corners must be ordered. The horizontal edges own the corner pixels and the verticals run
  // between them, so (0,0)-(2,2) takes 3 + 3 + 1 + 1 = 8 pixels. The tests drop edges that would
  // coincide in a flat or narrow rectangle.
  PatternLine(x1, y1, x2, y1, color, xor_mode, pattern, c);
  if (y2 != y1) PatternLine(x1, y2, x2, y2, color, xor_mode, pattern, c);
  if (y2 - y1 > 1) {
    PatternLine(x1, y1 + 1, x1, y2 - 1, color, xor_mode, pattern, c);
    if (x2 != x1) PatternLine(x2, y1 + 1, x2, y2 - 1, color, xor_mode, pattern, c);
  }
}

// 8x8 fill patterns, one byte per row, most significant bit leftmost.
constexpr std::uint8_t kFillPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty: background colour
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // --- lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // /// light slashes
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // /// thick slashes
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // \\\ thick backslashes
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},  // \\\ light backslashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // light hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // heavy cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // interleaving lines
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // widely spaced dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // closely spaced dots
};

inline void Store8(std::uint8_t* p, std::uint64_t v) {
  // Copying bytes allows any alignment of p. The low byte of v comes first in memory on a
  // little-endian machine, which is the layout FillRect builds its words for.
  std::memcpy(p, &v, 8);
}

// Fills a rectangle in screen coordinates (already clipped, corners ordered) with an 8x8
// pattern aligned to the screen: 1 bits in colour, 0 bits in colour 0.
void FillRect(int x1, int y1, int x2, int y2, const std::uint8_t* pattern, int color) {
  GraphState& g = RasterState();
  const std::size_t n = static_cast<std::size_t>(x2 - x1 + 1);
  // Each of the 8 pattern rows laid out once over the bar's width (8 pixels a store, rounded
  // up), then copied row by row. The widest mode has 1024 pixels a row.
  constexpr std::size_t kRow = 1024 + 8;
  // Left uninitialised on purpose of speed; made tells which of the eight rows have been laid out.
  std::uint8_t rows[8][kRow];
  bool made[8] = {};
  // Repeats the colour in all eight bytes, so one AND turns a mask of 0xFF bytes into pixels.
  const std::uint64_t c64 = 0x0101010101010101ULL * static_cast<std::uint8_t>(color);
  // A bar across whole rows is one stretch of the page repeating every 8 rows: the first 8
  // are drawn, and the stretch done so far is copied after itself until the bar is full.
  const bool whole_rows = x1 == 0 && x2 == g.width - 1 && y2 - y1 + 1 > 16;
  const int last_drawn = whole_rows ? y1 + 7 : y2;
  for (int y = y1; y <= last_drawn; ++y) {
    std::uint8_t* row = g.page + y * g.width;
    // The row is chosen by the screen position and not by the distance from the bar's top, so
    // neighbouring bars join without a seam.
    const std::uint8_t bits = pattern[y & 7];
    if (bits == 0xFF || bits == 0) {
      std::memset(row + x1, bits ? color : 0, n);
      continue;
    }
    std::uint8_t* t = rows[y & 7];
    if (!made[y & 7]) {
      made[y & 7] = true;
      // Byte j of the word is the pixel at x1 + j, and the pattern repeats every 8 pixels.
      std::uint64_t word = 0;
      // With x1 = 3 and bits 0x80 the set pixel is where x is a multiple of 8, which is x = 8, so
      // byte 5 of the word becomes 0xFF.
      for (int j = 0; j < 8; ++j)
        if (bits >> (7 - ((x1 + j) & 7)) & 1) word |= std::uint64_t{0xFF} << (8 * j);
      word &= c64;
      // The last store may run up to 7 bytes past n; the 8 spare bytes in kRow take it. Only n
      // bytes are then copied to the page.
      for (std::size_t i = 0; i < n; i += 8)
        Store8(t + i, word);
    }
    std::memcpy(row + x1, t, n);
  }
  if (!whole_rows) return;
  // The bar covers whole rows here, so n equals the screen width and can serve as the row stride.
  std::uint8_t* const start = g.page + static_cast<std::size_t>(y1) * n;
  const std::size_t total = static_cast<std::size_t>(y2 - y1 + 1) * n;
  // The finished part doubles each time: for 200 rows it grows 8, 16, 32, 64, 128, 200. It is a
  // multiple of 8 rows before each copy, which keeps the pattern in phase, and source and target
  // do not overlap.
  for (std::size_t done = 8 * n; done < total;) {
    const std::size_t step = std::min(done, total - done);
    std::memcpy(start + done, start, step);
    done += step;
  }
}

}  // namespace

namespace graph_detail {
// Solid line in screen coordinates that ignores the current style and write mode. It does not call
// Touch, so that is left to the caller.
void RawLine(int x1, int y1, int x2, int y2, int color, const Clip& clip) {
  PatternLine(x1, y1, x2, y2, color, false, 0xFFFF, clip);
}
}  // namespace graph_detail

void Line(int x1, int y1, int x2, int y2) {
  if (!Ready()) return;
  StyledLine(x1, y1, x2, y2);
}

void LineTo(int x, int y) {
  if (!Ready()) return;
  StyledLine(RasterState().cp_x, RasterState().cp_y, x, y);
  // The pen goes to the requested end even if the line was clipped away.
  MoveTo(x, y);
}

void LineRel(int dx, int dy) {
  LineTo(RasterState().cp_x + dx, RasterState().cp_y + dy);
}

void Rectangle(int x1, int y1, int x2, int y2) {
  if (!Ready()) return;
  const GraphState& g = RasterState();
  x1 = g.view.x1 + AsInt16(x1), y1 = g.view.y1 + AsInt16(y1);
  x2 = g.view.x1 + AsInt16(x2), y2 = g.view.y1 + AsInt16(y2);
  // Outline needs ordered corners, and so does the size test for the inner ring.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const Clip c = CurrentClip();
  const bool xor_mode = g.write_mode == XORPut;
  Outline(x1, y1, x2, y2, g.color, xor_mode, g.line.pattern, c);
  if (g.line.thickness == ThickWidth) {
    // A thick border is three nested rings. The inner one is drawn only if the rectangle is at
    // least 3 pixels wide and high; otherwise its corners would cross.
    Outline(x1 - 1, y1 - 1, x2 + 1, y2 + 1, g.color, xor_mode, g.line.pattern, c);
    if (x2 - x1 >= 2 && y2 - y1 >= 2)
      Outline(x1 + 1, y1 + 1, x2 - 1, y2 - 1, g.color, xor_mode, g.line.pattern, c);
  }
  Touch();
}

void Bar(int x1, int y1, int x2, int y2) {
  if (!Ready()) return;
  const GraphState& g = RasterState();
  x1 = g.view.x1 + AsInt16(x1), y1 = g.view.y1 + AsInt16(y1);
  x2 = g.view.x1 + AsInt16(x2), y2 = g.view.y1 + AsInt16(y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const Clip c = CurrentClip();
  // Clipping beforehand is required, since FillRect writes to the page without any test.
  x1 = std::max(x1, c.x1), y1 = std::max(y1, c.y1), x2 = std::min(x2, c.x2), y2 = std::min(y2, c.y2);
  if (x1 > x2 || y1 > y2) return;
  const std::uint8_t* pattern = g.fill.pattern == UserFill ? g.user_pattern : kFillPatterns[g.fill.pattern];
  FillRect(x1, y1, x2, y2, pattern, g.fill.color);
  Touch();
}

void Bar3D(int x1, int y1, int x2, int y2, int depth, bool top) {
  if (!Ready()) return;
  Bar(x1, y1, x2, y2);
  // Bar and Rectangle order their own copies of the corners; the depth lines below need x2 on the
  // right and y1 at the top as well.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The depth edges rise 3 pixels for every 4 to the right: a depth of 20 goes up 15.
  const int dy = depth * 3 / 4;
  Rectangle(x1, y1, x2, y2);
  if (top) {
    Line(x1, y1, x1 + depth, y1 - dy);
    Line(x1 + depth, y1 - dy, x2 + depth, y1 - dy);
  }
  // Without depth there is no side face to draw. The edge from the top right corner belongs to the
  // top face and is drawn only with it.
  if (depth) {
    Line(x2 + depth, y1 - dy, x2 + depth, y2 - dy);
    Line(x2, y2, x2 + depth, y2 - dy);
    if (top) Line(x2, y1, x2 + depth, y1 - dy);
  }
}

namespace {

// An ellipse outline around (cx, cy) in screen coordinates, clipped.
void Ellipse(int cx, int cy, int rx, int ry, int color, const Clip& c) {
  auto plot = [&](int x, int y) {
    if (x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2) Plot(x, y, color, false);
  };
  // One computed point gives four by symmetry. Points on an axis are plotted twice, which does no
  // harm because the pixels are replaced and not xored.
  auto plot4 = [&](long long x, long long y) {
    plot(cx + static_cast<int>(x), cy + static_cast<int>(y));
    plot(cx - static_cast<int>(x), cy + static_cast<int>(y));
    plot(cx + static_cast<int>(x), cy - static_cast<int>(y));
    plot(cx - static_cast<int>(x), cy - static_cast<int>(y));
  };
  // A zero radius leaves a straight line, or one point if both are zero. The loops below are meant
  // for positive radii.
  if (rx <= 0 || ry <= 0) {
    RawLine(cx - std::max(rx, 0), cy - std::max(ry, 0), cx + std::max(rx, 0), cy + std::max(ry, 0), color, c);
    return;
  }
  // 64 bits are needed: the terms grow with the cube of the radius, which can reach 32768 or more.
  const long long a2 = 1LL * rx * rx, b2 = 1LL * ry * ry, two_a2 = 2 * a2, two_b2 = 2 * b2;
  // Where the slope is above -1: step y, sometimes x.
  long long x = rx, y = 0, x_change = b2 * (1 - 2LL * rx), y_change = a2, err = 0;
  long long stop_x = two_b2 * rx, stop_y = 0;
  // Starts at (rx, 0), with err holding b2*x*x + a2*y*y - a2*b2, which is 0 on the curve. stop_x
  // and stop_y are 2*b2*x and 2*a2*y; where they cross, the other axis becomes the better one to
  // step along.
  while (stop_x >= stop_y) {
    plot4(x, y);
    ++y;
    stop_y += two_a2;
    err += y_change;
    y_change += two_a2;
    // Moves x inwards when that brings the point nearer the curve. For radii 5 and 5 the points
    // are (5,0), (5,1), (5,2), then (4,3), where err is 0 again.
    if (2 * err + x_change > 0) {
      --x;
      stop_x -= two_b2;
      err += x_change;
      x_change += two_b2;
    }
  }
  // The rest: step x, sometimes y.
  x = 0, y = ry, x_change = b2, y_change = a2 * (1 - 2LL * ry), err = 0, stop_x = 0, stop_y = two_a2 * ry;
  // Starts again at the top (0, ry) with the roles of x and y exchanged, and runs down to where
  // the first arc ended.
  while (stop_x <= stop_y) {
    plot4(x, y);
    ++x;
    stop_x += two_b2;
    err += x_change;
    x_change += two_b2;
    if (2 * err + y_change > 0) {
      --y;
      stop_y -= two_a2;
      err += y_change;
      y_change += two_a2;
    }
  }
}

}  // namespace

void Circle(int x, int y, int radius) {
  if (!Ready()) return;
  const GraphState& g = RasterState();
  const Clip c = CurrentClip();
  x = g.view.x1 + AsInt16(x), y = g.view.y1 + AsInt16(y);
  // A negative radius draws the same circle as its positive value.
  radius = std::abs(AsInt16(radius));
  // Corrects for the pixel shape, rounding to nearest: at 640 x 200, with xasp 4167, radius 100
  // gives a y radius of 42.
  auto ry = [&](int r) { return static_cast<int>((1LL * r * g.xasp + g.yasp / 2) / g.yasp); };
  Ellipse(x, y, radius, ry(radius), g.color, c);
  // Thick circles are three rings one pixel apart in radius, each with its own y radius. The inner
  // ring is skipped for radius 0, which has nothing inside it.
  if (g.line.thickness == ThickWidth) {
    if (radius > 0) Ellipse(x, y, radius - 1, ry(radius - 1), g.color, c);
    Ellipse(x, y, radius + 1, ry(radius + 1), g.color, c);
  }
  Touch();
}

}  // namespace platform
