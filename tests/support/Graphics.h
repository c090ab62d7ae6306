#pragma once
// What the tests of the graphics and the layers above share: a command line, a graphics start
// in memory (no screen), and golden-image comparison of screen regions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "support/Golden.h"
#include "platform/video/Video.h"

namespace gfxtest {

// Sets the program's command line to the switches (the program name comes first).
void SetSwitches(const std::vector<std::string>& switches);

// Starts the machine parts the graphics need (heap, files and paths, the font table, the
// linked-in drivers and fonts) and runs SetGraph with the switches on the given adapter.
// BgiDir is the directory the build wrote the driver and font files into.
void StartGraphics(const std::vector<std::string>& switches = {}, const char* adapter = "VGA");

// The rectangle x, y, w, h of the active page (support/Golden.h).
using e2e::Region;

// Compares an image with tests/golden/gfx/<name>.png, colour index for colour index.
// PLOTIX_UPDATE_GOLDEN=1 writes the reference instead. On a mismatch the actual image is
// written beside the test binary as <name>.actual.png.
::testing::AssertionResult MatchesGolden(const std::string& name, const platform::IndexedImage& image);

}  // namespace gfxtest
