#include "helpwindow/GrHelpWindow.h"

#include "dialogs/MsgBox.h"
#include "gfx/Colors.h"
#include "gfx/SetGraph.h"
#include "help/GrHelp.h"
#include "help/HelpFile.h"
#include "choice/Choose.h"
#include "input/KeyMouse.h"
#include "platform/console/Console.h"
#include "platform/graph/Graph.h"
#include "util/LinkList.h"
#include "viewer/ListViewer.h"
#include "windows/WinsMan.h"

namespace help {

namespace {

// The module's own state.
struct HelpWindowState {
  // The filter in front of which ours is chained; nil until the module starts.
  input::KeyFilterProc previous_filter = nullptr;
  bool started = false;
  // Help is on the screen: an F1 typed inside it would only stack the same topic again, and a
  // user holding F1 down must not be able to pile windows up until memory runs out.
  bool showing = false;
};
HelpWindowState g_help;

// Marks a help window (or its failure box) as shown for its lifetime.
class ShowingHelp {
 public:
  ShowingHelp() : was_(g_help.showing) { g_help.showing = true; }
  ~ShowingHelp() { g_help.showing = was_; }
  ShowingHelp(const ShowingHelp&) = delete;
  ShowingHelp& operator=(const ShowingHelp&) = delete;

 private:
  bool was_;
};

KeyCode PassOn(KeyCode key) {
  return g_help.previous_filter != nullptr ? g_help.previous_filter(key) : key;
}

// The message-box text of the failure box: its three lines and one button.
ShortString HelpFailBox() {
  ShortString text = HelpFailText();
  text.Append(14).Append(HelpFailButton());
  return text;
}

}  // namespace

bool ShowHelp(const ShortString& title, std::int32_t topic) {
  const ShortString shown = title.Length() > kHelpTitleLength ? title.Copy(1, kHelpTitleLength) : title;
  if (!HelpSettings.enabled) return false;

  util::LinkList* lines = nullptr;
  if (LoadTopic(topic, lines) != kHelpOk) {
    util::ListFree(lines);
    return false;
  }

  const Rect r = HelpWindowRect(static_cast<std::int16_t>(platform::GetMaxX()),
                                static_cast<std::int16_t>(platform::GetMaxY()));
  const WindowHandle window =
      windows::CreateWindow(r.x1, r.y1, r.x2, r.y2, shown, kHelpStatusText, windows::WF_FULL);
  if (window == WindowHandle::None) {
    // Without a window the viewer would write over whatever is on the screen.
    util::ListFree(lines);
    return false;
  }
  ShowingHelp showing;
  windows::OpenWindow(window);

  const std::uint8_t font = gfx::ViewerFont;
  const std::uint8_t font_size = gfx::ViewerFontSize;
  gfx::LendViewerFont();
  gfx::ViewerFont = gfx::HelpFont;
  gfx::ViewerFontSize = gfx::HelpFontSize;
  windows::CaptureWindowView(window);
  viewer::ViewList(window, lines);
  gfx::ViewerFont = font;
  gfx::ViewerFontSize = font_size;
  gfx::ViewerFontBack();

  windows::CloseWindow(window);
  util::ListFree(lines);
  input::FlushInput();
  return true;
}

KeyCode HelpKeyFilter(KeyCode key) {
  if (key != kHelpKey) return PassOn(key);
  if (input::KeyClickOn) input::KeyClick(kHelpClickHz, kHelpClickMs);
  if (HelpSettings.enabled && !g_help.showing) {
    const std::int32_t context = HelpSettings.HelpContext;
    if (!ShowHelp(HelpTitle, context)) {
      ShowingHelp showing;
      dialogs::AskBox(kHelpFailTitle, HelpFailBox(), 1);
      // The box's own choice loop put its buttons' topic there; the caller's loop does not
      // refresh it for the F1 given back, and F1 on the same item must say the same again.
      HelpSettings.HelpContext = context;
      return kHelpKey;
    }
  }
  return PassOn(0);
}

void ZoneHelp(std::int32_t topic) {
  if (g_help.showing) return;
  ShowHelp(HelpTitle, topic);
}

void SetHelpContext(std::int32_t topic) {
  HelpSettings.HelpContext = topic;
}

bool HelpShowing() {
  return g_help.showing;
}

void InitGrHelp() {
  if (gfx::TraceInit) platform::ConsoleWrite("Init GrHelp"_s);
  if (g_help.started) return;
  g_help.started = true;
  g_help.previous_filter = input::KeyFilter;
  input::KeyFilter = HelpKeyFilter;
  input::ZoneHelpProc = ZoneHelp;
  input::ZoneTopicProc = SetHelpContext;
}

void DoneGrHelp() {
  if (!g_help.started) return;
  g_help.started = false;
  if (input::KeyFilter == HelpKeyFilter) input::KeyFilter = g_help.previous_filter;
  if (input::ZoneHelpProc == ZoneHelp) input::ZoneHelpProc = nullptr;
  if (input::ZoneTopicProc == SetHelpContext) input::ZoneTopicProc = nullptr;
  g_help.previous_filter = nullptr;
}

}  // namespace help
