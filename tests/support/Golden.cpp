/*
 * Cuts rectangles out of the emulated screen or a given picture, and compares such images with
 * stored reference PNGs by size and colour index. Both Region overloads end in the same clipping
 * copy. MatchesGolden either writes the reference, when the environment asks for it, or reads it
 * and compares. A mismatch leaves pictures under the output directory, and the failure message
 * names their paths.
 */
#include "support/Golden.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/video/Video.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

// The rectangle of width x height pixels; what lies outside them is colour 0.
platform::IndexedImage Cut(const std::uint8_t* pixels, int width, int height, std::vector<std::uint32_t> palette,
                           int x, int y, int w, int h) {
  platform::IndexedImage img;
  img.width = w;
  img.height = h;
  img.palette = std::move(palette);
  // Zeroing everything first lets the loop skip source positions outside the picture. With x = -2
  // and w = 5, columns 0 and 1 stay 0 and column 2 takes source column 0. w and h must not be
  // negative, since the casts would turn them into huge sizes.
  img.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (x + i >= 0 && x + i < width && y + j >= 0 && y + j < height)
        img.pixels[static_cast<std::size_t>(j) * w + i] = pixels[(y + j) * width + x + i];
  return img;
}

}  // namespace

platform::IndexedImage Region(int x, int y, int w, int h) {
  platform::VideoMemory& v = platform::Video();
  return Cut(v.Page(v.active_page), v.width, v.height, {platform::kEgaPalette.begin(), platform::kEgaPalette.end()},
             x, y, w, h);
}

platform::IndexedImage Region(const platform::IndexedImage& picture, int x, int y, int w, int h) {
  return Cut(picture.pixels.data(), picture.width, picture.height, picture.palette, x, y, w, h);
}

std::string GoldenPath(const std::string& suite, const std::string& name) {
  return std::string(PLOTIX_GOLDEN_DIR) + "/" + suite + "/" + name + ".png";
}

// The result has no extension: the caller appends ".png", ".actual.png" or ".diff.png".
std::string GoldenOutPath(const std::string& suite, const std::string& name) {
  return std::string(PLOTIX_GOLDEN_OUT) + "/" + suite + "/" + name;
}

testing::AssertionResult MatchesGolden(const std::string& suite, const std::string& name,
                                       const platform::IndexedImage& actual) {
  const std::string ref = GoldenPath(suite, name);
  std::string error;
  // Checked before the update branch, so that an empty picture cannot replace a good reference.
  if (actual.pixels.empty()) return testing::AssertionFailure() << name << ": no picture to compare";
  if (const char* update = std::getenv("PLOTIX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    fs::create_directories(fs::path(ref).parent_path());
    if (!platform::WriteIndexedPng(ref, actual, &error)) return testing::AssertionFailure() << error;
    return testing::AssertionSuccess() << "written " << ref;
  }
  platform::IndexedImage expected;
  const bool have = platform::ReadIndexedPng(ref, expected, &error);
  // The sizes need their own check: a 4x2 and a 2x4 image can hold the same eight indices in a
  // row.
  if (have && expected.width == actual.width && expected.height == actual.height &&
      expected.pixels == actual.pixels)
    return testing::AssertionSuccess();

  const std::string out = GoldenOutPath(suite, name);
  fs::create_directories(fs::path(out).parent_path());
  platform::WriteIndexedPng(out + ".actual.png", actual);
  std::ostringstream msg;
  msg << suite << "/" << name << " differs from " << ref << "; what the test saw: " << out << ".actual.png";
  if (!have) {
    return testing::AssertionFailure() << msg.str() << " (no reference: " << error
                                       << "; PLOTIX_UPDATE_GOLDEN=1 writes it)";
  }
  // With an error code the copy does not throw, so a failed copy still ends in the comparison's
  // own message.
  std::error_code ec;
  fs::copy_file(ref, out + ".png", fs::copy_options::overwrite_existing, ec);
  // Must return before the loop below, which uses one index for both pixel arrays.
  if (expected.width != actual.width || expected.height != actual.height) {
    return testing::AssertionFailure() << msg.str() << " (size " << actual.width << "x" << actual.height
                                       << ", reference " << expected.width << "x" << expected.height << ")";
  }
  platform::IndexedImage diff;
  diff.width = actual.width;
  diff.height = actual.height;
  diff.palette = {0x000000, 0xFFFFFF};
  diff.pixels.assign(actual.pixels.size(), 0);
  std::size_t count = 0, first = 0;
  for (std::size_t i = 0; i < actual.pixels.size(); ++i)
    if (actual.pixels[i] != expected.pixels[i]) {
      // True only at the first difference, so first keeps the lowest index.
      if (count++ == 0) first = i;
      diff.pixels[i] = 1;
    }
  platform::WriteIndexedPng(out + ".diff.png", diff);
  // The index is turned back into column and row: at width 320, index 650 is reported as 10, 2.
  return testing::AssertionFailure() << msg.str() << "; " << count << " pixels differ, the first at "
                                     << first % actual.width << ", " << first / actual.width << " (reference "
                                     << int(expected.pixels[first]) << ", actual " << int(actual.pixels[first])
                                     << "); the difference: " << out << ".diff.png";
}

}  // namespace e2e
