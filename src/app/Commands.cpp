#include "app/Commands.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/Batch.h"
#include "app/Chart.h"
#include "app/Documents.h"
#include "app/Network.h"
#include "app/Program.h"
#include "app/ResultTable.h"
#include "platform/heap/Heap.h"
#include "util/LinkList.h"
#include "app/Schedule.h"
#include "app/WorkEntry.h"
#include "dialogs/MsgBox.h"
#include "errors/Errors.h"
#include "gfx/Draw.h"
#include "platform/dos/Dos.h"
#include "services/ValueDialogs.h"
#include "text/NumText.h"
#include "text/TextOps.h"
#include "viewer/ListViewer.h"
#include "windows/WinsMan.h"

namespace app {

namespace {

input::MenuItem Item(const ShortString& label, const ShortString& hint, std::uint16_t command) {
  input::MenuItem item{};
  item.Label = label;
  item.Hint = hint;
  item.Icon = 0;
  item.HelpTopic = 0;
  item.Key = 0;
  item.Command = command;
  return item;
}

input::MenuDef MakeVEKView() {
  input::MenuDef m{};
  m.Mode = input::kMenuBox;
  m.X1 = 100;
  m.Y1 = 20;
  m.X2 = 350;
  m.Y2 = 100;
  m.TopGap = 1;
  m.Count = 6;
  m.Current = 1;
  m.HotColor = 12;
  m.Background = 1;
  m.StatusColor = 14;
  m.Items[0] = Item(lang::N("показать ~Т~аблицу"), lang::N("Просмотр результата ."), kShowTable);
  m.Items[1] = Item(lang::N("График"), "", kShowChart);
  m.Items[2] =
      Item(lang::N("~П~ечатать результат "), lang::N("Распечатка результата на бумагу."), kPrintTable);
  m.Items[3] = Item(lang::N("~З~аписать результат на диск"), lang::N("Запись результата в файл на диск ."),
                    kSaveTable);
  m.Items[4] =
      Item(lang::N("Записать ~с~еть на диск"), lang::N("Запись работ сети в файл на диск ."), kSaveNetwork);
  m.Items[5] =
      Item(lang::N("~О~ткрыть сеть с диска"), lang::N("Чтение сети из файла и ее расчет ."), kOpenNetwork);
  return m;
}

// The module's own state.
struct CommandFiles {
  // The save dialog's file variable: the dialog tries the file in it; the table is then
  // written by name, so the try is given up at once (the old file stays until then).
  platform::FileVar output;
  platform::FileVar network;
};
CommandFiles g_files;

constexpr lang::Text kErrorTitle{lang::N("Ошибка !")};

// A file name on a line of a box: its end, when the whole is longer than the line.
ShortString BoxName(const ShortString& name) {
  constexpr int kLine = 32;
  if (name.Length() <= kLine) return name;
  return ShortString("...") + name.Copy(name.Length() - (kLine - 3) + 1, kLine - 3);
}

// Saving before there are results: the file dialog is shown as always, but there is nothing
// to write, so no file is created, and none emptied: the question about replacing an existing
// file is not asked, and the user learns that nothing was saved.
void SaveWithoutResults() {
  services::InputAborted = false;
  services::ChooseFileName(OutputName, services::InputAborted);
  if (services::InputAborted || text::TrimStr(OutputName).Empty()) return;
  dialogs::ErrorBox(lang::T("Запись"),
                    lang::T("\rРезультатов пока нет :\rсначала выполните расчет.\r\r") + kNotSavedNote);
}

// What a row of the table takes in the program's heap (its node and its line), and what the
// program keeps free besides for the viewer's page and the boxes.
constexpr std::uint32_t kRowBytes = 16 + 112;
constexpr std::uint32_t kHeapReserve = 48 * 1024;

// The works whose table the program's memory can hold; the table now shown is given back first.
std::uint64_t RowsTheHeapHolds() {
  std::uint64_t free = platform::MemAvail();
  if (ResultLines != nullptr) free += util::ListMemSize(ResultLines);
  return free > kHeapReserve ? (free - kHeapReserve) / kRowBytes : 0;
}

// A longer table is never held (see TableHeldAsLines): the heap keeps only the page shown,
// of at most this many lines.
constexpr std::uint64_t kPageRowsAtMost = 256;

// True when the table of the network fits the program's memory; else a box says how far
// it does not, and nothing is changed.
bool FitsTheProgram(const Network& network) {
  std::uint64_t rows = 6;
  for (const Work& w : network.Works())
    if (Network::HasWork(w) && w.End >= 1) ++rows;
  const std::uint64_t holds = RowsTheHeapHolds();
  const std::uint64_t needs = rows - 6 <= kHeldTableWorks ? rows : std::min(rows, kPageRowsAtMost);
  if (needs <= holds) return true;
  dialogs::ErrorBox(kErrorTitle,
                    ShortString::FromUtf8(lang::Fill(lang::T("\rСеть слишком велика для памяти :\r%1 работ, места "
                                                             "хватит на %2.\rУвеличьте PLOTIX_HEAP.\r"),
                                                     {std::to_string(rows - 6),
                                                      std::to_string(holds > 6 ? holds - 6 : 0)})));
  return false;
}

}  // namespace

ShortString NetworkName = kNetworkFiles;
std::string NetworkSource;

std::string FileNamePart(const std::string& name) {
  const std::size_t at = name.find_last_of("\\/:");
  return at == std::string::npos ? name : name.substr(at + 1);
}

Network& CurrentNetwork() {
  static Network network;
  return network;
}

input::MenuDef VEKView = MakeVEKView();

bool TableHandsToMenu(KeyCode key, std::int16_t x, std::int16_t y) {
  input::MenuDef& menu = MainMenu;
  std::int16_t item = 0;
  if (key != 0) {
    if (key == input::kKeyF5 || key == input::kKeyF1) return false;
    for (int i = 1; i <= menu.Count && i <= 10 && item == 0; ++i)
      if (menu.Items[i - 1].Key == key) item = static_cast<std::int16_t>(i);
    if (item == 0) return false;
  } else {
    item = input::MenuItemAt(menu, x, y);
    if (item == 0) return false;  // not on the bar
    if (item < 0) return true;    // on the bar between items: the table ends, nothing is picked
  }
  menu.Current = item;
  menu.Pending = menu.Items[item - 1].Command;
  return true;
}

void CalculationCommand() {
  Network& network = CurrentNetwork();
  services::InputAborted = false;
  NetworkSource.clear();
  EnterWorks(network);
  if (services::InputAborted) return;
  if (!ComputeSchedule(network)) return;
  ShowLeftOutWorks(network);
  ProduceTable(false);
  windows::DeactivateWindow(ResultWindow);
}

void CalculateEnteredNetwork() {
  Network& network = CurrentNetwork();
  windows::ActivateWindow(ResultWindow);
  gfx::ClearView();
  network.DemoMode = false;
  if (!FitsTheProgram(network)) {
    // Opened with --load: the program goes on without it.
    network.ClearDurations();
    windows::DeactivateWindow(ResultWindow);
    return;
  }
  const bool computed = ComputeSchedule(network);
  // A network of which nothing is computed still says why.
  ShowLeftOutWorks(network);
  if (!computed) return;
  ProduceTable(false);
  windows::DeactivateWindow(ResultWindow);
}

void SaveNetworkCommand() {
  const Network& network = CurrentNetwork();
  if (!network.HasWorks()) {
    dialogs::ErrorBox(lang::T("Запись"),
                      lang::T("\rРабот пока нет :\rсначала введите сеть (F5-Работа).\r\r") + kNetworkNotSavedNote);
    return;
  }
  int start = 0, end = 0;
  bool too_large = false;
  if (!NetworkWritable(network, start, end, &too_large)) {
    dialogs::ErrorBox(kErrorTitle, ShortString("\r") + lang::T("Работу ") + text::NumStr(start, 1) + "-" +
                                       text::NumStr(end, 1) + lang::T(" нельзя записать :") + "\r" +
                                       (too_large ? lang::T("время или трудоемкость больше 1E30") : lang::T("время или люди меньше 0")) +
                                       "\r" + kNetworkNotSavedNote);
    return;
  }
  if (!services::CreateOutputFile(NetworkName, g_files.network, kNetworkNotSavedNote, true)) return;
  // As for the table: the dialog's try is given up, the file is then written whole by name.
  platform::Discard(g_files.network);
  platform::IOResult();
  if (WriteDocument(NetworkName, NetworkText(network)) != 0)
    dialogs::ErrorBox(kErrorTitle, ShortString("\r") + lang::T("При записи сети ") + "\r" + lang::T("произошла ошибка !") + "\r" +
                                       kNetworkNotSavedNote);
  else
    NetworkSource = FileNamePart(NetworkName.ToUtf8());
}

void OpenNetworkCommand() {
  ShortString name = NetworkName;
  bool cancelled = false;
  services::ChooseFileName(name, cancelled);
  if (cancelled || text::TrimStr(name).Empty()) return;
  NetworkName = name;
  std::string bytes;
  if (const int e = ReadDocument(name, bytes); e != 0) {
    dialogs::ErrorBox(kErrorTitle, ShortString("\r") + lang::T("Файл сети не прочитан :") + "\r" + BoxName(name) + "\r" +
                                       errors::ErrorText(static_cast<std::uint16_t>(e < 0 ? -e : e)) + "\r");
    return;
  }
  std::istringstream in(std::move(bytes));
  // Read aside first: a file refused changes nothing.
  Network read;
  std::string error;
  NetworkFault fault;
  if (!ParseNetwork(in, name.ToUtf8(), read, error, &fault)) {
    const ShortString where = fault.line > 0
                                  ? ShortString(lang::T("строка ")) + text::NumStr(fault.line, 1) + " :"
                                  : ShortString(lang::T("файл :"));
    dialogs::ErrorBox(kErrorTitle, ShortString("\r") + lang::T("Сеть не открыта, ") + where + "\r" +
                                       ShortString::FromUtf8(fault.reason) + "\r");
    return;
  }
  if (!FitsTheProgram(read)) return;
  CurrentNetwork().TakeWorks(std::move(read));
  NetworkSource = FileNamePart(name.ToUtf8());
  CalculateEnteredNetwork();
}

void ResultsCommand(input::CommandProc handler) {
  switch (input::PickMenu(VEKView, handler)) {
    case kShowTable:
      ProduceTable(false);
      windows::DeactivateWindow(ResultWindow);
      break;
    case kPrintTable:
      OutputName = kPrinterName;
      ProduceTable(true);
      break;
    case kSaveTable:
      if (OutputName == kPrinterName) OutputName = kAnyFile;
      if (!CurrentNetwork().ResultsValid) {
        SaveWithoutResults();
        break;
      }
      if (services::CreateOutputFile(OutputName, g_files.output, kNotSavedNote, true)) {
        platform::Discard(g_files.output);
        platform::IOResult();
        ProduceTable(true);
      }
      break;
    case kSaveNetwork:
      SaveNetworkCommand();
      break;
    case kOpenNetwork:
      OpenNetworkCommand();
      break;
    case kShowChart:
      windows::ActivateWindow(ChartWindow);
      ChartTop = 0;
      DrawChart(CurrentNetwork());
      ScrollTallChart(CurrentNetwork());
      windows::DeactivateWindow(ResultWindow);
      break;
    default:
      break;
  }
}

bool HandleWorkCommand(std::uint16_t code, input::CommandProc handler) {
  if (code == kCmdCalculate) {
    CalculationCommand();
    return true;
  }
  if (code == kCmdResults) {
    ResultsCommand(handler);
    return true;
  }
  return false;
}

void AttachResultPaint(WindowHandle window) {
  windows::AddPaintProc(window, viewer::ViewerPaint);
}

void ResetWorkCommands() {
  OutputName = kAnyFile;
  NetworkName = kNetworkFiles;
  NetworkSource.clear();
  VEKView = MakeVEKView();
}

}  // namespace app
