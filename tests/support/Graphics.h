#pragma once
// What the tests of the graphics and the layers above share: the graphics started in memory
// (no screen) on the machine fixture as the program starts them, and golden-image comparison
// of screen regions.
//
//   class DrawTest : public gfxtest::GraphicsTest {
//     void SetUp() override { StartGraphics({}); }
//   };
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/png/Png.h"
#include "platform/video/Video.h"
#include "support/Golden.h"
#include "support/Machine.h"

namespace gfxtest {

class GraphicsTest : public e2e::MachineTest {
 protected:
  // Files and paths, the font table and the linked-in drivers and fonts started through their
  // modules, then SetGraph with the switches on the given adapter. BgiDir is the directory the
  // build wrote the driver and font files into. A test may start again with other switches.
  void StartGraphics(const std::vector<std::string>& switches = {}, const char* adapter = "VGA");
};

template <typename Param>
class GraphicsTestWithParam : public GraphicsTest, public testing::WithParamInterface<Param> {};

// The rectangle x, y, w, h of the active page (support/Golden.h).
using e2e::Region;

// Compares an image with tests/golden/gfx/<name>.png, colour index for colour index.
// PLOTIX_UPDATE_GOLDEN=1 writes the reference instead. On a mismatch the actual image is
// written beside the test binary as <name>.actual.png.
::testing::AssertionResult MatchesGolden(const std::string& name, const platform::IndexedImage& image);

}  // namespace gfxtest
