#include "services/ComFace.h"

#include <optional>

#include "services/NetMessages.h"

#include "dialogs/MsgBox.h"
#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "help/GrHelp.h"
#include "help/HelpFile.h"
#include "help/HelpLoader.h"
#include "choice/Menus.h"
#include "input/KeyMouse.h"
#include "input/Recording.h"
#include "memory/VMM.h"
#include "platform/console/Console.h"
#include "platform/display/Backend.h"
#include "platform/display/Display.h"
#include "platform/dos/Dos.h"
#include "platform/dos/WholeFile.h"
#include "platform/graph/Graph.h"
#include "platform/lang/Lang.h"
#include "platform/netshell/NetShell.h"
#include "services/IniStore.h"
#include "services/NetServices.h"
#include "params/Params.h"
#include "services/private/WholeNumber.h"
#include "text/ConWrite.h"
#include "text/NumText.h"
#include "text/TextOps.h"
#include "util/FilesPaths.h"
#include "util/TextBufs.h"
#include "viewer/ListViewer.h"
#include "windows/WinsMan.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace services {

bool DoPattern = true;
PrinterKind PrinterType = PrinterKind::Epson;
bool FontsConfigured = false;
std::uint16_t DiskErrorChoice = 2;

namespace {

// Keys of the font section, in the order they are written.
constexpr ShortString kKeyProportional = "Пропорциональные шрифты"_s;
constexpr ShortString kKeyViewerFont = "Шрифт просмотра"_s;
constexpr ShortString kKeyHelpFont = "Шрифт помощи"_s;
constexpr ShortString kKeyEditorFont = "Шрифт редактора"_s;
constexpr ShortString kKeyMenuFont = "Шрифт меню"_s;
constexpr ShortString kKeyFileDialogFont = "Шрифт выбора файла"_s;
constexpr ShortString kKeyDialogFont = "Шрифт диалогов(сообщений)"_s;
constexpr ShortString kKeyTitleFont = "Шрифт заголовков окон"_s;

// The menu font "/FONT" asks for (the triplex font), and the menu character size.
constexpr std::uint8_t kFontSwitchMenuFont = 1;
constexpr std::uint8_t kMenuCharSize = 1;

// The mouse pointer while the disk error dialog is up (the narrow hand).
constexpr std::uint16_t kDiskErrorCursor = 3;
// The button separator of message texts.
constexpr std::uint8_t kButtonSep = 14;

// A button label introduced by the separator.
ShortString Button(const ShortString& label) {
  ShortString s;
  s.Append(kButtonSep);
  return s + label;
}

// Answers of the disk error dialog to the memory manager: go on, repeat the step, end.
constexpr std::int16_t kIoGoOn = 1;
constexpr std::int16_t kIoRepeat = 2;
constexpr std::int16_t kIoEnd = 0;
constexpr std::int16_t kIoNoError = -1;

// The readable scheme on and off, and where the configuration keeps it.
const ShortString kContrastOn = "/CONTRAST"_s;
const ShortString kContrastOff = "/CONTRAST-"_s;
const ShortString kScreenSection = "Screen"_s;
const ShortString kKeyContrast = "Contrast"_s;
// Pixels between the lines of the list viewer in the readable scheme, so that rows of the
// bitmap font do not touch.
constexpr std::int16_t kContrastLineGap = 2;

// The longest value of "/CC" that is looked at.
constexpr int kClearColorValueLength = 20;

// The module's own state.
struct ComFaceState {
  // The console attribute and key observer found when the module started: put back at the end
  // and when playback runs out.
  std::uint8_t normal_attr = 7;
  input::KeyObserverProc default_observer = nullptr;
  // The pictures directory of the configuration file; nothing sets it.
  ShortString pictures_dir;
  // The desktop window once OpenDesktop has made it, None before.
  WindowHandle desktop_window = WindowHandle::None;
};
ComFaceState g_comface;

// The standard conversion of a whole 16-bit number: leading blanks, a sign, decimal digits
// or "$" and hexadecimal digits, nothing after them, within -32768..32767.
bool ValInteger(const ShortString& s, std::int16_t& out) {
  WholeNumber v;
  if (!ScanWholeNumber(s, false, 32768, 32768, v)) return false;
  const auto magnitude = static_cast<std::int32_t>(v.magnitude);
  const std::int32_t value = v.negative ? -magnitude : magnitude;
  if (value > 32767) return false;
  out = static_cast<std::int16_t>(value);
  return true;
}

std::uint8_t ReadFont(const ShortString& key, std::int32_t def, const ShortString& file) {
  return static_cast<std::uint8_t>(IniReadInt(kFontSection, key, def, file));
}

// The stroked fonts scaled with the screen (the small font apart).
gfx::FontSet ScaledFonts() {
  gfx::FontSet set;
  for (int n : {5, 7, 8, 9, 10, 11, 12})
    set.set(static_cast<std::size_t>(n));
  return set;
}

constexpr std::uint16_t kSmallFont = 2;

}  // namespace

