// A small program over the choice loop, the menus and the message boxes, run headless by its
// end-to-end test. It starts the modules in the program's order, sets the screen up as the
// application does, then runs one scene named by its first argument:
//
//   main [current]     the application's main menu bar (and its help submenu, version box,
//                      exit question); current is where the highlight starts
//   zones N            N rounds of Choose over five buttons in a window with a close box
//   modes              both run loops on menus of mode 0 and 3
//   tall               a pull-down menu of ten items that does not fit above the status line
//   yesno D            the exit question with default button D
//   error              the error box of the help submenu
//   info               the version box, then one key read after it
//   lines              a box whose text has a left-aligned line and ends with a line break
//
// It reports on standard output:
//   zones ID N         a window's zones (menu ID, "box" or "choice") as it first waits, then
//   zone I X1 Y1 X2 Y2 each zone in screen pixels, "visible V" for a menu, and
//   inner X1 Y1 X2 Y2  the window's client area
//   command C          every command code the menu loop hands to the handler
//   help R             what the help submenu's PickMenu returned
//   choose R same S    a Choose result, S 1 when the screen equals the one before the highlight
//   answer R           a message box's answer
//   exit               the exit question was answered yes
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Program.h"
#include "dialogs/MsgBox.h"
#include "dialogs/SetBox.h"
#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "choice/Choose.h"
#include "input/KeyMouse.h"
#include "choice/Menus.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Vectors.h"
#include "platform/video/Video.h"
#include "text/ConWrite.h"
#include "util/FilesPaths.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"
#include "windows/private/WindowRec.h"  // the probe reports the windows' records

