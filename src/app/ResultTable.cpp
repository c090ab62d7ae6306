#include "app/ResultTable.h"

#include "app/Network.h"
#include "text/NumText.h"

namespace app {

util::LinkList* ResultLines = nullptr;

namespace {

// "Calculation of the parameters of the network schedule", then the frame and the heading:
// events (start, end), duration, labour, early start, early finish, late start, late finish,
// total float, free float.
const ShortString kTitle = "                    Расчет параметров сетевого графика";
const ShortString kHeading[] = {
    "╔═══════╤══════════╤═════════╤═══════════╤═══════════╤═══════════╤═══════════╤═════════╤═════════╗",
    "║ Пункты│Продолжи- │Трудовые │ Время ран-│ Время ран-│Время позд-│Время позд-│ Полный  │Свободный║",
    "║нач│кон│ тельность│ затраты │него начала│него оконч.│него начала│него оконч.│  резерв │  резерв ║",
    "╠═══╪═══╪══════════╪═════════╪═══════════╪═══════════╪═══════════╪═══════════╪═════════╪═════════╣",
};
const ShortString kClosing =
    "╚═══╧═══╧══════════╧═════════╧═══════════╧═══════════╧═══════════╧═══════════╧═════════╧═════════╝";
const ShortString kOuter = "║";
const ShortString kInner = "│";

}  // namespace

ShortString TableRow(const Network& network, const Work& w) {
  using text::FixStr;
  using text::NumStr;
  return kOuter + NumStr(w.Start, 3) + kInner + NumStr(w.End, 3) + kInner + FixStr(w.Duration, 10, 0) + kInner +
         FixStr(w.Workers, 9, 0) + kInner + FixStr(w.EarlyStart, 11, 0) + kInner + FixStr(w.EarlyFinish, 11, 0) +
         kInner + FixStr(w.LateStart, 11, 0) + kInner + FixStr(w.LateFinish, 11, 0) + kInner +
         FixStr(w.TotalFloat, 9, 0) + kInner + FixStr(network.FreeFloat(w), 9, 0) + kOuter;
}

void ForEachTableLine(const Network& network, const std::function<void(const ShortString&)>& visit) {
  if (!network.ResultsValid) return;
  visit(kTitle);
  for (const ShortString& line : kHeading)
    visit(line);
  for (std::uint32_t k : network.TableOrder)
    visit(TableRow(network, network.Works()[k]));
  visit(kClosing);
}

bool TableHeldAsLines(const Network& network) {
  return network.TableOrder.size() <= kHeldTableWorks;
}

std::int32_t TableLineCount(const Network& network) {
  if (!network.ResultsValid) return 0;
  return static_cast<std::int32_t>(network.TableOrder.size()) + 6;
}

ShortString TableLine(const Network& network, std::int32_t n) {
  const std::int32_t count = TableLineCount(network);
  if (n < 1 || n > count) return ShortString();
  if (n == 1) return kTitle;
  if (n <= 5) return kHeading[n - 2];
  if (n == count) return kClosing;
  return TableRow(network, network.Works()[network.TableOrder[static_cast<std::size_t>(n - 6)]]);
}

bool BuildResultLines(const Network& network) {
  if (!network.ResultsValid) return false;
  if (ResultLines == nullptr) {
    util::ListNew(ResultLines);
  } else {
    util::ListFreeAll(ResultLines);
  }
  ForEachTableLine(network, [](const ShortString& line) { util::ListAddStr(ResultLines, line); });
  return true;
}

}  // namespace app
