/*
 * Puts the graphics system into a known in-memory state for a test and reads back what was drawn.
 * A start sets the adapter and the command line first, then rebuilds the font table, and runs
 * SetGraph last. Tests then draw, copy a rectangle with Region and hand it to MatchesGolden.
 */
#include "GfxTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "gfx/SetGraph.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "util/FilesPaths.h"
#include "support/Golden.h"

namespace gfxtest {

void SetSwitches(const std::vector<std::string>& switches) {
  // Static storage keeps the strings alive after the return, until the next call replaces them.
  static std::vector<std::string> args;
  args.assign({"plotix"});
  args.insert(args.end(), switches.begin(), switches.end());
  std::vector<const char*> argv;
  for (const std::string& a : args)
    argv.push_back(a.c_str());
  platform::SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

void StartGraphics(const std::vector<std::string>& switches, const char* adapter) {
  platform::InitHeap();
  setenv("PLOTIX_ADAPTER", adapter, 1);
  SetSwitches(switches);
  util::InitFilesPaths();
  // Emptied first because one process may start graphics many times, and InitGraphSupport fills
  // the table again.
  util::ListFree(gfx::FontTable);
  gfx::InitGraphSupport();
  // Set after InitGraphSupport, which chooses a BgiDir of its own.
  gfx::BgiDir = platform::DosPathOf(ZUL_DIR);
  gfx::RegisterLinkedGraphics();
  gfx::SetGraph();
}

platform::IndexedImage Region(int x, int y, int w, int h) {
  platform::VideoMemory& v = platform::Video();
  platform::IndexedImage img;
  img.width = w;
  img.height = h;
  img.palette.assign(platform::kEgaPalette.begin(), platform::kEgaPalette.end());
  const std::uint8_t* page = v.Page(v.active_page);
  // Pixels past the right or bottom edge become 0, so the image has w * h entries; x and y must
  // not be negative.
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx)
      img.pixels.push_back(xx < v.width && yy < v.height ? page[yy * v.width + xx] : 0);
  return img;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const platform::IndexedImage& image) {
  return e2e::MatchesGolden("gfx", name, image);
}

}  // namespace gfxtest
