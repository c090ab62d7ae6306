/*
 * Looks fonts up by number, sets the platform's text style and scale from their entries, and draws
 * or measures text holding hot-key marks and inline codes. SelectFont is the common path: it
 * updates the platform, CharScale and CurrentFont together, and the style routines build on it.
 * WriteText and the measuring routines take their metrics from CurrentFont's entry when called, so
 * the font must be selected before them. FontTable has to be built first; without it lookups find
 * nothing and scales fall back to 100/100.
 */
#include "gfx/Fonts.h"

#include <cmath>
#include <cstring>

#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "input/KeyMouse.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"

namespace gfx {

CharScaleType CharScale;

namespace {

constexpr std::uint16_t LowByte(std::uint16_t v) {
  return static_cast<std::uint16_t>(v & 0xFF);
}

// The entry of a font number (position number + 1), nil when there is none.
FontEntry* EntryOf(std::uint16_t font) {
  // The sum is taken in 32 bits, so number 65535 becomes 65536 and fails the bound instead of
  // wrapping to 0.
  if (FontTable == nullptr || static_cast<std::int32_t>(font) + 1 > util::ListCount(FontTable))
    return nullptr;
  return static_cast<FontEntry*>(util::ListGet(FontTable, font + 1));
}

// The entry of CurrentFont as the text routines measure with it. A number without an entry
// is measured by the platform, character by character.
FontEntry CurrentEntry() {
  FontEntry e{};
  e.Number = e.FontId = CurrentFont;
  e.Proportional = 1;
  e.CellWidth = e.CellHeight = 8;
  e.MultX = e.DivX = e.MultY = e.DivY = 100;
  // Leaves the 8 by 8 proportional defaults above in place when the number has no entry.
  GetFontEntry(CurrentFont, e);
  return e;
}

// Whether an inline code sequence starts at 0-based index i: the code byte with at least two
// bytes after it.
bool CodeAt(const ShortString& text, int i) {
  return text[i] == kCodeByte && i + 2 < text.Length();
}

ShortString OneChar(std::uint8_t c) {
  return ShortString::Chars(c, 1);
}

}  // namespace

void SetCharScale(std::uint16_t mult_x, std::uint16_t div_x, std::uint16_t mult_y, std::uint16_t div_y) {
  platform::SetUserCharSize(mult_x, div_x, mult_y, div_y);
  CharScale = {LowByte(mult_x), LowByte(div_x), LowByte(mult_y), LowByte(div_y)};
}

void SetFontScale(std::uint16_t font, std::uint16_t mult_x, std::uint16_t div_x, std::uint16_t mult_y,
                  std::uint16_t div_y, std::uint16_t size) {
  // A factor of 0 means "leave as it is", but size is stored even when it is 0, since 0 selects
  // the user scale.
  FontEntry* e = EntryOf(font);
  if (e == nullptr) return;
  e->CharSize = size;
  if (mult_x != 0) e->MultX = LowByte(mult_x);
  if (div_x != 0) e->DivX = LowByte(div_x);
  if (mult_y != 0) e->MultY = LowByte(mult_y);
  if (div_y != 0) e->DivY = LowByte(div_y);
}

void GetFontScale(std::uint16_t font, std::uint16_t& mult_x, std::uint16_t& div_x, std::uint16_t& mult_y,
                  std::uint16_t& div_y) {
  const FontEntry* e = EntryOf(font);
  if (e == nullptr) {
    mult_x = div_x = mult_y = div_y = 100;
    return;
  }
  mult_x = LowByte(e->MultX);
  div_x = LowByte(e->DivX);
  mult_y = LowByte(e->MultY);
  div_y = LowByte(e->DivY);
}

void SetFontScales(const FontSet& set, std::uint16_t mult_x, std::uint16_t div_x, std::uint16_t mult_y,
                   std::uint16_t div_y, std::uint16_t size) {
  for (std::uint16_t n = 0; n < kFontDefaults; ++n)
    if (set.test(n)) SetFontScale(n, mult_x, div_x, mult_y, div_y, size);
}

void SelectFont(std::uint16_t font, std::uint16_t direction, std::uint16_t size) {
  const FontEntry* e = EntryOf(font);
  const int id = e != nullptr ? e->FontId : font;
  std::uint16_t mx, dx, my, dy;
  GetFontScale(font, mx, dx, my, dy);
  // The entry's scale goes to the platform before the style is selected, so a size of 0 finds the
  // right factors in force.
  SetCharScale(mx, dx, my, dy);
  platform::SetTextStyle(id, direction, size);
  // Keeps the font number rather than the platform id, so later lookups reach this entry's own
  // cell and scale.
  CurrentFont = font;
  // A font that could not be loaded leaves the bitmap font in use; that is not reported.
  platform::GraphResult();
}

void GetFontEntry(std::uint16_t font, FontEntry& entry) {
  const FontEntry* e = EntryOf(font);
  if (e == nullptr) return;
  std::memcpy(&entry, e, sizeof(FontEntry));
  // Callers divide by these, so a 0 must not leave here.
  if (entry.DivX == 0) entry.DivX = 100;
  if (entry.DivY == 0) entry.DivY = 100;
}

void CaptureTextStyle(FontEntry& style) {
  style = FontEntry{};
  style.Number = CurrentFont;
  // The number stands in for the platform id here; SelectFont, called by ApplyTextStyle, resolves
  // it through the table.
  style.FontId = CurrentFont;
  if (CurrentFont < kFontDefaults) {
    style.CellWidth = FontDefaults[CurrentFont].cell_width;
    style.CellHeight = FontDefaults[CurrentFont].cell_height;
  } else if (const FontEntry* e = EntryOf(CurrentFont)) {
    style.CellWidth = e->CellWidth;
    style.CellHeight = e->CellHeight;
  }
  if (CharScale.DivX == 0) CharScale.DivX = 100;
  if (CharScale.DivY == 0) CharScale.DivY = 100;
  style.MultX = CharScale.MultX;
  style.DivX = CharScale.DivX;
  style.MultY = CharScale.MultY;
  style.DivY = CharScale.DivY;
  // The character size in force is kept: a stroked font chosen at size 1 (the menus) must
  // come back at that size, not at its full design size.
  platform::TextSettingsType current{};
  platform::GetTextSettings(current);
  style.CharSize = static_cast<std::uint8_t>(current.char_size);
  style.Direction = 0;
  style.Proportional = ProportionalFonts ? 1 : 0;
}

void ApplyTextStyle(const FontEntry& style) {
  SelectFont(style.FontId, style.Direction, style.CharSize);
  // SelectFont took FontId as a font number and left that entry's number and scale in force, so
  // both are replaced afterwards. For a copy of font 1 numbered 11, it sets CurrentFont to 1 and
  // this line makes it 11.
  CurrentFont = style.Number;
  SetCharScale(style.MultX, style.DivX, style.MultY, style.DivY);
}

std::uint16_t AddFont(std::uint16_t font) {
  if (FontTable == nullptr) return 0;
  const FontEntry* src = EntryOf(font);
  if (src == nullptr) return 0;
  auto* e = static_cast<FontEntry*>(platform::GetMem(sizeof(FontEntry)));
  if (e == nullptr) return 0;
  std::memcpy(e, src, sizeof(FontEntry));
  util::ListAdd(FontTable, e, sizeof(FontEntry));
  // The new entry is the last one and positions start at 1, so with 12 entries its number is 11.
  e->Number = static_cast<std::uint16_t>(util::ListCount(FontTable) - 1);
  return e->Number;
}

void DeleteFont(std::uint16_t font) {
  if (EntryOf(font) == nullptr) return;
  util::ListDeleteFree(FontTable, font + 1);
}

std::uint16_t UseFont(std::uint16_t font) {
  const std::uint16_t previous = CurrentFont;
  // With no entry nothing changes, and the caller still gets the current number back.
  if (const FontEntry* e = EntryOf(font)) {
    FontEntry style;
    std::memcpy(&style, e, sizeof(FontEntry));
    ApplyTextStyle(style);
  }
  return previous;
}

// Draws from x with a fractional pen and rounds only at output, so errors do not add up: cells of
// 7.2 pixels start at offsets 0, 7, 14 and 22. The colour and the pen's y are put back at the end,
// but a font chosen by an inline code stays selected.
void WriteText(std::int16_t x, std::int16_t y, const ShortString& text) {
  input::MouseHidden hidden;
  const int entry_color = platform::GetColor();
  int normal = entry_color;
  const int pen_y = platform::GetY();
  bool hot = false;
  Real p = x;
  // Read once: after a font code the cell size and the proportional flag remain those of the
  // starting font, while proportional widths follow the new one.
  const FontEntry e = CurrentEntry();
  const Real cell = Real(e.CellWidth) * Real(e.MultX) / Real(e.DivX);
  const double cell_d = cell.ToDouble();
  const bool whole_cell = cell_d == std::floor(cell_d) && std::abs(cell_d) < 32768;
  // A run of characters of one colour goes to the platform in one call where that puts every
  // character where the pen would: left-justified horizontal text, advancing by the platform's
  // own widths (the proportional case, or fixed cells as wide as the bitmap font's), so the
  // pen stays on whole pixels and its sums are exact.
  auto runs_allowed = [&] {
    platform::TextSettingsType t;
    platform::GetTextSettings(t);
    if (t.direction != platform::HorizDir || t.horiz != platform::LeftText) return false;
    if (e.Proportional) return true;
    return t.font == platform::DefaultFont && whole_cell &&
           platform::TextWidth(OneChar('0')) == static_cast<int>(cell_d);
  };
  bool runs = runs_allowed();

  for (int i = 0; i < text.Length();) {
    const std::uint8_t c = text[i];
    if (c == '~') {
      hot = !hot;
      ++i;
      continue;
    }
    if (CodeAt(text, i)) {
      const std::uint8_t code = text[i + 1], arg = text[i + 2];
      if (code == kCodeColor) {
        // Becomes the colour for unmarked text; inside a hot stretch HotColor still wins until the
        // closing mark.
        normal = arg;
        platform::SetColor(arg);
      } else if (code == kCodeFont) {
        SelectFont(arg, 0, 0);
        // The answer depends on the platform font, which has just changed.
        runs = runs_allowed();
      }
      i += 3;
      continue;
    }
    platform::SetColor(hot ? HotColor : normal);
    if (runs) {
      // The character at i is already known to be plain, so the run holds at least one and the
      // loop advances.
      int j = i + 1;
      while (j < text.Length() && text[j] != '~' && !CodeAt(text, j))
        ++j;
      const ShortString run = ShortString::FromBytes(text.Data() + i, static_cast<std::size_t>(j - i));
      const int width = e.Proportional ? platform::TextWidth(run) : (j - i) * static_cast<int>(cell_d);
      platform::OutTextXY(static_cast<int>(Round(p)), y, run);
      p += Real(width);
      i = j;
      continue;
    }
    const ShortString ch = OneChar(c);
    const Real advance = e.Proportional ? Real(platform::TextWidth(ch)) : cell;
    platform::OutTextXY(static_cast<int>(Round(p)), y, ch);
    p += advance;
    ++i;
  }
  platform::SetColor(entry_color);
  platform::MoveTo(static_cast<int>(Round(p)), pen_y);
}

void WriteTextHere(const ShortString& text) {
  // WriteText leaves the pen after the text at the same y, so successive calls continue one line.
  WriteText(static_cast<std::int16_t>(platform::GetX()), static_cast<std::int16_t>(platform::GetY()), text);
}

// Tests in the same order as WriteText, so what is measured is what gets drawn.
ShortString StripMarks(const ShortString& text) {
  ShortString r;
  for (int i = 0; i < text.Length();) {
    if (text[i] == '~') {
      ++i;
    } else if (CodeAt(text, i)) {
      i += 3;
    } else {
      r.Append(text[i]);
      ++i;
    }
  }
  return r;
}

std::int16_t MarkedTextWidth(const ShortString& text) {
  const FontEntry e = CurrentEntry();
  const ShortString plain = StripMarks(text);
  if (e.Proportional) return static_cast<std::int16_t>(platform::TextWidth(plain));
  // Multiplies before dividing so the fraction is lost once, not per character: 5 characters of 8
  // units at 90/100 give 36, where truncated cells of 7 would give 35.
  const std::int32_t w = std::int32_t{plain.Length()} * e.CellWidth * e.MultX / e.DivX;
  return static_cast<std::int16_t>(w);
}

Real MarkedTextHeight(const ShortString& text) {
  const GraphStateSaved saved;
  const FontEntry e = CurrentEntry();
  for (int i = 0; i < text.Length();) {
    if (CodeAt(text, i)) {
      // Font codes are really selected, so the proportional height below is that of the last font
      // named, for the whole text.
      if (text[i + 1] == kCodeFont) SelectFont(text[i + 2], 0, 0);
      i += 3;
    } else {
      ++i;
    }
  }
  return e.Proportional ? Real(platform::TextHeight(text))
                        : Real(e.CellHeight) * Real(e.MultY) / Real(e.DivY);
}

}  // namespace gfx
