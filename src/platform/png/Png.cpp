/*
 * Converts between colour-index images in memory and palette PNG files, and turns the adapter's
 * shown page into such an image. A write checks the image, builds the palette and row buffers,
 * then packs pixels row by row; a read checks the signature and header, then unpacks the rows the
 * same way round. Both public functions own the file, buffers and libpng structures, while the
 * guarded helpers between them and the libpng calls turn an error jump into an ordinary return
 * value, so cleanup runs on either outcome. A screenshot is the page capture followed by the
 * write.
 */
#include "platform/png/Png.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace platform {

namespace {
// Lets the early returns below close the file without a call of their own; unique_ptr skips it
// when fopen gave null.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Yields false even when the caller passed no error string, so a check can report and return in
// one statement.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// PNG palette images allow just these depths, so sizes in between round up: 5 colours take 4 bits,
// 17 take 8.
int DepthFor(std::size_t colours) {
  return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}
}  // namespace

namespace {
// libpng reports errors by longjmp: the functions holding setjmp below own nothing and keep
// no locals alive across the calls, all work is done in these helpers.
void WriteBody(png_structp png, png_infop info, std::FILE* f, const IndexedImage& image,
               std::vector<png_color>& plte, std::vector<png_byte>& row) {
  const int depth = DepthFor(image.palette.size());
  const int per_byte = 8 / depth;
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
               depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    // Pixels are OR-ed in below, so bits of the previous row would otherwise remain; it also
    // leaves the padding of the last byte zero.
    std::fill(row.begin(), row.end(), 0);
    const std::uint8_t* src = &image.pixels[static_cast<std::size_t>(y) * image.width];
    for (int x = 0; x < image.width; ++x) {
      // The leftmost pixel takes the highest bits. At depth 2, x = 5 falls in byte 1 with shift 8
      // - 2 * (1 + 1) = 4.
      const int shift = 8 - depth * (x % per_byte + 1);
      row[x / per_byte] |= static_cast<png_byte>(src[x] << shift);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
}

bool GuardedWrite(png_structp png, png_infop info, std::FILE* f, const IndexedImage& image,
                  std::vector<png_color>& plte, std::vector<png_byte>& row) {
  // setjmp returns 0 at first; an error inside WriteBody jumps back here with a nonzero value.
  // This frame must stay active while WriteBody runs.
  if (setjmp(png_jmpbuf(png))) return false;
  WriteBody(png, info, f, image, plte, row);
  return true;
}

// Returns an error text, empty on success.
const char* ReadBody(png_structp png, png_infop info, std::FILE* f, IndexedImage& image,
                     std::vector<png_byte>& row) {
  png_init_io(png, f);
  // ReadIndexedPng has already consumed the 8 signature bytes, so libpng must not look for them
  // again.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const int colour_type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const auto width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  // The row loop makes a single pass, which suits non-interlaced files alone. The size limit comes
  // before the pixel buffer is allocated and caps it at 8192 * 8192 bytes.
  if (colour_type != PNG_COLOR_TYPE_PALETTE || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE ||
      width == 0 || height == 0 || width > 8192 || height > 8192)
    return "is not a plain indexed PNG";
  png_colorp plte = nullptr;
  int n = 0;
  // The entries belong to the info structure, so they are copied before the caller destroys it.
  png_get_PLTE(png, info, &plte, &n);
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.palette.clear();
  for (int i = 0; i < n; ++i)
    image.palette.push_back(std::uint32_t{plte[i].red} << 16 | std::uint32_t{plte[i].green} << 8 |
                            plte[i].blue);
  image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  row.resize(png_get_rowbytes(png, info));
  const int per_byte = 8 / depth;
  // Removes the neighbouring pixels after the shift: depth 4 gives 15, depth 8 gives 255.
  const int mask = (1 << depth) - 1;
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (png_uint_32 x = 0; x < width; ++x) {
      const int shift = 8 - depth * (static_cast<int>(x) % per_byte + 1);
      image.pixels[y * width + x] = static_cast<std::uint8_t>((row[x / per_byte] >> shift) & mask);
    }
  }
  return "";
}

const char* GuardedRead(png_structp png, png_infop info, std::FILE* f, IndexedImage& image,
                        std::vector<png_byte>& row) {
  // By the time a row proves damaged, the image may already have its new size, palette and some
  // pixels; after a failure its contents don't count.
  if (setjmp(png_jmpbuf(png))) return "is damaged";
  return ReadBody(png, info, f, image, row);
}
}  // namespace

bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
    return Fail(error, "bad image size");
  if (image.palette.empty() || image.palette.size() > 256) return Fail(error, "bad palette");
  // The depth follows from the palette size, so a larger index could spill into the next pixel's
  // bits: 5 needs three bits, but a 4-colour palette gives two.
  for (std::uint8_t p : image.pixels)
    if (p >= image.palette.size()) return Fail(error, "pixel index outside the palette");
  const int per_byte = 8 / DepthFor(image.palette.size());
  // Rounds up to whole bytes: 10 pixels at 1 bit need 2. The buffers live here, outside the
  // helpers an error jump leaves, so their destructors still run.
  std::vector<png_byte> row(static_cast<std::size_t>((image.width + per_byte - 1) / per_byte));
  std::vector<png_color> plte(image.palette.size());
  for (std::size_t i = 0; i < plte.size(); ++i) {
    plte[i].red = static_cast<png_byte>(image.palette[i] >> 16);
    plte[i].green = static_cast<png_byte>(image.palette[i] >> 8);
    plte[i].blue = static_cast<png_byte>(image.palette[i]);
  }

  // Opening truncates an existing file, hence after the image checks: a rejected image leaves the
  // old file as it was.
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return Fail(error, "cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return Fail(error, "out of memory");
  }
  const bool ok = GuardedWrite(png, info, f.get(), image, plte, row);
  png_destroy_write_struct(&png, &info);
  // The closer ignores the result of fclose, so buffered bytes are flushed here, where a failed
  // write can still be reported.
  if (!ok || std::fflush(f.get()) != 0) return Fail(error, "cannot write " + path);
  return true;
}

bool ReadIndexedPng(const std::string& path, IndexedImage& image, std::string* error) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return Fail(error, "cannot open " + path);
  png_byte sig[8];
  if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0)
    return Fail(error, path + " is not a PNG file");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Fail(error, "out of memory");
  }
  std::vector<png_byte> row;
  const std::string why = GuardedRead(png, info, f.get(), image, row);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!why.empty()) return Fail(error, path + " " + why);
  return true;
}

IndexedImage ShownPage(const VideoMemory& video) {
  IndexedImage image;
  image.width = video.width;
  image.height = video.height;
  const std::size_t n = static_cast<std::size_t>(video.width) * video.height;
  if (video.visual_page >= 0 && video.visual_page < static_cast<int>(video.pages.size()) &&
      video.pages[video.visual_page].size() >= n)
    image.pixels.assign(video.Visual(), video.Visual() + n);
  else
    image.pixels.assign(n, 0);  // no graphics page: a black screen
  // Keeps the count within 2 to 256, a range WriteIndexedPng accepts; the adapter's palette must
  // hold at least this many entries.
  const int colours = video.colors < 2 ? 2 : video.colors > 256 ? 256 : video.colors;
  image.palette.assign(video.palette.begin(), video.palette.begin() + colours);
  // Indexes above the mode's highest colour cannot be shown; clamp them into the palette.
  for (std::uint8_t& p : image.pixels)
    if (p >= colours) p = static_cast<std::uint8_t>(p % colours);
  return image;
}

bool WriteScreenshot(const std::string& path, const VideoMemory& video, std::string* error) {
  return WriteIndexedPng(path, ShownPage(video), error);
}

}  // namespace platform
