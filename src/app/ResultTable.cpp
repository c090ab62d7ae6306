#include "app/ResultTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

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

// A row's text as it is put together, cut at the 255 characters of a line at the end.
class RowText {
 public:
  void Add(const ShortString& s) { Add(s.View()); }
  void Add(std::string_view bytes) {
    std::memcpy(buf_ + len_, bytes.data(), std::min(bytes.size(), sizeof buf_ - len_));
    len_ += std::min(bytes.size(), sizeof buf_ - len_);
  }
  // NumStr(value, width): the digits, right-aligned.
  void Whole(long long value, int width) {
    char digits[24];
    const auto n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    if (width > n && len_ + static_cast<std::size_t>(width - n) <= sizeof buf_) {
      std::memset(buf_ + len_, ' ', static_cast<std::size_t>(width - n));
      len_ += static_cast<std::size_t>(width - n);
    }
    Add(std::string_view(digits, static_cast<std::size_t>(n)));
  }
  // FixStr(value, width, 0). The whole numbers below 10^12 that nearly every table holds are
  // their digits; any other value, and the absent value's dash (near 6.5e18), are the number
  // text's own.
  void Fixed(Real value, int width) {
    const double v = value.ToDouble();
    if (v == std::floor(v) && std::fabs(v) < 1e12)
      Whole(static_cast<long long>(v), width);
    else
      Add(text::FixStr(value, width, 0));
  }
  ShortString Text() const { return ShortString::FromBytes(buf_, len_); }

 private:
  char buf_[2 * ShortString::kMaxLength];
  std::size_t len_ = 0;
};

}  // namespace

ShortString TableRow(const Network& network, const Work& w) {
  RowText row;
  row.Add(kOuter);
  row.Whole(w.Start, 3);
  row.Add(kInner);
  row.Whole(w.End, 3);
  const Real values[] = {w.Duration,  w.Workers,    w.EarlyStart,   w.EarlyFinish,
                         w.LateStart, w.LateFinish, w.TotalFloat, network.FreeFloat(w)};
  constexpr int kWidths[] = {10, 9, 11, 11, 11, 11, 9, 9};
  for (int k = 0; k < 8; ++k) {
    row.Add(kInner);
    row.Fixed(values[k], kWidths[k]);
  }
  row.Add(kOuter);
  return row.Text();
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
