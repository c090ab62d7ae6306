#include "app/Commands.h"

#include "app/Documents.h"
#include "app/Program.h"
#include "app/Network.h"
#include "app/ResultTable.h"
#include "dialogs/MsgBox.h"
#include "gfx/Colors.h"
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

}  // namespace

void ProduceTable(bool to_device) {
  if (!BuildResultLines()) return;
  gfx::ListColor = kTableColor;
  if (!to_device) {
    viewer::ViewList(ResultWindow, ResultLines);
    DemoMode = false;
    return;
  }
  // A name ending in ".csv" gets the table as CSV (UTF-8, LF, unrounded numbers).
  const int result = IsCsvName(OutputName) ? WriteDocument(OutputName, CsvText())
                                           : util::WriteTextLines(OutputName, ResultLines, "", util::OF_CREATE);
  if (result == 0) {
    DemoMode = false;
  } else {
    dialogs::ErrorBox(kWriteErrorTitle, kWriteErrorText);
  }
}

}  // namespace app
