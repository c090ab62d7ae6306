// Not a test: renders every font's CP866 codes 32..255 as a sheet, for looking at the glyphs
// and their mapping. Usage: graph_font_sheets OUT_DIR
#include <cstdio>
#include <string>

#include "GoldenImage.h"
#include "GraphFixture.h"

using namespace platform;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (int font = 0; font <= 10; ++font) {
    if (graph_test::StartGraph(VGA, VGAHi) != grOk) return 1;
    SetTextStyle(font, HorizDir, font == 0 ? 2 : 0);
    const int h = TextHeight("M") + 4;
    for (int c = 32; c < 256; ++c) {
      const int col = (c - 32) % 16, row = (c - 32) / 16;
      SetColor(8);
      Rectangle(col * 40, row * h, col * 40 + 39, row * h + h - 1);
      SetColor(15);
      OutTextXY(col * 40 + 4, row * h + 2, ShortString::Chars(static_cast<std::uint8_t>(c), 1));
    }
    platform::WriteIndexedPng(std::string(argv[1]) + "/font" + std::to_string(font) + ".png",
                                e2e::Region(0, 0, 640, 14 * h));
    CloseGraph();
  }
  return 0;
}
