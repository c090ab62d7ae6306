#pragma once
// State of the rasterizer shared by its source files (only this folder includes it).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graph/Graph.h"
#include "platform/graph/private/StrokeFont.h"
#include "platform/types/ShortString.h"
#include "platform/video/Video.h"

namespace platform::graph_detail {

struct ModeInfo {
  int width, height, colors, pages;
  const char* name;
};

struct GraphState {
  bool active = false;  // between InitGraph and CloseGraph
  int result = grOk;
  int driver = 0, mode = 0;
  ShortString dir;  // driver directory as given (DOS form); a ShortString keeps the record
                   // constant-initialisable with every compiler
  bool driver_registered[11] = {};

  // Geometry of the mode, cached from Video().
  int width = 640, height = 350, max_color = 15;
  std::uint8_t* page = nullptr;  // active page

  ViewPortType view;
  int color = 15, bk_color = 0;
  int write_mode = CopyPut;
  LineSettingsType line;
  FillSettingsType fill;
  std::uint8_t user_pattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  TextSettingsType text;
  int mult_x = 1, div_x = 1, mult_y = 1, div_y = 1;
  int cp_x = 0, cp_y = 0;
  int xasp = 10000, yasp = 10000;

  std::array<std::uint8_t, 16> palette_regs{};
  std::array<std::uint32_t, 256> dac{};  // 0x00RRGGBB

  // Stroked fonts 1..10: registered from the program or loaded from files.
  std::unique_ptr<StrokeFont> fonts[11];
  bool font_from_file[11] = {};  // forgotten by CloseGraph; registered fonts stay
  std::uint32_t font_generation = 0;  // changes whenever a font comes or goes (glyph caches)
};

// A driver or font file read whole; false for a missing file, one that is not a regular file
// (never waited for) or one larger than any such file can be.
inline constexpr long kMaxGraphFileBytes = 4L << 20;
bool ReadGraphFile(const std::string& path, std::vector<std::uint8_t>& out);

// The one rasterizer state, constant-initialised (no start-up order to mind), reached inline:
// pixel loops must not pay a call per pixel for it.
extern constinit GraphState g_state;
inline GraphState& RasterState() {
  return g_state;
}

// Clipping rectangle in screen coordinates: the viewport when clipping is on, else the screen.
struct Clip {
  int x1, y1, x2, y2;
};
inline Clip CurrentClip() {
  const GraphState& g = RasterState();
  if (g.view.clip) return {g.view.x1, g.view.y1, g.view.x2, g.view.y2};
  return {0, 0, g.width - 1, g.height - 1};
}

inline void Touch() {
  ++Video().generation;
}

// One pixel in screen coordinates, already known to be inside the clip rectangle.
inline void Plot(int x, int y, int c, bool xor_mode) {
  std::uint8_t& p = RasterState().page[y * RasterState().width + x];
  p = xor_mode ? static_cast<std::uint8_t>(p ^ c) : static_cast<std::uint8_t>(c);
}

// Solid line in screen coordinates, clipped to clip; copy mode, thickness 1. The same pixels
// as the unclipped line.
void RawLine(int x1, int y1, int x2, int y2, int color, const Clip& clip);

// Text output of Text.cpp.
void DrawText(int x, int y, const ShortString& text);
void ForgetLoadedFonts();

}  // namespace platform::graph_detail
