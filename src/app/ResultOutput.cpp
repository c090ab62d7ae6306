#include "app/Commands.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/Documents.h"
#include "app/Program.h"
#include "app/Network.h"
#include "app/ResultTable.h"
#include "dialogs/MsgBox.h"
#include "dialogs/SetBox.h"
#include "errors/Errors.h"
#include "gfx/Colors.h"
#include "input/KeyMouse.h"
#include "platform/dos/Dos.h"
#include "services/ComFace.h"
#include "text/TextOps.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"
#include "util/TextBufs.h"
#include "viewer/ListViewer.h"

namespace app {

ShortString OutputName = kAnyFile;

namespace {

// The colour of the table's lines in the viewer.
constexpr std::int16_t kTableColor = 7;

const ShortString kWriteErrorTitle = "Ошибка !";
const ShortString kWriteErrorHead = ShortString("\r") + "При выводе результата " + "\r" + "произошла ошибка :";

// The mouse module's hourglass, shown while the printer takes the job.
constexpr std::uint16_t kBusyPointer = 2;

// Why the printer did not take the job goes to the terminal and the error log as well, so
// that a missing "lp" or a stopped queue can be found.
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
  Network& network = CurrentNetwork();
  // A table longer than the program's storage holds is made line by line from the network;
  // the lines of a table held before give their room back.
  const bool held = TableHeldAsLines(network);
  if (held ? !BuildResultLines(network) : !network.ResultsValid) return;
  if (!held && ResultLines != nullptr) util::ListFreeAll(ResultLines);
  if (!to_device) {
    // The table's own colour is the viewer's only while the table is shown: help, which
    // shares it, keeps its own. The readable scheme keeps its ink for the table too.
    const std::int16_t list_color = gfx::ListColor;
    if (!gfx::ContrastColors) gfx::ListColor = kTableColor;
    viewer::ViewerHandOver = TableHandsToMenu;
    if (held) {
      viewer::ViewList(ResultWindow, ResultLines);
    } else {
      viewer::LineSource lines;
      lines.count = TableLineCount(network);
      lines.line = [&network](std::int32_t n) { return TableLine(network, n); };
      viewer::ViewLines(ResultWindow, lines);
    }
    viewer::ViewerHandOver = nullptr;
    gfx::ListColor = list_color;
    network.DemoMode = false;
    return;
  }
  const bool printer = platform::IsPrinterName(OutputName);
  std::uint16_t pointer = 0, busy = 0;
  if (printer) {
    input::MouseCursor(kBusyPointer, pointer);
    // The job is named after the network's file, or the table's title line.
    platform::SetPrinterJobTitle(!NetworkSource.empty() ? NetworkSource : text::TrimStr(TableLine(network, 1)).ToUtf8());
  }
  // A name ending in ".csv" gets the table as CSV (UTF-8, LF, unrounded numbers); a table
  // file is CP866 with CR LF unless the settings ask for UTF-8 with LF.
  std::string bad_charset;
  const bool utf8 = !printer && !IsCsvName(OutputName) && services::TablesInUtf8(bad_charset);
  if (!bad_charset.empty())
    std::fprintf(stderr, "plotix: %s; таблица записана в cp866\n", bad_charset.c_str());
  // The lines as the file takes them: UTF-8 with LF, or CP866 with CR LF for a table not held.
  std::string table_bytes;
  if (utf8 || !held)
    ForEachTableLine(network, [&](const ShortString& line) {
      if (utf8)
        table_bytes += line.ToUtf8() + "\n";
      else
        table_bytes.append(line.View()).append("\r\n");
    });
  int result = 0;
  if (IsCsvName(OutputName))
    result = WriteDocument(OutputName, CsvText(network));
  else if (utf8 || !held)
    result = WriteDocument(OutputName, table_bytes);
  else
    result = util::WriteTextLines(OutputName, ResultLines, "", util::OF_CREATE);
  if (printer) input::MouseCursor(pointer, busy);
  if (result == 0) {
    network.DemoMode = false;
  } else {
    // The box says why: the printer command's complaint, or the system's reason.
    std::string why = printer ? platform::PrinterFailure() : std::string();
    std::size_t cut = std::min<std::size_t>(why.size(), 160);  // two lines of a box at most
    while (cut > 0 && cut < why.size() && (static_cast<unsigned char>(why[cut]) & 0xC0) == 0x80)
      --cut;  // not inside a UTF-8 sequence
    why.resize(cut);
    if (printer) ReportPrinterFailure(result);
    const ShortString reason = why.empty() ? errors::ErrorText(static_cast<std::uint16_t>(result < 0 ? -result : result))
                                           : ShortString::FromUtf8(why);
    dialogs::ErrorBox(kWriteErrorTitle,
                      kWriteErrorHead + "\r" + dialogs::WrapForBox(reason) + "\r" + kNotSavedNote);
  }
}

}  // namespace app
