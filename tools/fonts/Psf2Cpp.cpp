// Build-time generator: turns a PC screen font (PSF version 1, gzip-compressed, 8 pixels wide
// and 8 high) into the C++ table of the 8x8 bitmap font, one glyph per CP866 code.
// The font's own Unicode table places each glyph; a code the table does not name takes the
// glyph at its own position, which for the console-data "Cyr_a8x8" font is the CP866 layout.
//
// Usage: plotix_psf2cpp FONT.psf.gz OUT.cpp
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/types/Cp866.h"

namespace {

bool ReadGzip(const char* path, std::vector<std::uint8_t>& out) {
  gzFile f = gzopen(path, "rb");
  if (!f) return false;
  std::uint8_t buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0)
    out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return n == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT.psf.gz OUT.cpp\n", argv[0]);
    return 2;
  }
  std::vector<std::uint8_t> d;
  if (!ReadGzip(argv[1], d) || d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) {
    std::fprintf(stderr, "%s: not a PSF1 font\n", argv[1]);
    return 1;
  }
  const int mode = d[2], height = d[3];
  const int count = (mode & 1) ? 512 : 256;
  if (height != 8 || d.size() < 4u + count * height) {
    std::fprintf(stderr, "%s: need an 8x8 font\n", argv[1]);
    return 1;
  }
  // Unicode table: for every glyph a list of 16-bit code points ended by 0xFFFF.
  std::map<char32_t, int> glyph_of;
  if (mode & 2) {
    std::size_t i = 4 + static_cast<std::size_t>(count) * height;
    int g = 0;
    while (g < count && i + 1 < d.size()) {
      const unsigned u = d[i] | d[i + 1] << 8;
      i += 2;
      if (u == 0xFFFF) {
        ++g;
      } else if (u != 0xFFFE && !glyph_of.count(u)) {
        glyph_of[u] = g;
      }
    }
  }
  FILE* out = std::fopen(argv[2], "w");
  if (!out) return 1;
  std::fprintf(out,
               "// Generated at build time from %s by plotix_psf2cpp. Do not edit.\n"
               "#include <cstdint>\n\nnamespace platform::graph_detail {\n\n"
               "extern const std::uint8_t kBitmapFont[256][8];\n"
               "const std::uint8_t kBitmapFont[256][8] = {\n",
               argv[1]);
  for (int c = 0; c < 256; ++c) {
    // Codes below 32 are the PC's pictographs, which the font holds at their own places.
    int g = c;
    if (c >= 32) {
      auto it = glyph_of.find(cp866::ToUnicode(static_cast<std::uint8_t>(c)));
      if (it != glyph_of.end()) g = it->second;
    }
    std::fprintf(out, "    {");
    for (int r = 0; r < 8; ++r)
      std::fprintf(out, "0x%02X%s", d[4 + g * height + r], r < 7 ? ", " : "");
    std::fprintf(out, "},  // %02X\n", c);
  }
  std::fprintf(out, "};\n\n}  // namespace platform::graph_detail\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
