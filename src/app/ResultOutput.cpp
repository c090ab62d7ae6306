#include "app/Commands.h"

#include <cstdio>
#include <string>

#include "app/Documents.h"
#include "app/Program.h"
#include "app/Network.h"
#include "app/ResultTable.h"
#include "dialogs/MsgBox.h"
#include "errors/Errors.h"
#include "gfx/Colors.h"
#include "input/keys/KeyMouse.h"
#include "platform/dos/Dos.h"
#include "util/FilesPaths.h"
#include "util/TextBufs.h"
#include "viewer/ListViewer.h"

namespace app {

ShortString OutputName = kAnyFile;

namespace {

// The colour of the table's lines in the viewer.
constexpr std::int16_t kTableColor = 7;

const ShortString kWriteErrorTitle = "Ошибка !";
const ShortString kWriteErrorText =
    ShortString("\r") + "При выводе результата " + "\r" + "произошла ошибка !" + "\r" + kNotSavedNote;

// The mouse module's hourglass, shown while the printer takes the job.
constexpr std::uint16_t kBusyPointer = 2;

// The box says only that the result was not printed; why goes to the terminal and the error
// log, so that a missing "lp" or a stopped queue can be found.
void ReportPrinterFailure(int result) {
  const std::string& reason = platform::PrinterFailure();
  if (reason.empty()) return;
  std::fprintf(stderr, "plotix: печать не удалась: %s\n", reason.c_str());
  if (errors::ErrorLogOn) {
    const std::string place = "Печать результата на PRN, ошибка DOS " + std::to_string(-result);
    errors::ErrorLog(ErrorCode::Ok, ShortString::FromUtf8(reason), ShortString::FromUtf8(place), 0);
  }
}

}  // namespace

void ProduceTable(bool to_device) {
  if (!BuildResultLines()) return;
  gfx::ListColor = kTableColor;
  if (!to_device) {
    viewer::ViewList(ResultWindow, ResultLines);
    DemoMode = false;
    return;
  }
  const bool printer = platform::IsPrinterName(OutputName);
  std::uint16_t pointer = 0, busy = 0;
  if (printer) input::MouseCursor(kBusyPointer, pointer);
  // A name ending in ".csv" gets the table as CSV (UTF-8, LF, unrounded numbers).
  const int result = IsCsvName(OutputName) ? WriteDocument(OutputName, CsvText())
                                           : util::WriteTextLines(OutputName, ResultLines, "", util::OF_CREATE);
  if (printer) input::MouseCursor(pointer, busy);
  if (result == 0) {
    DemoMode = false;
  } else {
    if (printer) ReportPrinterFailure(result);
    dialogs::ErrorBox(kWriteErrorTitle, kWriteErrorText);
  }
}

}  // namespace app