// --- Switches ---------------------------------------------------------------------------------

void ApplySwitches() {
  // The settings before the first switch are where this session starts from.
  if (!SettingsNoted()) NoteSettingsAtStart();
  // Said at once: a user who asked for a recording must not find out only when it is missing.
  if (ParamPresent("/DD") && !ParamPresent("/DEMO") && input::KeyMode != input::kKeysRecording &&
      !input::StartDemo(input::DemoFileName(), input::kDemoRecord))
    text::ConWriteLn(lang::T("Запись нажатий клавиш (/DD) не ведётся: недостаточно памяти."));
  if (ParamPresent("/NoHalt")) memory::HaltOnMemError = false;
  if (ParamPresent("/XMS-")) memory::MemPolicy = memory::MemoryPolicy::HeapAndDisk;
  if (ParamPresent("/XMS+")) memory::MemPolicy = memory::MemoryPolicy::ExtendedAllowed;
  if (ParamPresent("/SaveBack-")) gfx::SaveBack = false;
  if (ParamPresent("/SaveBack+")) gfx::SaveBack = true;
  if (ParamPresent("/ReDraw+")) gfx::ReDrawAll = true;
  if (ParamPresent("/ReDraw-")) gfx::ReDrawAll = false;
  gfx::UsePages = gfx::ReDrawAll;
  if (ParamPresent("/Pages+")) gfx::UsePages = true;
  if (ParamPresent("/Pages-")) gfx::UsePages = false;
  std::int16_t colour = 0;
  if (ValInteger(ParamValue("/CC").Copy(1, kClearColorValueLength), colour)) gfx::ClearColor = colour;
  if (input::LockKeyOn(input::kLockScroll)) input::KeyClickOn = false;
}

ShortString ConfigFileName() {
  return LocateIni(util::ProgramDir + kConfigFile);
}

// --- Fonts ------------------------------------------------------------------------------------

FontScaleFactors FontScaleFor(int max_y) {
  if (max_y <= 200) return {47, 100, 40, 100};
  if (max_y <= 400) return {49, 100, 55, 100};
  if (max_y <= 600) return {49, 100, 81, 100};
  return {100, 100, 100, 100};
}

FontScaleFactors SmallFontScaleFor(int max_y) {
  FontScaleFactors f = FontScaleFor(max_y);
  // A font entry keeps one byte per factor: 2.7 times 100 would come back as 14.
  auto widen = [](std::uint16_t m) {
    const std::int32_t v = Round(Real(static_cast<double>(m)) * Real(2.7));
    return static_cast<std::uint16_t>(v > 255 ? 255 : v);
  };
  f.MultX = widen(f.MultX);
  f.MultY = widen(f.MultY);
  return f;
}