namespace {

using input::MenuDef;
using input::MenuItem;

void Say(const std::string& line) {
  text::ConWriteLn(ShortString::FromBytes(line));
}

// The application's menus, as its initialised data holds them.
MenuItem Item(const char* label, const char* hint, KeyCode key, std::uint16_t command) {
  MenuItem it{};
  it.Label = label;
  it.Hint = hint;
  it.Key = key;
  it.Command = command;
  return it;
}

MenuDef MakeMenu(std::uint8_t mode, const char* ident, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                 std::int16_t y2, std::uint8_t spacing, const std::vector<MenuItem>& items) {
  MenuDef m{};
  m.Mode = mode;
  m.Ident = ident;
  m.X1 = x1;
  m.Y1 = y1;
  m.X2 = x2;
  m.Y2 = y2;
  m.TopGap = 1;
  m.Count = static_cast<std::uint8_t>(items.size());
  m.Spacing = spacing;
  m.Current = 1;
  m.HotColor = 12;
  m.Background = 1;
  m.StatusColor = 14;
  for (std::size_t i = 0; i < items.size() && i < input::kMenuItems; ++i)
    m.Items[i] = items[i];
  return m;
}

MenuDef VEKMAINPro, VEKHelp;

void MakeMenus() {
  VEKMAINPro = MakeMenu(1, "VEKMAINPro", 10, 1, 0, 0, 16,
                        {Item("F5-~Р~абота", "Вычисления...", -63, 110),
                         Item("F3-ре~З~ультаты...", "Просмотр результатов", -61, 102),
                         Item("F9-~В~ерсия", "Информация о версии...", -67, 104),
                         Item("F1-~П~омощь...", "Помощи пока нет...", -59, 105),
                         Item("вы~Х~од", "Alt-X : Выход из программы !", -45, 30)});
  VEKHelp = MakeMenu(2, "VEKHelp", 330, 20, 480, 115, 0,
                     {Item("~П~омощь", "Информация о работе с помощью...", -35, 1),
                      Item("~Р~абота", "Информация о работе с программой...", -34, 2),
                      Item("ре~Ж~имы", "Информация о режимах работы...", -24, 3),
                      Item("ре~З~ультаты...", "Информация о возможности просмотра результатов...", -47, 4),
                      Item("вы~Х~од", "Информация о выходе из программы...", -45, 5)});
}

const ShortString CR = ShortString::Chars(13, 1);

void Handle(std::uint16_t command) {
  Say("command " + std::to_string(command));
  switch (command) {
    case 105: {
      const std::uint16_t r = input::PickMenu(VEKHelp, Handle);
      Say("help " + std::to_string(r));
      if (r >= 1 && r <= 7) dialogs::ErrorBox("", CR + "В данной версии " + CR + "пока нет помощи..." + CR);
      break;
    }
    case 104:
      dialogs::InfoBox("Версия...", CR + "Программа по " + CR + "методу критического пути" + CR +
                                        "EGA graphic mode" + CR + CR + "ver. 1.11");
      break;
    case 30:
      if (dialogs::YesNoBox("Выход", "Вы уверены , что хотите" + CR + " выйти из программы ?", 1) == 1) {
        Say("exit");
        windows::CloseAllWindows();
        platform::Halt(0);
      }
      break;
    default:
      break;
  }
}

// --- The layout reporter: an idle procedure that tells where the zones of the top window lie.

std::vector<WindowHandle> reported;
util::LinkList* ChoiceZones = nullptr;

void ReportZones(const char* ident, util::LinkList* zones, const Rect& inner, int visible) {
  const std::int32_t n = util::ListCount(zones);
  Say(std::string("zones ") + ident + " " + std::to_string(n));
  for (std::int32_t i = 1; i <= n; ++i) {
    const input::ChoiceZone* z = input::ZoneAt(zones, i);
    Say("zone " + std::to_string(i) + " " + std::to_string(inner.x1 + z->x1) + " " +
        std::to_string(inner.y1 + z->y1) + " " + std::to_string(inner.x1 + z->x2) + " " +
        std::to_string(inner.y1 + z->y2));
  }
  if (visible >= 0) Say("visible " + std::to_string(visible));
  Say("inner " + std::to_string(inner.x1) + " " + std::to_string(inner.y1) + " " + std::to_string(inner.x2) +
      " " + std::to_string(inner.y2));
}

void ReportLayout() {
  windows::WindowRec* top = windows::WindowAt(windows::WindowCount());
  if (top == nullptr) return;
  for (windows::WindowRec* rec : {top, windows::WindowAt(windows::WindowCount() - 1)}) {
    if (rec == nullptr) continue;
    if (std::find(reported.begin(), reported.end(), rec->Screen.Handle) != reported.end()) continue;
    const windows::ScreenState& s = rec->Screen;
    for (int slot = 0; slot < s.SlotCount; ++slot) {
      if (s.SlotKind[slot] == input::kSlotMenu && s.SlotObject[slot] != nullptr) {
        const auto* m = static_cast<const MenuDef*>(s.SlotObject[slot]);
        if (m->Zones == nullptr) continue;
        reported.push_back(s.Handle);
        ReportZones(m->Ident.ToUtf8().c_str(), m->Zones, s.InnerView, m->Visible);
        return;
      }
      if (s.SlotKind[slot] == dialogs::kSlotBox && s.SlotObject[slot] != nullptr) {
        const auto* b = static_cast<const dialogs::MessageBox*>(s.SlotObject[slot]);
        reported.push_back(s.Handle);
        ReportZones("box", b->zones, s.InnerView, -1);
        return;
      }
      if (s.SlotKind[slot] == 5) {
        reported.push_back(s.Handle);
        ReportZones("choice", ChoiceZones, s.InnerView, -1);
        return;
      }
    }
  }
}

// --- Scenes ---------------------------------------------------------------------------------

std::vector<std::uint8_t> ScreenNow() {
  platform::VideoMemory& v = platform::Video();
  return v.pages[v.active_page];
}

void PaintChoice(windows::ScreenState&, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  gfx::FillViewPattern(dialogs::kBoxPattern, 1);
  const char* labels[5] = {"~О~дин", "~Д~ва", "~Т~ри", "~Ч~етыре", "~П~ять"};
  for (int i = 1; i <= 5; ++i) {
    std::int16_t x, y, w, h;
    input::ZoneRect(ChoiceZones, i, x, y, w, h);
    input::ButtonFace f{};
    f.x = x;
    f.y = y;
    f.width = w;
    f.height = h;
    f.text_color = gfx::ButtonColors.text;
    f.fill_color = gfx::ButtonColors.fill;
    f.light_color = gfx::ButtonColors.light;
    f.dark_color = gfx::ButtonColors.dark;
    std::memcpy(f.pattern, dialogs::kBoxButtonPattern, 8);
    f.centred = true;
    f.label = labels[i - 1];
    input::DrawButtonFace(f);
  }
}

void HelpFor(std::int32_t topic) {
  Say("help topic " + std::to_string(topic));
}

void SceneZones(int rounds) {
  const char* hot = "ОДТЧП";
  const ShortString hots = hot;
  for (int i = 0; i < 5; ++i) {
    input::ChoiceZone z{};
    z.x1 = static_cast<std::int16_t>(10 + 80 * i);
    z.y1 = 20;
    z.x2 = static_cast<std::int16_t>(z.x1 + 69);
    z.y2 = 39;
    z.key = static_cast<KeyCode>(i == 4 ? -67 : 0);  // F9 picks the last
    z.help_topic = i == 2 ? 77 : 0;
    z.hot = hots[i];
    input::AddZone(ChoiceZones, z);
  }
  input::ZoneHelpProc = HelpFor;
  const WindowHandle w = windows::CreateWindow(100, 100, 540, 200, "Выбор", "", windows::WF_CLOSE);
  windows::OpenWindow(w);
  const std::uint8_t slot = windows::AddPaintProc(w, PaintChoice);
  windows::SetSlotObject(w, slot, ChoiceZones, 5);
  windows::ActivateWindow(w);
  windows::RefreshAllWindows();
  const input::KeySet keys = input::MakeKeySet({9, 32});
  const input::KeySet ext = input::MakeKeySet({71, 75, 77, 79});
  std::int16_t current = 1;
  if (const char* c = std::getenv("PROBE_CURRENT")) current = static_cast<std::int16_t>(std::atoi(c));
  for (int i = 0; i < rounds; ++i) {
    windows::ActivateWindow(w);
    const std::vector<std::uint8_t> before = ScreenNow();
    ChoiceZones->user = current;
    const std::int16_t r = input::Choose(ChoiceZones, keys, ext, w);
    Say("choose " + std::to_string(r) + " same " + std::to_string(ScreenNow() == before) + " user " +
        std::to_string(ChoiceZones->user));
    if (r > 0) current = r;
  }
  platform::Halt(0);
}

void SceneModes() {
  for (std::uint8_t mode : {0, 3}) {
    MenuDef m = VEKHelp;
    m.Mode = mode;
    const std::vector<std::uint8_t> before = ScreenNow();
    input::RunMenu(m, Handle);
    const std::uint16_t r = input::PickMenu(m, Handle);
    Say("mode " + std::to_string(mode) + " pick " + std::to_string(r) + " same " +
        std::to_string(ScreenNow() == before) + " windows " + std::to_string(windows::WindowCount()));
  }
  platform::Halt(0);
}

void SceneTall() {
  std::vector<MenuItem> items;
  const char* labels[10] = {"~A~lpha",   "~B~ravo", "~C~harlie", "~D~elta", "~E~cho",
                            "~F~oxtrot", "~G~olf",  "~H~otel",   "~I~ndia", "~J~uliet"};
  for (int i = 0; i < 10; ++i)
    items.push_back(
        Item(labels[i], "", static_cast<KeyCode>(-(59 + i)), static_cast<std::uint16_t>(201 + i)));
  MenuDef tall = MakeMenu(2, "Tall", 200, 250, 0, 0, 0, items);
  for (;;) {
    const std::uint16_t r = input::PickMenu(tall, Handle);
    Say("pick " + std::to_string(r));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own start-up short of the help window, whose key filter would take F1 from
  // the menus; then the linked-in drivers and fonts, which come after it.
  app::StartModules(argc, argv, "netservices");
  gfx::RegisterLinkedGraphics();

  // The application's set-up, as far as these modules go.
  gfx::SaveBack = false;
  gfx::ReDrawAll = true;
  input::KeyClickMs = 5;
  gfx::ClearColor = 15;
  gfx::SetGraph();
  dialogs::BoxHelpTopic = 0;
  dialogs::YesText = "~Д~а";
  dialogs::NoText = "~Н~ет";
  gfx::SaveBack = true;
  gfx::ReDrawAll = false;
  MakeMenus();
  input::AddIdleProc(ReportLayout);

  // The desktop: a plain window that takes no clicks, cleared in ClearColor.
  const WindowHandle desktop = windows::CreateWindow(0, 0, static_cast<std::int16_t>(platform::GetMaxX()),
                                                     static_cast<std::int16_t>(platform::GetMaxY()), "", "",
                                                     windows::WF_NOCLICK | windows::WF_PLAIN);
  windows::OpenWindow(desktop);

  const std::string scene = argc > 1 ? argv[1] : "main";
  const int arg = argc > 2 ? std::atoi(argv[2]) : 0;
  if (scene == "main") {
    if (argc > 2) VEKMAINPro.Current = static_cast<std::int16_t>(arg);
    input::RunMenu(VEKMAINPro, Handle);
    Say("menu returned");
  } else if (scene == "zones") {
    SceneZones(arg);
  } else if (scene == "modes") {
    SceneModes();
  } else if (scene == "tall") {
    SceneTall();
  } else if (scene == "yesno") {
    for (;;)
      Say("answer " +
          std::to_string(dialogs::YesNoBox("Выход", "Вы уверены , что хотите" + CR + " выйти из программы ?",
                                           static_cast<std::uint8_t>(arg))));
  } else if (scene == "error") {
    dialogs::ErrorBox("", CR + "В данной версии " + CR + "пока нет помощи..." + CR);
    Say("answer done");
  } else if (scene == "info") {
    dialogs::InfoBox("Версия...", CR + "Программа по " + CR + "методу критического пути" + CR + "ver. 1.11");
    Say("next key " + std::to_string(input::GetKey()));
  } else if (scene == "lines") {
    const ShortString text = ShortString("Первая строка по центру") + CR + ShortString::Chars(8, 1) +
                             "Слева" + CR + ShortString::Chars(14, 1) + "~К~нопка" + CR;
    for (;;)
      Say("answer " + std::to_string(dialogs::AskBox("Строки", text, 1)));
  }
  platform::Halt(0);
}
