/*
 * Moves rectangles of colour indexes between the active video page, indexed PNG files and the
 * shared golden comparison. Capture reads the page into an IndexedImage, and CompareGolden passes
 * such an image on with the EGA palette, turning the verdict into a string that is empty on a
 * match. WriteIndexedPng and ReadIndexedPng work on files through libpng and return false when the
 * file cannot be opened or libpng reports an error.
 */
#include "GoldenImage.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/video/Video.h"
#include "support/Golden.h"

namespace graph_test {

bool WriteIndexedPng(const std::string& path, const IndexedImage& image) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a nonzero value, so this branch releases its
  // structures and closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, image.width, image.height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    // Palette entries hold red, green and blue from the high byte down: 0xAA5500 gives AA, 55, 00.
    const std::uint32_t c = platform::kEgaPalette[i];
    palette[i] = {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)};
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  // Two pixels share a byte at depth 4, and an odd width rounds up: 5 pixels take 3 bytes.
  std::vector<png_byte> row((image.width + 1) / 2);
  for (int y = 0; y < image.height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < image.width; ++x) {
      const int v = image.pixels[y * image.width + x] & 15;
      // The left pixel of a pair takes the high four bits: indexes 3 and 10 pack to 0x3A. As the
      // bits are ORed in, the row has to be cleared first.
      row[x / 2] |= static_cast<png_byte>(x % 2 ? v : v << 4);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

bool ReadIndexedPng(const std::string& path, IndexedImage& image) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  // Indexes one byte each, whatever the stored depth.
  png_set_packing(png);
  // Has to follow the packing request and precede the first row, so that rows are delivered
  // unpacked.
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  for (int y = 0; y < image.height; ++y)
    png_read_row(png, image.pixels.data() + y * image.width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

IndexedImage Capture(int x, int y, int w, int h) {
  platform::VideoMemory& v = platform::Video();
  // Starts at 0, which is what pixels of a region beyond the page edge keep.
  IndexedImage img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 0)};
  const std::uint8_t* page = v.Page(v.active_page);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (x + i >= 0 && x + i < v.width && y + j >= 0 && y + j < v.height)
        img.pixels[j * w + i] = page[(y + j) * v.width + x + i];
  return img;
}

std::string CompareGolden(const std::string& name, const IndexedImage& actual) {
  platform::IndexedImage image;
  image.width = actual.width;
  image.height = actual.height;
  image.pixels = actual.pixels;
  image.palette.assign(platform::kEgaPalette.begin(), platform::kEgaPalette.end());
  const testing::AssertionResult r = e2e::MatchesGolden("graph", name, image);
  return r ? std::string() : std::string(r.message());
}

}  // namespace graph_test