void LoadFontSettings() {
  const int max_y = platform::GetMaxY();
  if (max_y > 200) {
    const ShortString f = ConfigFileName();
    util::TextBufOpen(f, util::OF_CREATE | util::TB_UTF8);
    gfx::ViewerFont = ReadFont(kKeyViewerFont, 0, f);
    gfx::HelpFont = ReadFont(kKeyHelpFont, 5, f);
    gfx::EditorFont = ReadFont(kKeyEditorFont, 0, f);
    gfx::MenuFont = ReadFont(kKeyMenuFont, 1, f);
    gfx::FileDialogFont = ReadFont(kKeyFileDialogFont, 2, f);
    gfx::DialogFont = ReadFont(kKeyDialogFont, 1, f);
    gfx::TitleFont = ReadFont(kKeyTitleFont, gfx::TitleFont, f);
    FontsConfigured = true;
    NoteFileAtStart(f);
    LoadLanguageSetting();
    util::TextBufClose(f);
  } else {
    gfx::DialogFont = gfx::HelpFont = gfx::MenuFont = gfx::TitleFont = 0;
    FontsConfigured = false;
    LoadLanguageSetting();
  }

  // The readable scheme lasts from run to run in the configuration; a switch changes it.
  if (ParamPresent(kContrastOn))
    gfx::ContrastColors = true;
  else if (ParamPresent(kContrastOff))
    gfx::ContrastColors = false;
  else {
    gfx::ContrastColors =
        text::UpStr(text::TrimStr(IniReadStr(kScreenSection, kKeyContrast, "No", ConfigFileName()))) == "YES"_s;
    NoteReadAtStart(kScreenSection, kKeyContrast);
  }

  if (ParamPresent("/FONT")) gfx::MenuFont = kFontSwitchMenuFont;
  input::MenuLook.font_size = kMenuCharSize;

  const FontScaleFactors s = FontScaleFor(max_y);
  gfx::SetFontScales(ScaledFonts(), s.MultX, s.DivX, s.MultY, s.DivY, 0);
  const FontScaleFactors small = SmallFontScaleFor(max_y);
  gfx::SetFontScale(kSmallFont, small.MultX, small.DivX, small.MultY, small.DivY, 0);
}

// --- Language --------------------------------------------------------------------------------

void LoadLanguageSetting() {
  const ShortString setting = IniReadStr(kLanguageSection, kLanguageKey, "", ConfigFileName());
  const std::optional<lang::Language> asked = lang::FromSetting(setting.View());
  if (!asked || ParamPresent("/EN") || ParamPresent("/RU") || *asked == lang::Current()) return;
  lang::Use(*asked);
  help::LoadHelpFile(help::HelpFileName());
}

// --- Desktop ----------------------------------------------------------------------------------

namespace {

// The desktop over the rectangle from x, y, width pixels across, in the current viewport.
void DrawDesktop(std::int16_t x, std::int16_t y, std::int16_t width) {
  input::MouseHidden hidden;
  if (DoPattern) {
    gfx::PaintDesktopPattern(kDesktopPatternColor);
    return;
  }
  const int n = platform::GetMaxColor();
  if (n <= 0) return;
  const int h = platform::GetMaxY() / n;
  for (int i = 0; i < n; ++i) {
    platform::SetFillStyle(platform::SolidFill, i + 1);
    platform::Bar(x, y + i * h, x + width, y + (i + 1) * h);
  }
}

}  // namespace

void PaintDesktop(windows::ScreenState&, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t) {
  DrawDesktop(x, y, width);
}

void OpenDesktop(bool create) {
  if (create && g_comface.desktop_window == WindowHandle::None) {
    const auto max_x = static_cast<std::int16_t>(platform::GetMaxX());
    const auto max_y = static_cast<std::int16_t>(platform::GetMaxY());
    g_comface.desktop_window = windows::CreateWindowEx(0, 0, max_x, max_y, "", "", false, false,
                                            windows::WF_NOCLICK + windows::WF_PLAIN);
    windows::OpenWindow(g_comface.desktop_window);
    windows::AddPaintProc(g_comface.desktop_window, PaintDesktop);
  }
  if (create) {
    // Drawn over the whole screen, in screen coordinates, whatever the viewport was.
    Rect view;
    gfx::GetView(view);
    gfx::SetView(0, 0, static_cast<std::int16_t>(platform::GetMaxX()),
                 static_cast<std::int16_t>(platform::GetMaxY()), true);
    DrawDesktop(0, 0, static_cast<std::int16_t>(platform::GetMaxX()));
    gfx::RestoreView(view);
  }
  if (ParamPresent("/pc")) {
    gfx::FitColor(gfx::ListColor, 0);
    gfx::FitColor(gfx::TextColor, 0);
    gfx::FitColor(gfx::MarkColor, 0);
    gfx::FitColor(gfx::HotColor, 14);
  } else {
    gfx::SetupColors();
  }
  gfx::ApplyContrastColors();
  viewer::LineGap = gfx::ContrastColors ? kContrastLineGap : 0;
}

