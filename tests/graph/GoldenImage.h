#pragma once
// Golden images of the rasterizer tests: regions of the active page compared, colour index by
// colour index, with reviewed indexed PNGs (EGA palette) in tests/golden/graph, through the
// shared comparison of tests/support (support/Golden.h: where a mismatch goes, how references
// are refreshed).
#include <cstdint>
#include <string>
#include <vector>

namespace graph_test {

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // colour index per pixel, row by row
};

bool WriteIndexedPng(const std::string& path, const IndexedImage& image);
bool ReadIndexedPng(const std::string& path, IndexedImage& image);

// The region (x, y, w, h) of the active page.
IndexedImage Capture(int x, int y, int w, int h);

// Empty when the region equals the reference, else a description of the first difference.
std::string CompareGolden(const std::string& name, const IndexedImage& actual);

}  // namespace graph_test
