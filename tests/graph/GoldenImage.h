#pragma once
// Golden images of the rasterizer tests: regions of the active page compared, colour index by
// colour index, with reviewed indexed PNGs (EGA palette) in tests/golden/graph, through the
// shared comparison of tests/support (support/Golden.h: where a mismatch goes, how references
// are refreshed).
#include <string>

#include "platform/png/Png.h"
#include "support/Golden.h"

namespace graph_test {

// Empty when the region equals the reference, else a description of the first difference.
std::string CompareGolden(const std::string& name, const platform::IndexedImage& actual);

}  // namespace graph_test