// --- The window's size -----------------------------------------------------------------------

namespace {

const ShortString kKeyWindowWidth = "WindowWidth"_s;
const ShortString kKeyWindowHeight = "WindowHeight"_s;
const ShortString kKeyWindowMaximised = "WindowMaximised"_s;
// Sizes outside these are not a window anyone left (a hand-edited file): the window opens as
// it would without one.
constexpr std::int32_t kWindowMin = 160, kWindowMax = 16384;

bool YesValue(const ShortString& s) {
  return text::UpStr(text::TrimStr(s)) == "YES"_s;
}

// The size the user left the window at in an earlier run, for the window to open at.
void LoadWindowPlacement() {
  platform::DisplayBackend* display = platform::Display();
  if (display == nullptr || display->Headless()) return;
  const ShortString f = ConfigFileName();
  platform::WindowPlacement p;
  const std::int32_t w = IniReadInt(kScreenSection, kKeyWindowWidth, 0, f);
  const std::int32_t h = IniReadInt(kScreenSection, kKeyWindowHeight, 0, f);
  if (w >= kWindowMin && w <= kWindowMax && h >= kWindowMin && h <= kWindowMax) {
    p.width = w;
    p.height = h;
  }
  p.maximised = YesValue(IniReadStr(kScreenSection, kKeyWindowMaximised, "No", f));
  display->SetInitialWindow(p);
}

// What the user left the window at in this run; nothing when the window was left as it
// opened (or there was none).
void SaveWindowPlacement(const ShortString& f) {
  const platform::DisplayBackend* display = platform::Display();
  if (display == nullptr || display->Headless()) return;
  const platform::WindowPlacement p = display->LastWindow();
  if (p.width <= 0 && !p.maximised) return;
  if (p.width > 0) {
    IniWriteInt(kScreenSection, kKeyWindowWidth, p.width, f);
    IniWriteInt(kScreenSection, kKeyWindowHeight, p.height, f);
  }
  IniWriteBool(kScreenSection, kKeyWindowMaximised, p.maximised, f);
}

}  // namespace

// --- Saving -----------------------------------------------------------------------------------

