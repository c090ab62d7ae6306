#pragma once
// Indexed PNG files: screenshots of the adapter's shown page and the reference images of the
// golden tests. Pixels are colour indexes, one byte each in memory; the file holds them at the
// smallest bit depth that fits the palette (1, 2, 4 or 8 bits).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/Video.h"

namespace platform {

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;    // pixels[y * width + x]
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
};

// Writes the image; false (and a message in `error`) when the file cannot be written or an
// index lies outside the palette.
bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string* error = nullptr);
// Reads an indexed (palette) PNG; false for any other kind of file, with a message.
bool ReadIndexedPng(const std::string& path, IndexedImage& image, std::string* error = nullptr);

// The shown (visual) page of the adapter at the mode's size with the mode's palette; the
// mouse cursor is not in video memory and so never in the picture.
IndexedImage ShownPage(const VideoMemory& video);
bool WriteScreenshot(const std::string& path, const VideoMemory& video, std::string* error = nullptr);

}  // namespace platform
