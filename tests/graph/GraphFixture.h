#pragma once
// Start-up of the rasterizer for the tests: linked-in drivers and fonts registered, the
// other files taken from the build directory, no display installed.
#include <gtest/gtest.h>

#include "platform/graph/Graph.h"
#include "platform/video/Video.h"

namespace graph_test {

inline void RegisterLinkedIn() {
  platform::RegisterBGIdriver(platform::CGADriverData());
  platform::RegisterBGIdriver(platform::EGAVGADriverData());
  platform::RegisterBGIfont(platform::SmallFontData());
  platform::RegisterBGIfont(platform::TriplexFontData());
}

// Enters a mode; the result code of InitGraph.
inline int StartGraph(int driver = platform::VGA, int mode = platform::VGAMed) {
  RegisterLinkedIn();
  platform::InitGraph(driver, mode, PLOTIX_ZUL_DIR);
  return platform::GraphResult();
}

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(StartGraph(), platform::grOk); }
  void TearDown() override { platform::CloseGraph(); }
};

}  // namespace graph_test
