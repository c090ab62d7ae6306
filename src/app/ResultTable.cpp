#include "app/ResultTable.h"

#include "app/Network.h"
#include "platform/lang/Lang.h"
#include "text/NumText.h"

namespace app {

util::LinkList* ResultLines = nullptr;

namespace {

// "Calculation of the parameters of the network schedule", then the frame and the heading:
// events (start, end), duration, labour, early start, early finish, late start, late finish,
// total float, free float.
constexpr const char* kTitle = lang::N("                    Расчет параметров сетевого графика");
constexpr const char* kHeading[] = {
    "╔═══════╤══════════╤═════════╤═══════════╤═══════════╤═══════════╤═══════════╤═════════╤═════════╗",
    lang::N(
        "║ Пункты│Продолжи- │Трудовые │ Время ран-│ Время ран-│Время позд-│Время позд-│ Полный  │Свободный║"),
    lang::N(
        "║нач│кон│ тельность│ затраты │него начала│него оконч.│него начала│него оконч.│  резерв │  резерв ║"),
    "╠═══╪═══╪══════════╪═════════╪═══════════╪═══════════╪═══════════╪═══════════╪═════════╪═════════╣",
};
const ShortString kClosing =
    "╚═══╧═══╧══════════╧═════════╧═══════════╧═══════════╧═══════════╧═══════════╧═════════╧═════════╝";
const ShortString kOuter = "║";
const ShortString kInner = "│";

}  // namespace

ShortString TableRow(int i, int j) {
  using text::FixStr;
  using text::NumStr;
  Real free_float = EarlyStart[j][j] - EarlyStart[i][j] - Durations[i][j];
  return kOuter + NumStr(i, 3) + kInner + NumStr(j, 3) + kInner + FixStr(Durations[i][j], 10, 0) + kInner +
         FixStr(Workers[i][j], 9, 0) + kInner + FixStr(EarlyStart[i][j], 11, 0) + kInner +
         FixStr(EarlyFinish[i][j], 11, 0) + kInner + FixStr(LateStart[i][j], 11, 0) + kInner +
         FixStr(LateFinish[i][j], 11, 0) + kInner + FixStr(TotalFloat[i][j], 9, 0) + kInner +
         FixStr(free_float, 9, 0) + kOuter;
}

bool BuildResultLines() {
  if (!ResultsValid) return false;
  if (ResultLines == nullptr) {
    util::ListNew(ResultLines);
  } else {
    util::ListFreeAll(ResultLines);
  }
  util::ListAddStr(ResultLines, lang::T(kTitle));
  for (const char* line : kHeading)
    util::ListAddStr(ResultLines, lang::T(line));
  const int n = EventCount;
  for (int i = 0; i < n; ++i)
    for (int j = 1; j <= n; ++j)
      if (HasWork(i, j)) util::ListAddStr(ResultLines, TableRow(i, j));
  util::ListAddStr(ResultLines, kClosing);
  return true;
}

}  // namespace app
