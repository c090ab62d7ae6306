#include "choice/Menus.h"

#include <algorithm>

#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "choice/Choose.h"
#include "input/KeyMouse.h"
#include "platform/graph/Graph.h"
#include "text/TextOps.h"
#include "windows/ScreenStates.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"

namespace input {

MenuSettings MenuLook;

namespace {

// The module's state: the tallest item label + 5 (set when a menu opens), and the status
// window (None until the status line is first opened) with the text it shows.
struct MenuStateRec {
  std::int16_t ItemHeight = 13;
  WindowHandle StatusWindow = WindowHandle::None;
  ShortString LastStatus;
};
MenuStateRec Menu;

}  // namespace

const std::uint8_t kItemPattern[8] = {0xFD, 0xBF, 0xFF, 0xEF, 0xDF, 0xFF, 0xFD, 0xFF};
const std::uint8_t kMenuBackPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

namespace {

// Keys that move the highlight: along the bar, and up and down a box.
const KeySet kBarKeys = MakeKeySet({kKeyBackspace, kKeyTab, kKeySpace});
const KeySet kBarExtKeys = MakeKeySet({-kKeyHome, -kKeyLeft, -kKeyRight, -kKeyEnd});
const KeySet kBoxExtKeys = MakeKeySet({-kKeyHome, -kKeyUp, -kKeyEnd, -kKeyDown});

int ItemCount(const MenuDef& menu) {
  return std::min<int>(menu.Count, kMenuItems);
}

// The menu font, with the remembered user scale once more for the stroked fonts.
void SelectMenuFont() {
  gfx::SelectFont(gfx::MenuFont, 0, MenuLook.font_size);
  if (gfx::MenuFont != 0)
    gfx::SetCharScale(gfx::CharScale.MultX, gfx::CharScale.DivX, gfx::CharScale.MultY, gfx::CharScale.DivY);
}

std::int16_t RoundedHeight(const ShortString& s) {
  return static_cast<std::int16_t>(Round(gfx::MarkedTextHeight(s)));
}

ButtonFace FaceFor(const ShortString& label) {
  ButtonFace f{};
  f.text_color = gfx::ButtonColors.text;
  f.fill_color = gfx::ButtonColors.fill;
  f.light_color = gfx::ButtonColors.light;
  f.dark_color = gfx::ButtonColors.dark;
  std::copy(std::begin(kItemPattern), std::end(kItemPattern), f.pattern);
  f.label = label.Length() > kMaxFaceLabel ? label.Copy(1, kMaxFaceLabel) : label;
  f.font = gfx::MenuFont;
  f.char_size = MenuLook.font_size;
  return f;
}

// The status face, drawn over the whole screen whatever the viewport.
void DrawStatusFace(const ShortString& text) {
  MouseHidden hidden;
  Rect saved;
  gfx::GetView(saved);
  const std::int16_t max_x = static_cast<std::int16_t>(platform::GetMaxX());
  const std::int16_t max_y = static_cast<std::int16_t>(platform::GetMaxY());
  gfx::SetView(0, 0, max_x, max_y, true);
  SelectMenuFont();
  ButtonFace f = FaceFor(text);
  f.x = 1;
  f.height = static_cast<std::int16_t>(RoundedHeight(text) + 6);
  f.y = static_cast<std::int16_t>(max_y - f.height + 1);
  f.width = max_x;
  f.centred = false;
  DrawButtonFace(f);
  gfx::RestoreView(saved);
}

void StatusPaint(windows::ScreenState& state, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  const std::uint8_t slot = windows::FindPaintProc(state, StatusPaint);
  if (slot != 0 && state.SlotKind[slot - 1] == kSlotStatusText && state.SlotObject[slot - 1] != nullptr) {
    DrawStatusFace(*static_cast<const ShortString*>(state.SlotObject[slot - 1]));
    return;
  }
  DrawStatusFace(Menu.LastStatus);
}

void MenuPaint(windows::ScreenState& state, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  const std::uint8_t slot = windows::FindPaintProc(state, MenuPaint);
  if (slot == 0 || state.SlotKind[slot - 1] != kSlotMenu || state.SlotObject[slot - 1] == nullptr) return;
  MenuDef& menu = *static_cast<MenuDef*>(state.SlotObject[slot - 1]);
  // A repaint draws the whole window, its frame, title bar and close box as well: the window
  // manager only asks the paint procedures, and a pull-down box without them would come back
  // as a bare list of items.
  windows::RedrawDecorations(state);
  if (menu.Mode == kMenuBar) {
    // The background pattern stops one pixel short of the right and bottom edges of the bar;
    // opening the window cleared those edges, so a repaint clears the whole window first and
    // shows the same picture as the open, whatever lay under the bar meanwhile.
    MouseHidden hidden;
    Rect client;
    gfx::GetView(client);
    gfx::RestoreView(state.WindowView);
    gfx::ClearView();
    gfx::RestoreView(client);
  }
  DrawMenuItems(menu);
}

// The window's client width, as ViewWidth gives it while the window is the drawing target.
std::int16_t ClientWidth(WindowHandle window) {
  Rect view;
  if (!windows::GetInnerView(window, view)) return gfx::ViewWidth();
  return static_cast<std::int16_t>(view.x2 - view.x1);
}

bool HasZones(const MenuDef& menu) {
  return menu.Zones != nullptr && util::ListCount(menu.Zones) > 0;
}

}  // namespace

void OpenStatusLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (Menu.StatusWindow != WindowHandle::None && windows::FindWindow(Menu.StatusWindow) != nullptr) return;
  Menu.StatusWindow = windows::CreateWindow(x1, y1, x2, y2, "", "", windows::WF_PLAIN);
  windows::OpenWindow(Menu.StatusWindow);
  windows::DeactivateWindow(Menu.StatusWindow);
  windows::AddPaintProc(Menu.StatusWindow, StatusPaint);
  Menu.LastStatus = ShortString();
  gfx::WorkArea.y2 = static_cast<std::int16_t>(y1 - 1);
}

