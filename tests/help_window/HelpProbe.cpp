// A small program over the help window, run headless by its scripted tests. It starts the
// modules in the program's order (the help front end among them), enters graphics, opens a
// desktop, installs the help file named by --help (none: help stays disabled), and runs one
// scene:
//
//   keys              reads keys with GetKey and reports each ("key K"); q ends
//   choose            a window with three buttons (topics 0, --topic, 999) in a choice loop
//                     ("choose R"); Esc ends
//   show T            ShowHelp (--title or HelpTitle, T), then one more key
//
// Options: --help PATH, --context N (HelpContext before the scene), --topic N (the present
// topic of the choose scene, 1), --gender G, --font F and --fontsize S (HelpFont), --width W (HelpWidth),
// --title TEXT, --noclick (key clicks off), --lines (report every visible line).
//
// While it waits for input it reports what changed on the screen:
//   window TITLE | STATUS | flags F rect X1 Y1 X2 Y2 font F SIZE S windows N
//                            a new window on top (font: the viewer's font at that moment)
//   page FIRST | LAST | ROWS  the visible lines of the help window, when they changed
//   line TEXT                each of them, with --lines
//   box TITLE | TEXT         a message box on top (its text with | for the line breaks and
//                            # for the button marks)
//   top none                 only the desktop is left
//   tone HZ MS               every tone of the speaker, with its length
//   zone I X Y               the screen centre of each button of the choose scene
//   shown B same S windows N  what ShowHelp gave; S 1 when the screen is as before
//   viewer font F SIZE S     the viewer's font after a scene
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Program.h"
#include "dialogs/MsgBox.h"
#include "dialogs/SetBox.h"
#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/SetGraph.h"
#include "help/GrHelp.h"
#include "helpwindow/GrHelpWindow.h"
#include "help/HelpFile.h"
#include "help/HelpLoader.h"
#include "choice/Choose.h"
#include "input/KeyMouse.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/clock/Clock.h"
#include "platform/console/Console.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Vectors.h"
#include "platform/sound/Sound.h"
#include "platform/video/Video.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"
#include "viewer/ListViewer.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"
#include "windows/private/WindowRec.h"  // the probe reports the windows' records

