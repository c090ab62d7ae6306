/*
 * Holds the help window's settings and supplies its centred rectangle and the failure box's texts.
 */
#include "help/GrHelp.h"

#include "help/HelpFile.h"

namespace help {

std::int16_t HelpWidth = 522;
std::int16_t HelpHeight = 120;
constinit ShortString HelpTitle = "Помогите !!!"_s;

Rect HelpWindowRect(std::int16_t max_x, std::int16_t max_y) {
  // The reduced width persists for later calls. With 639 by 479 the result is 58, 48, 580, 431.
  if (max_x < HelpWidth) HelpWidth = max_x;
  HelpHeight = static_cast<std::int16_t>(max_y * 8 / 10);
  auto left = static_cast<std::int16_t>((max_x - HelpWidth) / 2);
  auto top = static_cast<std::int16_t>((max_y - HelpHeight) / 2);
  return {left, top, static_cast<std::int16_t>(left + HelpWidth),
          static_cast<std::int16_t>(top + HelpHeight)};
}

ShortString HelpFailText() {
  ShortString s = "Помощи"_s;
  s.Append(13).Append("по данному пункту"_s).Append(13).Append("не обнаружено..."_s);
  return s;
}

ShortString HelpFailButton() {
  // Form 1 picks the empty variant, form 2 the first ending.
  return ChooseVariant("Осознал`/а/и/о`!"_s);
}

}  // namespace help