namespace {

// One setting as the settings file keeps it: section, key, the text of its value, and what
// a text must look like to be used (a file where one does not is repaired).
enum class Form : std::uint8_t { Text, Bool, Number, Decimal, Comment };
struct Entry {
  ShortString section, key, value;
  Form form = Form::Text;
  std::int32_t min = 0, max = 0;  // Number
};

ShortString NumberText(std::int32_t v) {
  return ShortString::FromBytes(std::to_string(v));
}

// Everything the settings file gets, in the order it is written.
std::vector<Entry> CurrentEntries(const ShortString& f) {
  std::vector<Entry> e;
  e.reserve(64);  // room for them all at once: each entry is three texts
  auto str = [&](const ShortString& section, const ShortString& key, const ShortString& value) {
    e.push_back({section, key, value, Form::Text});
  };
  auto flag = [&](const ShortString& section, const ShortString& key, bool value) {
    e.push_back({section, key, BoolText(value), Form::Bool});
  };
  auto num = [&](const ShortString& section, const ShortString& key, std::int32_t value, std::int32_t min,
                 std::int32_t max) { e.push_back({section, key, NumberText(value), Form::Number, min, max}); };
  auto comment = [&](const ShortString& section, const ShortString& text) {
    e.push_back({section, ShortString(), text, Form::Comment});
  };
  constexpr std::int32_t kWord = 65535, kByte = 255, kLong = 2147483647;
  str("Пользователь", "Файл конфигурации", f);
  str("Каталоги", "Картинки", g_comface.pictures_dir);
  flag("VMM", "HaltOnMemError", memory::HaltOnMemError);
  flag("VMM", "MsgOnMemError", memory::MsgOnMemError);
  num("VMM", "MinReserve", memory::MinReserve, 0, kWord);
  num("VMM", "ReservedMemory", static_cast<std::int32_t>(memory::ReservedMemory), 0, kLong);
  flag("VMM", "UseXMS", memory::MemPolicy == memory::MemoryPolicy::ExtendedAllowed);
  flag("GDI", "SaveBack", gfx::SaveBack);
  flag("GDI", "ReDrawAll", gfx::ReDrawAll);
  flag("GDI", "UsePages", gfx::UsePages);
  flag("Звук", "Звук", input::KeyClickOn);
  num("Звук", "Длительность", input::KeyClickMs, 0, kWord);
  num("Звук", "Частота", input::KeyClickHz, 0, kWord);
  num("Screen", "ClearColor", gfx::ClearColor, -32768, 32767);
  flag("Screen", "DoPattern", DoPattern);
  flag(kScreenSection, kKeyContrast, gfx::ContrastColors);
  if (FontsConfigured) {
    flag(kFontSection, kKeyProportional, gfx::ProportionalFonts);
    num(kFontSection, kKeyViewerFont, gfx::OwnViewerFont(), 0, kByte);
    num(kFontSection, kKeyHelpFont, gfx::HelpFont, 0, kByte);
    num(kFontSection, kKeyEditorFont, gfx::EditorFont, 0, kByte);
    num(kFontSection, kKeyMenuFont, gfx::MenuFont, 0, kByte);
    num(kFontSection, kKeyFileDialogFont, gfx::FileDialogFont, 0, kByte);
    num(kFontSection, kKeyDialogFont, gfx::DialogFont, 0, kByte);
    num(kFontSection, kKeyTitleFont, gfx::TitleFont, 0, kByte);
    str(kFontSection, "FontExt", gfx::FontExt);
  }
  num("Помощь", "Ширина окна", help::HelpWidth, -32768, 32767);
  num("Помощь", "Высота окна", help::HelpHeight, -32768, 32767);
  num("Помощь", "Пол", help::HelpGender, 0, kByte);
  str("Помощь", "Заголовок окна", help::HelpTitle);
  e.push_back({"Математика", "Точность вывода чисел", text::RealStr(text::NumberPrecision, -18), Form::Decimal});
  num("Принтер", "Тип", static_cast<std::int32_t>(PrinterType), 0, kByte);
  comment("Принтер", "Пока поддерживается только Epson");
  comment("Принтер", "Epson=" + text::NumStr(Real(1), 1));
  comment("Принтер", "DeskJet=" + text::NumStr(Real(2), 1));
  comment("Принтер", "LaserJet=" + text::NumStr(Real(3), 1));
  if (NetShellVersion != 0) str("Netware", "Use", "Yes");
  return e;
}

// What a missing key reads as (no value text of the program has this byte).
const ShortString kMissing = ShortString::FromBytes("\x01");

// The settings as this session found them: the values before it changed any (taken at the
// module's start; the fonts when they are read) and the file's texts of their keys then.
struct StartState {
  bool taken = false;  // the values
  bool known = false;  // and the file's texts
  std::vector<Entry> values;
  std::vector<ShortString> file_texts;  // by the index of values
};
StartState& Start() {
  static StartState s;
  return s;
}

const Entry* FindEntry(const std::vector<Entry>& entries, const Entry& e, std::size_t* index = nullptr) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].form != Form::Comment && entries[i].section == e.section && entries[i].key == e.key) {
      if (index) *index = i;
      return &entries[i];
    }
  return nullptr;
}

