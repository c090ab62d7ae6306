/*
 * Runs the pick-one loop over a list of screen zones and paints the raised button face. Choose
 * makes its window active, starts from the zone number in the list's user word, then alternates
 * between idle work, keys and mouse until something is picked or cancelled. The highlight is an
 * inversion, so the code has to know at each step whether it is on the screen; the draw flag in
 * Choose carries that, and each way out of the loop leaves the highlight off. Zone corners count
 * from gfx::ViewRect, so hit tests and drawing depend on the right window being active.
 */
#include "choice/Choose.h"

#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "platform/clock/Clock.h"
#include "platform/graph/Graph.h"
#include "text/TextOps.h"
#include "windows/Images.h"
#include "windows/WinsMan.h"

namespace input {

void (*ZoneHelpProc)(std::int32_t topic) = nullptr;
void (*ZoneTopicProc)(std::int32_t topic) = nullptr;

// Codes outside 0..255 are dropped silently. Extended keys are negative codes, so a caller passes
// them negated, as the menus do with -kKeyHome; passed as they are, they would vanish from the
// set.
KeySet MakeKeySet(std::initializer_list<int> codes) {
  KeySet set;
  for (int c : codes)
    if (c >= 0 && c < 256) set.set(static_cast<std::size_t>(c));
  return set;
}

// The list variable is taken by reference because the first zone added to a nil list creates the
// list.
void AddZone(util::LinkList*& zones, const ChoiceZone& zone) {
  if (zones == nullptr) util::ListNew(zones);
  util::ListAddCopy(zones, &zone, sizeof zone);
}

// The range check comes before ListGet, so callers may pass 0 or a stale number and only have to
// test for nil.
ChoiceZone* ZoneAt(util::LinkList* zones, std::int32_t n) {
  if (zones == nullptr || n < 1 || n > util::ListCount(zones)) return nullptr;
  return static_cast<ChoiceZone*>(util::ListGet(zones, n));
}

namespace {

// Membership of a key in the caller's sets; codes outside both ranges belong to neither.
bool InSets(const KeySet& keys, const KeySet& ext_keys, KeyCode key) {
  // An extended key is looked up by its negated code: -71 tests bit 71 of ext_keys. Key 0 belongs
  // to neither set.
  if (key > 0) return key < 256 && keys.test(static_cast<std::size_t>(key));
  if (key < 0) return key > -256 && ext_keys.test(static_cast<std::size_t>(-key));
  return false;
}

// Whether the pointer lies in a zone, whose corners are relative to the viewport last read.
bool ZoneHasPoint(const ChoiceZone& z, std::int16_t x, std::int16_t y) {
  // Corners are inclusive: x1 = 10 and x2 = 29 make a width of 20, and with the viewport starting
  // at 100 the pointer hits from 110 to 129. A zone with x2 = x1 - 1 has no width and is never
  // hit.
  const int width = z.x2 - z.x1 + 1;
  if (width == 0) return false;
  const int left = gfx::ViewRect.x1 + z.x1;
  const int top = gfx::ViewRect.y1 + z.y1;
  return left <= x && x <= left + width - 1 && top <= y && y <= top + (z.y2 - z.y1);
}

// Where zones overlap, the one earlier in the list wins; 0 means the pointer is on none.
std::int16_t ZoneUnder(util::LinkList* zones, const MouseState& m) {
  const std::int32_t count = util::ListCount(zones);
  for (std::int32_t i = 1; i <= count; ++i)
    if (const ChoiceZone* z = ZoneAt(zones, i); z != nullptr && ZoneHasPoint(*z, m.x, m.y))
      return static_cast<std::int16_t>(i);
  return 0;
}

// A number without a zone gives an all-zero rectangle and inverts nothing.
void InvertZoneAt(util::LinkList* zones, std::int32_t n, std::int16_t offset = 0) {
  std::int16_t x, y, w, h;
  ZoneRect(zones, n, x, y, w, h);
  if (w == 0 && h == 0) return;
  InvertZone(x, static_cast<std::int16_t>(y + offset), w, h);
}

std::int32_t ZoneTopic(util::LinkList* zones, std::int32_t n) {
  const ChoiceZone* z = ZoneAt(zones, n);
  return z != nullptr ? z->help_topic : 0;
}

// Fonts other than the bitmap font get the remembered user scale once more after selection.
void SelectFaceFont(std::uint8_t font, std::uint8_t size) {
  gfx::SelectFont(font, 0, size);
  if (font != 0)
    gfx::SetCharScale(gfx::CharScale.MultX, gfx::CharScale.DivX, gfx::CharScale.MultY, gfx::CharScale.DivY);
}

}  // namespace

// The range is applied before the key is looked at, so current may be corrected even when the
// result is false. Wrapping in 1..5, Down on 5 gives 1. With a single zone the wrap lands on the
// same number, so the result is false and the caller goes on to treat the key as an ordinary one.
bool NavStep(std::int16_t low, std::int16_t high, std::int16_t& current, const KeySet& keys,
             const KeySet& ext_keys, KeyCode key) {
  if (current > high) current = high;
  if (current < low) current = low;
  const std::int16_t start = current;
  if (!InSets(keys, ext_keys, key)) return false;
  switch (key) {
    case kKeyBackspace:
    case kKeyLeft:
    case kKeyPgUp:
    case kKeyUp:
      current = current > low ? static_cast<std::int16_t>(current - 1) : high;
      break;
    case kKeyTab:
    case kKeySpace:
    case kKeyPgDn:
    case kKeyRight:
    case kKeyDown:
      current = current < high ? static_cast<std::int16_t>(current + 1) : low;
      break;
    case kKeyHome:
      current = low;
      break;
    case kKeyEnd:
      current = high;
      break;
    default:
      break;
  }
  return current != start;
}

void ZoneRect(util::LinkList* zones, std::int32_t n, std::int16_t& x, std::int16_t& y, std::int16_t& width,
              std::int16_t& height) {
  // Cleared first so that a missing zone leaves zeros, which InvertZoneAt takes as nothing to
  // invert.
  x = y = width = height = 0;
  const ChoiceZone* z = ZoneAt(zones, n);
  if (z == nullptr) return;
  x = z->x1;
  y = z->y1;
  width = static_cast<std::int16_t>(z->x2 - z->x1 + 1);
  height = static_cast<std::int16_t>(z->y2 - z->y1 + 1);
}

void InvertZone(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
  MouseHidden hidden;
  gfx::InvertBox(x, y, width, height);
}

// The current zone must be highlighted on entry, at the same offset, because the first inversion
// is what removes that highlight. It also works when both numbers are equal: off, on, wait, off.
void FlashZone(util::LinkList* zones, std::uint16_t ms, std::int16_t offset, std::int16_t& current,
               std::int16_t new_zone) {
  InvertZoneAt(zones, current, offset);
  InvertZoneAt(zones, new_zone, offset);
  platform::Delay(ms);
  InvertZoneAt(zones, new_zone, offset);
  current = new_zone;
}

// A press on zone 2 released over zone 3 gives 0, so dragging away takes a click back. Input is
// flushed between the two readings, so the caller finds the button already up.
std::int16_t ZoneAtMouse(util::LinkList* zones) {
  MouseState m;
  MouseGetState(m);
  const std::int16_t pressed = ZoneUnder(zones, m);
  FlushInput();
  MouseGetState(m);
  const std::int16_t released = ZoneUnder(zones, m);
  return pressed == released ? pressed : 0;
}

std::int16_t Choose(util::LinkList* zones, const KeySet& keys, const KeySet& ext_keys, WindowHandle window) {
  const std::int32_t count32 = util::ListCount(zones);
  if (zones == nullptr || count32 <= 0) return 0;
  // Zones are counted in 16 bits, as the highlighted-zone word's users store them.
  const std::int16_t count = static_cast<std::int16_t>(count32 > 32767 ? 32767 : count32);
  const bool has_window = window != WindowHandle::None;
  if (has_window) windows::ActivateWindow(window);

  // A start number outside the list is brought to the nearest end: with 5 zones, 0 becomes 1 and 9
  // becomes 5.
  std::int16_t current = static_cast<std::int16_t>(zones->user < 1       ? 1
                                                   : zones->user > count ? count
                                                                         : zones->user);

  {
    // The pointer starts in the middle of the current zone, in screen coordinates: viewport at
    // 100, zone at 10 and 20 wide puts it at 120.
    std::int16_t x, y, w, h;
    ZoneRect(zones, current, x, y, w, h);
    MouseSetPos(static_cast<std::int16_t>(gfx::ViewRect.x1 + x + w / 2),
                static_cast<std::int16_t>(gfx::ViewRect.y1 + y + h / 2));
  }

  std::int16_t result = 0;
  // True while the highlight is missing from the screen. Setting it with the highlight still shown
  // would invert the zone a second time and erase it.
  bool draw = true;
  for (;;) {
    if (draw) {
      if (ZoneTopicProc != nullptr) ZoneTopicProc(ZoneTopic(zones, current));
      InvertZoneAt(zones, current);
      draw = false;
    }
    // Idle procedures run on every pass, with or without input; the window is made active again
    // after them so that what follows uses its viewport.
    RunIdleProcs();
    if (has_window) windows::ActivateWindow(window);

    if (KeyReady()) {
      const KeyCode k = GetKey();
      if (k == 0 && has_window) {
        // A filter took the key (help, normally): its window may have covered ours.
        windows::ActivateWindow(window);
        if (ZoneTopicProc != nullptr) ZoneTopicProc(ZoneTopic(zones, current));
        // With ReDrawAll set, the next pass draws the highlight again. Otherwise it counts as
        // still shown, and key 0 falls through below without matching a zone, Enter or Esc.
        if (gfx::ReDrawAll) {
          draw = true;
          continue;
        }
      }
      FlushInput();
      const std::int16_t before = current;
      // Navigation goes first, so a key in the caller's sets that moves the highlight is never
      // tried as a hot letter. The old zone is inverted back here, the new one by the draw step.
      if (NavStep(1, count, current, keys, ext_keys, k)) {
        InvertZoneAt(zones, before);
        draw = true;
        continue;
      }
      std::int16_t picked = 0;
      // The first matching zone wins. Letters compare without regard to case; a zone's key is
      // compared for extended codes only, so its 0 for none cannot match.
      for (std::int16_t i = 1; i <= count && picked == 0; ++i) {
        const ChoiceZone* z = ZoneAt(zones, i);
        if (z == nullptr) continue;
        if (k > 0 && k < 256 && z->hot != 0 &&
            text::UpCaseRus(z->hot) == text::UpCaseRus(static_cast<std::uint8_t>(k)))
          picked = i;
        else if (k < 0 && z->key == k)
          picked = i;
      }
      // A Latin key that no zone has as its own letter stands for the Russian letter on the
      // same key, so the hot letters work whichever layout the keyboard is on.
      const std::uint8_t rus = k > 0 && k < 256 ? text::RusLayoutChar(static_cast<std::uint8_t>(k)) : 0;
      for (std::int16_t i = 1; i <= count && picked == 0 && rus != 0; ++i) {
        const ChoiceZone* z = ZoneAt(zones, i);
        if (z != nullptr && z->hot != 0 && text::UpCaseRus(z->hot) == text::UpCaseRus(rus)) picked = i;
      }
      if (picked != 0) {
        result = picked;
        FlashZone(zones, 100, 0, current, picked);
        break;
      }
      if (k == kKeyEnter) {
        result = current;
        InvertZoneAt(zones, current);
        break;
      }
      if (k == kKeyEsc) {
        result = -1;
        InvertZoneAt(zones, current);
        break;
      }
      continue;
    }

    if (!MousePresent) continue;
    MouseState m;
    MouseGetState(m);
    // Read before the click is dispatched, so that the comparison below tells whether the click
    // made a window repaint.
    const std::uint32_t repaints = windows::RepaintCount;
    const windows::HitResult hit = windows::DispatchClick(m);
    if (hit.code != windows::kHitNone) {
      // A frame action: the window was redrawn without the highlight, or closed by its box.
      FlushInput();
      if (hit.code & windows::kHitToTop) {
        if (has_window) windows::ActivateWindow(window);
      } else if (hit.code & windows::kHitClose) {
        // Cancelled as by Esc, and like Esc it leaves no highlight behind.
        result = -1;
        InvertZoneAt(zones, current);
        break;
      }
      // The draw step puts the highlight back on a window drawn again. A title bar pressed
      // and released on the spot drew nothing: the highlight is still there, and inverting
      // it once more would take it away.
      draw = windows::RepaintCount != repaints;
      continue;
    }
    if (m.left) {
      const std::int16_t z = ZoneAtMouse(zones);
      if (z != 0) {
        result = z;
        FlashZone(zones, 100, 0, current, z);
        break;
      }
      continue;
    }
    if (m.right) {
      result = -1;
      InvertZoneAt(zones, current);
      break;
    }
    if (m.middle) {
      const std::int16_t z = ZoneAtMouse(zones);
      // A press that ends off every zone leaves the highlight where it is.
      if (z == 0) continue;
      // The flash moves the highlight to the asked zone and leaves it off, so draw is set below
      // even when the zone has no topic.
      FlashZone(zones, 100, 0, current, z);
      const std::int32_t topic = ZoneTopic(zones, z);
      if (topic != 0 && ZoneHelpProc != nullptr) {
        ZoneHelpProc(topic);
        if (has_window) windows::ActivateWindow(window);
      }
      draw = true;
      continue;
    }
  }
  FlushInput();
  // The start number serves one call only: a caller that wants to resume on a zone sets it again
  // before the next call, as RunMenu does from menu.Current.
  zones->user = 0;
  return result;
}

// The font is selected before the label is measured, since the position depends on its size. The
// edges come last, over the fill, the label and the icon.
void DrawButtonFace(const ButtonFace& f) {
  MouseHidden hidden;
  SelectFaceFont(f.font, f.char_size);
  const ShortString label = f.label.Length() > kMaxFaceLabel ? f.label.Copy(1, kMaxFaceLabel) : f.label;
  const int th = static_cast<int>(Round(gfx::MarkedTextHeight(label)));
  const int tw = gfx::MarkedTextWidth(label);

  platform::SetFillPattern(f.pattern, f.fill_color);
  gfx::FillBox(f.x, f.y, static_cast<std::int16_t>(f.x + f.width - 1),
               static_cast<std::int16_t>(f.y + f.height - 1));

  // A label 40 wide on a face 100 wide starts at 30 when centred. DrawMenuItem repeats the 3 of
  // the other case to place its underline, so the two must change together.
  const int left = f.centred ? (f.width - tw) / 2 : 3;
  int top = (f.height - th) / 2 + 1;
  if (f.font != 0) top -= 3;
  platform::SetColor(f.text_color);
  gfx::WriteText(static_cast<std::int16_t>(f.x + left), static_cast<std::int16_t>(f.y + top), label);

  if (f.icon != 0) {
    std::int16_t w1 = 0, h1 = 0;
    windows::ImageExtent(f.icon, w1, h1);
    // The extent is taken as one less than the width. On a face 100 wide, an extent of 15 gives 16
    // columns, 82 to 97, which leaves 98 and 99 to the double dark line.
    const int icon_width = w1 + 1;
    windows::DrawImageBlock(static_cast<std::int16_t>(f.x + f.width - 2 - icon_width),
                            static_cast<std::int16_t>(f.y + 2), f.icon, 0);
  }

  const int x = f.x, y = f.y, w = f.width, h = f.height;
  auto line = [](int x1, int y1, int x2, int y2) {
    gfx::DrawLine(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), static_cast<std::int16_t>(x2),
                  static_cast<std::int16_t>(y2));
  };
  platform::SetColor(f.light_color);
  line(x, y, x + w - 1, y);
  line(x, y, x, y + h - 2);
  line(x + 1, y + 1, x + 1, y + h - 2);
  // Dark follows light because both colours reach the top right pixel, which has to end up dark.
  platform::SetColor(f.dark_color);
  line(x, y + h - 1, x + w - 1, y + h - 1);
  line(x + w - 2, y + 1, x + w - 2, y + h - 2);
  line(x + w - 1, y, x + w - 1, y + h - 1);
}

}  // namespace input