void ShowStatus(const ShortString& text) {
  Menu.LastStatus = text;
  windows::ActivateWindow(Menu.StatusWindow);
  DrawStatusFace(text);
  windows::DeactivateWindow(Menu.StatusWindow);
}

void OpenMenu(MenuDef& menu) {
  MouseHidden hidden;
  SelectMenuFont();
  platform::SetTextJustify(platform::LeftText, platform::TopText);

  const int count = ItemCount(menu);
  // Label widths (a byte each, as the item geometry keeps them) and heights in the menu font.
  std::uint8_t widths[kMenuItems] = {};
  std::int16_t widest = 0, tallest = 0;
  for (int i = 0; i < count; ++i) {
    const std::int16_t w = gfx::MarkedTextWidth(menu.Items[i].Label);
    widths[i] = static_cast<std::uint8_t>(w);
    widest = std::max(widest, w);
    tallest = std::max(tallest, RoundedHeight(menu.Items[i].Label));
  }
  Menu.ItemHeight = static_cast<std::int16_t>(tallest + 5);

  if (menu.Mode == kMenuBar) {
    if (menu.X2 == 0) menu.X2 = static_cast<std::int16_t>(platform::GetMaxX());
    menu.Y2 = static_cast<std::int16_t>(menu.Y1 + Menu.ItemHeight - 1 + 2 * windows::FrameHeight);
    menu.Window = windows::CreateWindow(menu.X1, menu.Y1, menu.X2, menu.Y2, "", "", windows::WF_PLAIN);
    windows::OpenWindow(menu.Window);
    menu.Visible = static_cast<std::uint8_t>(count);
    gfx::WorkArea.y1 = static_cast<std::int16_t>(Menu.ItemHeight + 1);
  } else {
    windows::SetButtonHeight();
    const int w = widest + 2 * windows::FrameWidth + 20 + 15;
    const int h =
        menu.TopGap + 2 * windows::FrameHeight + count * (Menu.ItemHeight + 4) + windows::ButtonHeight + 2;
    menu.X2 = static_cast<std::int16_t>(menu.X1 + w - 1);
    menu.Y2 = static_cast<std::int16_t>(menu.Y1 + h - 1);
    menu.Window = windows::CreateWindow(menu.X1, menu.Y1, menu.X2, menu.Y2, "", "", windows::WF_CLOSE);
    windows::OpenWindow(menu.Window);
    const int fit = Menu.ItemHeight > 0 ? gfx::ViewHeight() / Menu.ItemHeight : count;
    menu.Visible = static_cast<std::uint8_t>(std::clamp(fit, 0, count));
  }

  const std::uint8_t slot = windows::AddPaintProc(menu.Window, MenuPaint);
  windows::SetSlotObject(menu.Window, slot, &menu, kSlotMenu);

  const std::int16_t max_y = static_cast<std::int16_t>(platform::GetMaxY());
  OpenStatusLine(0, static_cast<std::int16_t>(max_y - Menu.ItemHeight + 1),
                 static_cast<std::int16_t>(platform::GetMaxX()), max_y);
  ShowStatus(kCreditText);

  menu.FacesOff = 0;
  util::ListFree(menu.Zones);
  const std::int16_t box_width = static_cast<std::int16_t>(ClientWidth(menu.Window) - 20);
  int x = menu.X1;
  for (int i = 0; i < count; ++i) {
    const MenuItem& item = menu.Items[i];
    ChoiceZone z{};
    int width;
    if (menu.Mode == kMenuBar) {
      z.x1 = static_cast<std::int16_t>(x);
      z.y1 = menu.Y1;
      width = widths[i] + 9;
      x += widths[i] + menu.Spacing;
    } else {
      z.x1 = 10;
      z.y1 = static_cast<std::int16_t>((Menu.ItemHeight + 2) * i + menu.TopGap);
      width = box_width;
    }
    z.x2 = static_cast<std::int16_t>(z.x1 + width - 1);
    z.y2 = static_cast<std::int16_t>(z.y1 + Menu.ItemHeight - 1);
    z.key = item.Key;
    z.help_topic = item.HelpTopic;
    z.hot = text::UpCaseRus(text::HotChar(item.Label));
    AddZone(menu.Zones, z);
  }
}

