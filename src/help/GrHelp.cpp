#include "help/GrHelp.h"

#include "help/HelpFile.h"
#include "platform/lang/Lang.h"

namespace help {

std::int16_t HelpWidth = 522;
std::int16_t HelpHeight = 120;
// Kept and saved in Russian; shown in the language of the run.
constinit ShortString HelpTitle = lang::N("Помогите !!!");

Rect HelpWindowRect(std::int16_t max_x, std::int16_t max_y) {
  if (max_x < HelpWidth) HelpWidth = max_x;
  HelpHeight = static_cast<std::int16_t>(max_y * 8 / 10);
  auto left = static_cast<std::int16_t>((max_x - HelpWidth) / 2);
  auto top = static_cast<std::int16_t>((max_y - HelpHeight) / 2);
  return {left, top, static_cast<std::int16_t>(left + HelpWidth),
          static_cast<std::int16_t>(top + HelpHeight)};
}

ShortString HelpFailText() {
  ShortString s = lang::T("Помощи");
  s.Append(13).Append(lang::T("по данному пункту")).Append(13).Append(lang::T("не обнаружено..."));
  return s;
}

ShortString HelpFailButton() {
  return ChooseVariant(lang::T("Осознал`/а/и/о`!"));
}

}  // namespace help
