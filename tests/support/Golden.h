#pragma once
// Screens compared with reviewed reference pictures: tests/golden/<suite>/<case>.png, indexed
// PNGs compared colour index by colour index (the palette is not compared).
//
// On a mismatch the build tree gets, in tests/golden/<suite>/ under the build directory, a copy
// of the reference (<case>.png), what the test saw (<case>.actual.png) and the difference
// (<case>.diff.png: white where the two differ). Refresh after a reviewed change of the screen:
//
//   PLOTIX_UPDATE_GOLDEN=1 ctest --test-dir build -R <test>
//
// writes the references in the source tree instead of comparing; look at every changed
// picture (git diff --stat tests/golden, an image viewer) before committing it.
#include <gtest/gtest.h>

#include <string>

#include "platform/png/Png.h"

namespace e2e {

testing::AssertionResult MatchesGolden(const std::string& suite, const std::string& name,
                                       const platform::IndexedImage& actual);

// The rectangle x, y, w, h of the emulated adapter's active page as an indexed image with the
// EGA palette; what lies outside the page is colour 0.
platform::IndexedImage Region(int x, int y, int w, int h);
// The same rectangle of a picture (a screenshot), with its palette.
platform::IndexedImage Region(const platform::IndexedImage& picture, int x, int y, int w, int h);

// Where the references and the mismatch pictures of a suite live.
std::string GoldenPath(const std::string& suite, const std::string& name);
std::string GoldenOutPath(const std::string& suite, const std::string& name);

}  // namespace e2e