bool ValidText(const Entry& e, const ShortString& v) {
  switch (e.form) {
    case Form::Bool: {
      const ShortString t = text::UpStr(text::TrimStr(v));
      for (const BoolWordPair& w : BoolWords)
        if (t == text::UpStr(w.false_word) || t == text::UpStr(w.true_word)) return true;
      return false;
    }
    case Form::Number: {
      const std::string t = text::TrimStr(v).Bytes();
      if (t.empty() || t.size() > 11) return false;
      char* end = nullptr;
      errno = 0;
      const long long n = std::strtoll(t.c_str(), &end, 10);
      return errno == 0 && *end == '\0' && n >= e.min && n <= e.max;
    }
    case Form::Decimal: {
      const std::string t = text::TrimStr(v).Bytes();
      char* end = nullptr;
      const double d = std::strtod(t.c_str(), &end);
      return !t.empty() && *end == '\0' && std::isfinite(d);
    }
    default:
      return true;
  }
}

// Why the settings file has to be repaired, empty when it need not: binary bytes, a line the
// store cannot take or does not understand, a section twice, a value of the wrong form. The
// buffer of f is open (its values are read from it).
std::string DamageOf(const ShortString& f, const std::string& raw, bool whole, const std::vector<Entry>& entries) {
  if (!whole) return lang::T("файл больше 1 МБ");
  for (unsigned char c : raw)
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x1A) return lang::T("в нём двоичные данные");
  std::vector<std::string> sections;
  int number = 0;
  for (std::size_t pos = 0; pos < raw.size();) {
    std::size_t eol = raw.find('\n', pos);
    if (eol == std::string::npos) eol = raw.size();
    std::string line = raw.substr(pos, eol - pos);
    pos = eol + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (line.size() > 255) return lang::Fill(lang::T("строка %1 длиннее 255 знаков"), {std::to_string(number)});
    const std::string t = text::TrimStr(ShortString::FromBytes(line)).Bytes();
    if (t.empty() || t[0] == ';' || t == "\x1A") continue;
    if (t[0] == '[' && t.find(']') != std::string::npos) {
      const std::string name = text::UpStr(ShortString::FromBytes(t.substr(1, t.find(']') - 1))).Bytes();
      if (std::find(sections.begin(), sections.end(), name) != sections.end())
        return lang::Fill(lang::T("раздел [%1] повторяется"),
                          {ShortString::FromBytes(t.substr(1, t.find(']') - 1)).ToUtf8()});
      sections.push_back(name);
      continue;
    }
    if (t.find('=') == std::string::npos) return lang::Fill(lang::T("строка %1 не разобрана"), {std::to_string(number)});
  }
  for (const Entry& e : entries) {
    if (e.form == Form::Comment) continue;
    const ShortString v = IniReadStr(e.section, e.key, kMissing, f);
    if (v != kMissing && !ValidText(e, v))
      return lang::Fill(lang::T("неверное значение \"%1=%2\""), {e.key.ToUtf8(), v.ToUtf8()});
  }
  return {};
}

// A damaged file is kept beside itself as NAME.bak (replaced whole) before it is repaired,
// and one line on the terminal's error output and in the log says so.
void KeepDamaged(const ShortString& f, const std::string& raw, const std::string& why) {
  const ShortString bak = f + ".bak";
  const ErrorCode code = platform::WriteWholeFile(bak, raw);
  const std::string line =
      code == ErrorCode::Ok
          ? lang::Fill(lang::T("файл настроек %1 испорчен (%2); копия: %3; неверные значения заменены"),
                       {f.ToUtf8(), why, bak.ToUtf8()})
          : lang::Fill(lang::T("файл настроек %1 испорчен (%2); копию %3 записать не удалось; неверные "
                               "значения заменены"),
                       {f.ToUtf8(), why, bak.ToUtf8()});
  std::fprintf(stderr, "plotix: %s\n", line.c_str());
  if (errors::ErrorLogOn)
    errors::ErrorLog(ErrorCode::Ok, ShortString::FromUtf8(line), "SaveSettings from module ComFace", 0);
}

constexpr std::uint32_t kMaxLookedAt = 1024 * 1024;

}  // namespace

void ForgetSettingsAtStart() {
  Start() = StartState();
}

void NoteSettingsAtStart() {
  StartState& st = Start();
  st = StartState();
  // The file's name is not looked for yet (that reads the program's own INI file): the entry
  // naming it is written at every save.
  st.values = CurrentEntries(ShortString());
  st.taken = true;
}