std::int16_t MenuItemAt(const MenuDef& menu, std::int16_t x, std::int16_t y) {
  const windows::WindowRec* rec = windows::FindWindow(menu.Window);
  if (rec == nullptr || !windows::PointInRect(x, y, windows::WindowRect(*rec))) return 0;
  Rect view;
  if (!windows::GetInnerView(menu.Window, view)) return 0;
  const std::int32_t count = util::ListCount(menu.Zones);
  for (std::int32_t i = 1; i <= count; ++i) {
    std::int16_t zx, zy, w, h;
    ZoneRect(menu.Zones, i, zx, zy, w, h);
    if (w > 0 && x >= view.x1 + zx && x < view.x1 + zx + w && y >= view.y1 + zy && y < view.y1 + zy + h)
      return static_cast<std::int16_t>(i);
  }
  return -1;
}

void CloseMenu(MenuDef& menu) {
  windows::CloseWindow(menu.Window);
  menu.Window = WindowHandle::None;
  util::ListFree(menu.Zones);
  menu.Visible = 0;
}

void DrawMenuItems(MenuDef& menu) {
  MouseHidden hidden;
  gfx::FillViewPattern(kMenuBackPattern, menu.Background);
  for (int i = 1; i <= std::min<int>(menu.Visible, ItemCount(menu)); ++i)
    DrawMenuItem(menu, static_cast<std::int16_t>(i), false);
}

void DrawMenuItem(MenuDef& menu, std::int16_t item, bool with_hint) {
  if (item < 1 || item > ItemCount(menu)) return;
  const MenuItem& it = menu.Items[item - 1];
  std::int16_t zx, zy, zw, zh;
  ZoneRect(menu.Zones, item, zx, zy, zw, zh);
  {
    MouseHidden hidden;
    ButtonFace f = FaceFor(it.Label);
    f.x = zx;
    f.y = zy;
    f.width = zw;
    f.height = Menu.ItemHeight;
    f.icon = it.Icon;
    f.centred = MenuLook.centred != 0;
    // The readable scheme has hot letters of its own on its faces.
    const std::int16_t hot = gfx::ContrastColors ? gfx::kContrastHotOnDark : menu.HotColor;
    gfx::HotColor = hot;
    if (menu.FacesOff == 0) DrawButtonFace(f);

    const int mark = it.Label.Pos('~');
    if (menu.FacesOff == 0 && text::HotChar(it.Label) != 0 && mark > 0) {
      // The line goes under the marked letter: the width of what comes before it, the marks
      // not counted, and the width of the letter itself.
      SelectMenuFont();
      const int before = gfx::MarkedTextWidth(it.Label.Copy(1, mark));
      const int letter = gfx::MarkedTextWidth(it.Label.Copy(mark + 1, 1));
      const int offset = MenuLook.centred ? (zw - 4 - 8 * gfx::StripMarks(it.Label).Length()) / 2 : 3;
      const int x1 = zx + offset + before;
      const int y = zy + Menu.ItemHeight - 3;
      platform::SetColor(hot);
      gfx::DrawLine(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y),
                    static_cast<std::int16_t>(x1 + letter), static_cast<std::int16_t>(y));
    }
  }
  if (with_hint) ShowStatus(kCreditText + it.Hint);
}

void RunMenu(MenuDef& menu, CommandProc handler) {
  if (menu.Mode != kMenuBar && menu.Mode != kMenuBox) return;
  OpenMenu(menu);
  for (;;) {
    if (menu.Pending != 0) {
      const std::uint16_t command = menu.Pending;
      menu.Pending = 0;
      if (handler != nullptr) handler(command);
      windows::ActivateWindow(menu.Window);
      continue;
    }
    if (!HasZones(menu)) break;
    menu.Zones->user = menu.Current;
    const std::int16_t r = Choose(menu.Zones, kBarKeys, kBarExtKeys, menu.Window);
    if (r > 0) {
      menu.Current = r;
      menu.Pending = menu.Items[r - 1].Command;
    } else if (r < 0 && menu.Mode == kMenuBox) {
      break;
    }
  }
  CloseMenu(menu);
}

std::uint16_t PickMenu(MenuDef& menu, CommandProc handler) {
  if (menu.Mode != kMenuBar && menu.Mode != kMenuBox) return 0;
  OpenMenu(menu);
  while (menu.Pending == 0 && HasZones(menu)) {
    menu.Zones->user = menu.Current;
    const std::int16_t r = Choose(menu.Zones, kBarKeys, kBoxExtKeys, menu.Window);
    if (r > 0) {
      menu.Current = r;
      menu.Pending = menu.Items[r - 1].Command;
    } else if (r == 0) {
      break;
    } else if (menu.Mode == kMenuBox) {
      menu.Pending = 0;
      break;
    }
  }
  const std::uint16_t result = menu.Pending;
  CloseMenu(menu);
  if (menu.Pending != 0 && handler != nullptr) handler(menu.Pending);
  menu.Pending = 0;
  return result;
}

}  // namespace input