namespace {

// Reports go straight to standard output in UTF-8: a page line and its title do not fit in
// one ShortString.
void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Utf8(const ShortString& s) {
  return s.ToUtf8();
}

// --- What the screen shows -------------------------------------------------------------

WindowHandle LastTop = WindowHandle::None;
bool ReportLines = false;
std::string LastPage;

std::string PageOf(const windows::ScreenState& s) {
  for (int slot = 0; slot < s.SlotCount; ++slot) {
    if (s.SlotKind[slot] != windows::kSlotOwnedList || s.SlotObject[slot] == nullptr) continue;
    auto* list = static_cast<util::LinkList*>(s.SlotObject[slot]);
    const std::int32_t n = util::ListCount(list);
    if (n <= 0) return "| | 0";
    return Utf8(util::ListGetStr(list, 1)) + " | " + Utf8(util::ListGetStr(list, n)) + " | " +
           std::to_string(n);
  }
  return "";
}

std::string BoxText(const ShortString& text) {
  std::string out;
  for (int i = 1; i <= text.Length(); ++i) {
    const std::uint8_t c = text[i - 1];
    if (c == 13)
      out += "|";
    else if (c == 14)
      out += "#";
    else
      out += Utf8(ShortString::Chars(c, 1));
  }
  return out;
}

void ReportScreen() {
  const std::int32_t count = windows::WindowCount();
  windows::WindowRec* top = count > 1 ? windows::WindowAt(count) : nullptr;
  const WindowHandle h = top != nullptr ? top->Screen.Handle : WindowHandle::None;
  if (h != LastTop) {
    LastTop = h;
    LastPage.clear();
    if (top == nullptr) {
      Say("top none");
      return;
    }
    const windows::ScreenState& s = top->Screen;
    for (int slot = 0; slot < s.SlotCount; ++slot) {
      if (s.SlotKind[slot] == dialogs::kSlotBox && s.SlotObject[slot] != nullptr) {
        const auto* b = static_cast<const dialogs::MessageBox*>(s.SlotObject[slot]);
        Say("box " + Utf8(b->title) + " | " + BoxText(b->text));
        return;
      }
    }
    Say("window " + Utf8(s.Title) + " | " + Utf8(top->StatusText) + " | flags " + std::to_string(top->Flags) +
        " rect " + std::to_string(top->X1) + " " + std::to_string(top->Y1) + " " + std::to_string(top->X2) +
        " " + std::to_string(top->Y2) + " font " + std::to_string(gfx::ViewerFont) + " size " +
        std::to_string(gfx::ViewerFontSize) + " windows " + std::to_string(count));
  }
  if (top == nullptr) return;
  const std::string page = PageOf(top->Screen);
  if (!page.empty() && page != LastPage) {
    LastPage = page;
    Say("page " + page);
    if (ReportLines) {
      const windows::ScreenState& s = top->Screen;
      for (int slot = 0; slot < s.SlotCount; ++slot) {
        if (s.SlotKind[slot] != windows::kSlotOwnedList || s.SlotObject[slot] == nullptr) continue;
        auto* list = static_cast<util::LinkList*>(s.SlotObject[slot]);
        for (std::int32_t i = 1; i <= util::ListCount(list); ++i)
          Say("line " + Utf8(util::ListGetStr(list, i)));
      }
    }
  }
}

// --- The speaker -------------------------------------------------------------------------

void (*DisplaySpeaker)(unsigned) = nullptr;
unsigned ToneHz = 0;
std::uint64_t ToneStart = 0;

void Speaker(unsigned hz) {
  if (DisplaySpeaker != nullptr) DisplaySpeaker(hz);
  if (ToneHz != 0 && hz != ToneHz)
    Say("tone " + std::to_string(ToneHz) + " " + std::to_string(platform::MsNow() - ToneStart));
  ToneHz = hz;
  ToneStart = platform::MsNow();
}

// --- Scenes -------------------------------------------------------------------------------

std::vector<std::uint8_t> ScreenNow() {
  platform::VideoMemory& v = platform::Video();
  return v.pages[v.active_page];
}

void SceneKeys() {
  for (;;) {
    const KeyCode k = input::GetKey();
    Say("key " + std::to_string(k));
    if (k == 'q') return;
  }
}

util::LinkList* Zones = nullptr;

void PaintButtons(windows::ScreenState&, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  gfx::FillViewPattern(dialogs::kBoxPattern, 1);
  const char* labels[3] = {"~Б~ез помощи", "~Е~сть помощь", "~Н~ет темы"};
  for (int i = 1; i <= 3; ++i) {
    input::ButtonFace f{};
    input::ZoneRect(Zones, i, f.x, f.y, f.width, f.height);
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

void SceneChoose(std::int32_t topic) {
  const std::int32_t topics[3] = {0, topic, 999};
  const char* hot = "БЕН";
  const ShortString hots = hot;
  for (int i = 0; i < 3; ++i) {
    input::ChoiceZone z{};
    z.x1 = static_cast<std::int16_t>(10 + 130 * i);
    z.y1 = 20;
    z.x2 = static_cast<std::int16_t>(z.x1 + 119);
    z.y2 = 39;
    z.help_topic = topics[i];
    z.hot = hots[i];
    input::AddZone(Zones, z);
  }
  const WindowHandle w = windows::CreateWindow(100, 100, 520, 180, "Выбор", "", windows::WF_CLOSE);
  windows::OpenWindow(w);
  const std::uint8_t slot = windows::AddPaintProc(w, PaintButtons);
  windows::SetSlotObject(w, slot, Zones, 5);
  windows::ActivateWindow(w);
  windows::RefreshAllWindows();
  const Rect inner = windows::WindowAt(windows::WindowCount())->Screen.InnerView;
  for (int i = 1; i <= 3; ++i) {
    const input::ChoiceZone* z = input::ZoneAt(Zones, i);
    Say("zone " + std::to_string(i) + " " + std::to_string(inner.x1 + (z->x1 + z->x2) / 2) + " " +
        std::to_string(inner.y1 + (z->y1 + z->y2) / 2));
  }
  const input::KeySet keys = input::MakeKeySet({9, 32});
  const input::KeySet ext = input::MakeKeySet({71, 75, 77, 79});
  std::int16_t current = 1;
  for (;;) {
    Zones->user = current;
    const std::int16_t r = input::Choose(Zones, keys, ext, w);
    Say("choose " + std::to_string(r) + " context " + std::to_string(help::HelpSettings.HelpContext));
    if (r < 0) break;
    current = r;
  }
  windows::CloseWindow(w);
}

void SceneShow(const ShortString& title, std::int32_t topic) {
  const std::vector<std::uint8_t> before = ScreenNow();
  const std::int32_t windows_before = windows::WindowCount();
  const bool shown = help::ShowHelp(title, topic);
  Say("shown " + std::to_string(shown) + " same " + std::to_string(ScreenNow() == before) + " windows " +
      std::to_string(windows::WindowCount() - windows_before));
  Say("key " + std::to_string(input::GetKey()));
}

std::string Option(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}

bool Flag(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own start-up, as far as this program needs it.
  app::StartModules(argc, argv, "drivers");

  gfx::SaveBack = false;
  gfx::ReDrawAll = true;
  input::KeyClickMs = 5;
  gfx::ClearColor = 15;
  gfx::SetGraph();
  dialogs::BoxHelpTopic = 0;
  if (input::MouseInit()) input::ShowMouse();
  gfx::SaveBack = true;
  gfx::ReDrawAll = false;

  DisplaySpeaker = platform::SpeakerHook;
  platform::SpeakerHook = Speaker;
  input::AddIdleProc(ReportScreen);
  if (Flag(argc, argv, "--noclick")) input::KeyClickOn = false;
  ReportLines = Flag(argc, argv, "--lines");

  const std::string help_path = Option(argc, argv, "--help", "");
  if (!help_path.empty()) {
    std::ifstream in(help_path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Say("install " +
        std::to_string(help::InstallHelpImage(bytes.data(), static_cast<std::uint32_t>(bytes.size()))));
  }
  help::HelpSettings.HelpContext = std::atoi(Option(argc, argv, "--context", "0").c_str());
  help::HelpGender = static_cast<std::uint8_t>(std::atoi(Option(argc, argv, "--gender", "4").c_str()));
  gfx::HelpFont = static_cast<std::uint8_t>(std::atoi(Option(argc, argv, "--font", "0").c_str()));
  gfx::HelpFontSize = static_cast<std::uint8_t>(std::atoi(Option(argc, argv, "--fontsize", "1").c_str()));
  help::HelpWidth = static_cast<std::int16_t>(std::atoi(Option(argc, argv, "--width", "522").c_str()));
  const std::string title = Option(argc, argv, "--title", "");

  const WindowHandle desktop = windows::CreateWindow(0, 0, static_cast<std::int16_t>(platform::GetMaxX()),
                                                     static_cast<std::int16_t>(platform::GetMaxY()), "", "",
                                                     windows::WF_NOCLICK | windows::WF_PLAIN);
  windows::OpenWindow(desktop);

  const std::string scene = argc > 1 ? argv[1] : "keys";
  if (scene == "keys") {
    SceneKeys();
  } else if (scene == "choose") {
    SceneChoose(std::atoi(Option(argc, argv, "--topic", "1").c_str()));
  } else if (scene == "show") {
    SceneShow(title.empty() ? help::HelpTitle : ShortString(title.c_str()),
              argc > 2 ? std::atoi(argv[2]) : 0);
  }
  Say("viewer font " + std::to_string(gfx::ViewerFont) + " size " + std::to_string(gfx::ViewerFontSize));
  windows::CloseAllWindows();
  platform::Halt(0);
}