void NoteReadAtStart(const ShortString& section, const ShortString& key) {
  StartState& st = Start();
  for (const Entry& e : CurrentEntries(ShortString()))
    if (e.section == section && e.key == key)
      for (Entry& v : st.values)
        if (v.section == section && v.key == key) v.value = e.value;
}

bool SettingsNoted() {
  return Start().taken;
}

void NoteFileAtStart(const ShortString& f) {
  StartState& st = Start();
  // The fonts were read from the file just now: their start values are those.
  for (const Entry& e : CurrentEntries(f)) {
    std::size_t i = 0;
    if (FindEntry(st.values, e, &i) == nullptr)
      st.values.push_back(e);
    else if (e.section == kFontSection)
      st.values[i] = e;
  }
  st.file_texts.clear();
  for (const Entry& e : st.values)
    st.file_texts.push_back(e.form == Form::Comment ? ShortString() : IniReadStr(e.section, e.key, kMissing, f));
  st.known = true;
}

int SaveSettings() {
  const ShortString f = ConfigFileName();
  std::string raw;
  const bool had_file = util::ReadFileStart(f, kMaxLookedAt + 1, raw);
  const int opened = util::TextBufOpen(f, util::OF_CREATE | util::TB_UTF8);
  util::TextBuf* buf = nullptr;
  // Short of memory the file may have been read only in part: writing it back would lose the
  // rest, so nothing is written then.
  if (!util::FindTextBuf(f, buf) || opened == util::kTbLowMemory) {
    util::TextBufClose(f);
    return util::kTbLowMemory;
  }
  const std::vector<Entry> entries = CurrentEntries(f);
  if (had_file) {
    const std::string why = DamageOf(f, raw, raw.size() <= kMaxLookedAt, entries);
    if (!why.empty()) KeepDamaged(f, raw, why);
  }
  const StartState& st = Start();
  for (const Entry& e : entries) {
    if (e.form == Form::Comment) {
      IniWriteComment(e.section, e.value, f);
      continue;
    }
    // A setting this session did not change, whose text another copy of the program changed in
    // the file meanwhile, keeps that copy's change.
    std::size_t i = 0;
    const Entry* at_start = st.known ? FindEntry(st.values, e, &i) : nullptr;
    if (at_start != nullptr && at_start->value == e.value) {
      const ShortString now = IniReadStr(e.section, e.key, kMissing, f);
      if (now != st.file_texts[i] && (now == kMissing || ValidText(e, now))) continue;
    }
    IniWriteStr(e.section, e.key, e.value, f);
  }
  SaveWindowPlacement(f);
  // A file that would be written as it already is stays as it is (no new copy, no syncing).
  if (had_file && raw.size() <= kMaxLookedAt) util::TextBufKeepIfSame(f, raw);
  return util::TextBufClose(f);
}

void SaveSettingsAtExit() {
  // A program whose graphics never started has not run: its settings file stays as it was.
  if (gfx::GraphDriver == 0) return;
  text::ConWrite(kSavingText);
  const int code = SaveSettings();
  if (code == 0) {
    text::ConWriteLn(kSavedText);
    return;
  }
  // Saying "Ok!" here would hide that the next run starts from the old settings.
  const ShortString reason = code < 0 ? errors::ErrorText(static_cast<std::uint16_t>(-code))
                             : code == util::kTbLowMemory ? errors::ErrorText(ErrorCode::HeapOverflow)
                                                          : lang::T("Ошибка #") + text::NumStr(Real(code), 1);
  text::ConWriteLn(kNotSavedText);
  text::ConWriteLn(lang::T("Настройки не записаны в ") + ConfigFileName() + ": " + reason + ".");
}

void FinalRestore() {
  platform::TextAttr() = g_comface.normal_attr;
  NetRestoreBroadcastMode();
  // The program ends without the C library's exit handlers: the connection is given back
  // here, so that its record does not stay in the spool.
  platform::NetShellStop();
}

// --- Saved tables -----------------------------------------------------------------------------

