/*
 * Holds the colours and fonts that the drawing code shares and works out values that suit the
 * graphics mode. SetupColors fits the colours to the number the mode offers and SelectButtonColors
 * picks the button faces. With ContrastColors on, ApplyContrastColors replaces parts of both, so
 * it has to run after them or its choices are overwritten. The viewer font loans are a separate
 * counter that remembers the font in force before the outermost loan.
 */
#include "gfx/Colors.h"

#include <algorithm>
#include <cmath>

#include "platform/video/Video.h"

#include "platform/console/Console.h"
#include "platform/graph/Graph.h"
#include "params/Params.h"

namespace gfx {

std::int16_t HotColor = 12;
std::int16_t AccentColor = 15;
std::int16_t ListColor = 14;
std::int16_t MarkColor = 10;
std::int16_t TextColor = 7;
std::int16_t ClearColor = 7;

std::uint8_t ViewerFont = 0, ViewerFontSize = 1;

namespace {
// The viewer font lent out: how many times, and what it was before.
struct ViewerFontLoan {
  int count = 0;
  std::uint8_t font_before = 0;
};
ViewerFontLoan g_loans;
}  // namespace

void LendViewerFont() {
  // With ViewerFont 0, a loan that sets 2 and a second loan inside it, OwnViewerFont still returns
  // 0, because the inner loan finds the count at 1 and records nothing.
  if (g_loans.count++ == 0) g_loans.font_before = ViewerFont;
}

void ViewerFontBack() {
  // Lowers the count but leaves ViewerFont as it is, so the borrower has to put the old font back
  // itself. A surplus call leaves the count at 0.
  if (g_loans.count > 0) --g_loans.count;
}

std::uint8_t OwnViewerFont() {
  return g_loans.count > 0 ? g_loans.font_before : ViewerFont;
}
std::uint8_t HelpFont = 0, HelpFontSize = 1;
std::uint8_t EditorFont = 0, EditorFontSize = 1;
std::uint8_t MenuFont = 0, FileDialogFont = 2, DialogFont = 1, TitleFont = 0;
bool ProportionalFonts = true;

ButtonColorSet ButtonColors = kMonoButtons;

void SelectButtonColors() {
  if (platform::GetMaxColor() < 15)
    ButtonColors = kMonoButtons;
  else if (services::ParamPresent("/pc"))
    ButtonColors = kPcButtons;
  else
    ButtonColors = kColorButtons;
}

bool ContrastColors = false;

double ContrastRatio(int a, int b) {
  const auto luminance = [](int c) {
    const std::uint32_t rgb = platform::kEgaPalette[static_cast<std::size_t>(c & 15)];
    const auto channel = [](std::uint32_t v) {
      const double s = static_cast<double>(v & 0xFF) / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
  };
  const double la = luminance(a), lb = luminance(b);
  // White against black gives 1.05 / 0.05 = 21 and equal colours give 1; max and min make the
  // order of the arguments irrelevant.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void ApplyContrastColors() {
  if (!ContrastColors || platform::GetMaxColor() < 15) return;
  // Black on a light background, white on a dark one; the lines one can choose from in blue
  // (yellow on dark), which the inverted bar turns into yellow on black (blue on white).
  const bool light = ContrastRatio(0, ClearColor) >= ContrastRatio(15, ClearColor);
  const std::int16_t ink = light ? 0 : 15;
  const std::int16_t mark = light ? 1 : 14;
  TextColor = ListColor = ink;
  // Blue or yellow is used for marks when it reaches 4.5 against ClearColor; otherwise marks share
  // the ink.
  MarkColor = ContrastRatio(mark, ClearColor) >= 4.5 ? mark : ink;
  HotColor = kContrastHotOnDark;
  ButtonColors = kContrastButtons;
}

void FitColor(std::int16_t& variable, std::int16_t colour) {
  variable = colour == ClearColor ? 0 : colour;
  const int max = platform::GetMaxColor();
  if (variable > max) variable = static_cast<std::int16_t>(max);
}

void SetupColors() {
  const int max = platform::GetMaxColor();
  if (max >= 15) {
    platform::TextAttr() = 15;
    // With ClearColor at 7, list and text become 8, a mark colour of 10 stays and hot letters get
    // 12.
    FitColor(ListColor, 8);
    FitColor(TextColor, 8);
    FitColor(MarkColor, MarkColor);
    FitColor(HotColor, 12);
  } else {
    const auto top = static_cast<std::int16_t>(max);
    platform::TextAttr() = static_cast<std::uint8_t>(max);
    // In a two-colour mode max is 1, so text, list and marks are all 1 on a background of 0.
    TextColor = ListColor = MarkColor = top;
    ClearColor = 0;
  }
}

}  // namespace gfx
