#include "app/Commands.h"

#include "app/Chart.h"
#include "app/Program.h"
#include "app/Schedule.h"
#include "app/WorkEntry.h"
#include "dialogs/MsgBox.h"
#include "platform/dos/Dos.h"
#include "services/ValueDialogs.h"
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
  m.Count = 4;
  m.Current = 1;
  m.HotColor = 12;
  m.Background = 1;
  m.StatusColor = 14;
  m.Items[0] = Item("показать ~Т~аблицу", "Просмотр результата .", kShowTable);
  m.Items[1] = Item("График", "", kShowChart);
  m.Items[2] = Item("~П~ечатать результат ", "Распечатка результата на бумагу.", kPrintTable);
  m.Items[3] = Item("~З~аписать результат на диск", "Запись результата в файл на диск .", kSaveTable);
  return m;
}

// The save dialog's file variable: the dialog tries the file in it; the table is then
// written by name, so the try is given up at once (the old file stays until then).
platform::FileVar OutputFile;

// Saving before there are results: the file dialog is shown as always, but there is nothing
// to write, so no file is created, and none emptied: the question about replacing an existing
// file is not asked, and the user learns that nothing was saved.
void SaveWithoutResults() {
  services::InputAborted = false;
  services::ChooseFileName(OutputName, services::InputAborted);
  if (services::InputAborted || text::TrimStr(OutputName).Empty()) return;
  dialogs::ErrorBox("Запись"_s, "\rРезультатов пока нет :\rсначала выполните расчет.\r\r"_s + kNotSavedNote);
}

}  // namespace

input::MenuDef VEKView = MakeVEKView();

void CalculationCommand() {
  services::InputAborted = false;
  EnterWorks();
  if (services::InputAborted) return;
  if (!ComputeSchedule()) return;
  ProduceTable(false);
  windows::DeactivateWindow(ResultWindow);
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
      if (!ResultsValid) {
        SaveWithoutResults();
        break;
      }
      if (services::CreateOutputFile(OutputName, OutputFile, kNotSavedNote, true)) {
        platform::Discard(OutputFile);
        platform::IOResult();
        ProduceTable(true);
      }
      break;
    case kShowChart:
      windows::ActivateWindow(ChartWindow);
      DrawChart();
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
  VEKView = MakeVEKView();
}

}  // namespace app