bool TablesInUtf8(std::string& bad) {
  bad.clear();
  std::string value, where;
  if (const char* v = std::getenv(kTableCharsetVariable); v != nullptr && *v != '\0') {
    value = v;
    where = kTableCharsetVariable + std::string("=") + value;
  } else {
    value = IniReadStr("Таблица", "Кодировка", "cp866", ConfigFileName()).ToUtf8();
    where = lang::Fill(lang::T("Кодировка=%1 (раздел Таблица файла %2)"), {value, ConfigFileName().ToUtf8()});
  }
  std::string v;
  for (char c : value)
    if (c != ' ' && c != '\t') v += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (v == "utf-8" || v == "utf8") return true;
  if (v != "cp866" && v != "ibm866") bad = where + lang::T(": известны только cp866 и utf-8");
  return false;
}

// --- Hooks ------------------------------------------------------------------------------------

std::int16_t DiskErrorHook() {
  // Errors met while the dialog itself swaps go the memory manager's own way.
  const auto saved_proc = memory::MemIOErrorProc;
  memory::MemIOErrorProc = memory::MemIOErrorFunc;

  const ErrorCode code = platform::IOResult();
  std::int16_t answer = kIoNoError;
  if (code != ErrorCode::Ok) {
    std::uint16_t previous_cursor = 0;
    input::MouseCursor(kDiskErrorCursor, previous_cursor);
    if (errors::ErrorLogOn) errors::ErrorLog(code, ShortString(), kDiskErrorPlace, 0);
    const ShortString message = lang::T("~Произошла ошибка ввода/вывода :~\r") + errors::ErrorText(code) + "\r" +
                                Button(lang::T("~И~гнорировать")) + Button(lang::T("~П~овторить")) +
                                Button(lang::T("прекратить ~О~перацию~")) + Button(lang::T("прекратить п~Р~ограмму"));
    const std::uint8_t chosen = dialogs::ChoiceBox(
        kDiskErrorTitle, message, static_cast<std::uint8_t>(DiskErrorChoice), kDiskErrorStyle);
    // A box closed without a choice leaves the default as it was.
    if (chosen != 0) DiskErrorChoice = chosen;
    std::uint16_t unused = 0;
    input::MouseCursor(previous_cursor, unused);
    switch (chosen) {
      case 2:
        answer = kIoRepeat;
        break;
      case 4:
        answer = kIoEnd;
        break;
      default:  // ignore, abort the operation, closed
        answer = kIoGoOn;
        break;
    }
  }
  memory::VMMError = static_cast<ErrorCode>(code);
  platform::IOResult();
  memory::MemIOErrorProc = saved_proc;
  return answer;
}

void PlaybackEndHandler() {
  input::KeyMode = input::kKeysNormal;
  if (g_comface.default_observer != nullptr) input::KeyObserver = g_comface.default_observer;
  input::ShowStatus(input::kCreditText);
}

// --- Module start -----------------------------------------------------------------------------

void InitComFace() {
  if (gfx::TraceInit) text::ConWriteLn("Init ComFace");
  memory::MemIOErrorProc = DiskErrorHook;
  errors::InsertExitProc(FinalRestore, 1);
  errors::AddExitProc(SaveSettingsAtExit);
  input::AddIdleProc(PollNetMessagesIdle);
  g_comface.default_observer = input::KeyObserver;
  input::PlaybackEnd = PlaybackEndHandler;
  g_comface.normal_attr = platform::TextAttr();
  NetSaveBroadcastMode();
  NetSetBroadcastMode(kProgramBroadcastMode);
  ForgetSettingsAtStart();
  LoadWindowPlacement();
}

void StopComFace() {
  if (memory::MemIOErrorProc == DiskErrorHook) memory::MemIOErrorProc = memory::MemIOErrorFunc;
  if (g_comface.default_observer != nullptr) input::KeyObserver = g_comface.default_observer;
  g_comface.default_observer = nullptr;
  NetRestoreBroadcastMode();
  g_comface.normal_attr = 7;
  DiskErrorChoice = 2;
  g_comface.desktop_window = WindowHandle::None;
  FontsConfigured = false;
}

}  // namespace services
