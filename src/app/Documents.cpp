#include "app/Documents.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/Batch.h"
#include "app/Network.h"
#include "dialogs/MsgBox.h"
#include "platform/dos/Dos.h"
#include "platform/dos/WholeFile.h"
#include "text/NumText.h"
#include "text/TextOps.h"

namespace app {

namespace {

// The largest file a network or a table read in the program may be: a network has at most
// 18 x 19 works, so anything much larger is not one.
constexpr std::int64_t kMaxDocumentBytes = 1 << 20;

bool SameReal(Real a, Real b) {
  return a.Bytes() == b.Bytes();
}

// Digits and decimal exponent of "d.ddde±x" written out as a plain decimal.
std::string Plain(const std::string& sci) {
  std::string s = sci;
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.erase(0, 1);
  }
  const std::size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  // The point goes after digit number exponent + 1.
  const int point = exponent + 1;
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  if (out == "0") negative = false;
  return negative ? "-" + out : out;
}

// The works of the last entry that are works: a pair typed with the duration -1 is none.
template <typename Visit>
void ForEachEntered(Visit visit) {
  for (int k = 0; k < EntryCount; ++k) {
    const int i = EntryOrder[k].start, j = EntryOrder[k].end;
    if (Durations[i][j] == NoWork) continue;
    visit(i, j);
  }
}

std::string Pair(int i, int j) {
  return std::to_string(i) + "-" + std::to_string(j);
}

}  // namespace

std::string NumberText(Real value) {
  const double d = value.ToDouble();
  if (d == 0) return "0";
  char buf[64];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, d);
    if (SameReal(Real(std::strtod(buf, nullptr)), value)) break;
  }
  return Plain(buf);
}

bool HaveEnteredWorks() {
  bool any = false;
  ForEachEntered([&](int, int) { any = true; });
  return any;
}

std::string NetworkText() {
  std::string out = "# plotix: сеть работ; в строке: начальный пункт, конечный пункт, время, люди\n";
  ForEachEntered([&](int i, int j) {
    out += std::to_string(i) + " " + std::to_string(j) + " " + NumberText(Durations[i][j]) + " " +
           NumberText(Workers[i][j]) + "\n";
  });
  return out;
}

bool NetworkWritable(int& start, int& end) {
  bool ok = true;
  ForEachEntered([&](int i, int j) {
    if (!ok) return;
    const double d = Durations[i][j].ToDouble(), w = Workers[i][j].ToDouble();
    if (i > kBatchMaxStartEvent || j > kBatchMaxEndEvent || !(d >= 0 && d <= kBatchMaxDuration) ||
        !(w >= 0 && w <= 2147483647.0) || w != static_cast<double>(static_cast<long long>(w))) {
      ok = false;
      start = i;
      end = j;
    }
  });
  return ok;
}

std::string CsvText() {
  if (!ResultsValid) return {};
  std::string out = std::string(kCsvHeader) + "\n";
  const int n = EventCount;
  auto field = [&](Real v) { return "," + (v.Bytes() == text::NoValue.Bytes() ? std::string() : NumberText(v)); };
  for (int i = 0; i < n && i < kEventRows; ++i)
    for (int j = 1; j <= n && j < kEventColumns; ++j) {
      if (!HasWork(i, j)) continue;
      // The same arithmetic as the table's free float, on reals.
      const Real free_float = EarlyStart[j][j] - EarlyStart[i][j] - Durations[i][j];
      out += std::to_string(i) + "," + std::to_string(j) + field(Durations[i][j]) + field(Workers[i][j]) +
             field(Durations[i][j] * Workers[i][j]) + field(EarlyStart[i][j]) + field(EarlyFinish[i][j]) +
             field(LateStart[i][j]) + field(LateFinish[i][j]) + field(TotalFloat[i][j]) + field(free_float) +
             "\n";
    }
  return out;
}

bool IsCsvName(const ShortString& name) {
  const ShortString up = text::UpStr(text::TrimStr(name));
  return up.Length() > 4 && up.Copy(up.Length() - 3, 4) == ShortString(".CSV");
}

std::vector<LeftOutWork> FindLeftOutWorks() {
  std::vector<LeftOutWork> found;
  const int n = EventCount;
  ForEachEntered([&](int i, int j) {
    if (j == 0)
      found.push_back({i, j, LeftOut::EndsAtZero});
    else if (j > n)
      found.push_back({i, j, LeftOut::EndsAfterFinal});
    else if (j == i)
      found.push_back({i, j, LeftOut::Loop});
    else if (j < i)
      found.push_back({i, j, LeftOut::AgainstNumbering});
  });
  std::sort(found.begin(), found.end(), [](const LeftOutWork& a, const LeftOutWork& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  return found;
}

std::string LeftOutReason(const LeftOutWork& w) {
  const std::string work = "work " + Pair(w.start, w.end);
  switch (w.why) {
    case LeftOut::EndsAtZero:
      return work + " ends at event 0 and is left out of the calculation";
    case LeftOut::EndsAfterFinal:
      return work + " ends after the final event " + std::to_string(EventCount) +
             " and is left out of the calculation";
    case LeftOut::Loop:
      return work + " starts and ends at event " + std::to_string(w.start) +
             ": its times are computed from values not yet known";
    case LeftOut::AgainstNumbering:
      return work + " runs against the numbering (end event below start event): its times are computed "
                    "from values not yet known";
  }
  return work;
}

ShortString LeftOutBoxText(const std::vector<LeftOutWork>& works) {
  if (works.empty()) return {};
  // A box text is at most 255 characters: the works go by kind, several to a line.
  const std::size_t listed = std::min(works.size(), kLeftOutListed);
  // The dialog font is large: five works to a line.
  constexpr int kPerLine = 5;
  std::string left_out, against;
  int in_left_out = 0, in_against = 0;
  for (std::size_t k = 0; k < listed; ++k) {
    const LeftOutWork& w = works[k];
    const bool out = w.why == LeftOut::EndsAtZero || w.why == LeftOut::EndsAfterFinal;
    std::string& group = out ? left_out : against;
    int& count = out ? in_left_out : in_against;
    group += (count == 0 ? "" : count % kPerLine == 0 ? "\r" : "  ") + Pair(w.start, w.end);
    ++count;
  }
  std::string text = "\rРасчет не по всем работам !";
  if (!left_out.empty()) text += "\rНе учтены расчетом :\r" + left_out;
  if (!against.empty()) text += "\rСчитаны против нумерации пунктов :\r" + against;
  if (works.size() > listed) text += "\rи еще " + std::to_string(works.size() - listed) + " ...";
  return ShortString::FromUtf8(text + "\r");
}

void ShowLeftOutWorks() {
  const std::vector<LeftOutWork> works = FindLeftOutWorks();
  if (!works.empty()) dialogs::InfoBox("Внимание !", LeftOutBoxText(works));
}

int WriteDocument(const ShortString& name, std::string_view bytes) {
  // A temporary file, synced and renamed over the old one: a failure at any moment leaves
  // the old file or the new one whole.
  return CodeNumber(platform::WriteWholeFile(name, bytes));
}

int ReadDocument(const ShortString& name, std::string& bytes) {
  bytes.clear();
  platform::IOResult();
  const int saved_mode = platform::FileMode;
  platform::FileMode = 0;  // read only: a file the user may not change can still be opened
  platform::FileVar f;
  platform::Assign(f, name);
  platform::Reset(f, 1);
  platform::FileMode = saved_mode;
  if (const ErrorCode e = platform::IOResult(); e != ErrorCode::Ok) return CodeNumber(e);
  const std::int64_t size = platform::FileSize(f);
  int e = CodeNumber(platform::IOResult());
  if (e == 0 && size > kMaxDocumentBytes) e = 8;  // not enough memory for it
  if (e == 0 && size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    platform::BlockRead(f, bytes.data(), static_cast<std::uint32_t>(size));
    e = CodeNumber(platform::IOResult());
  }
  platform::Close(f);
  platform::IOResult();
  if (e != 0) bytes.clear();
  return e;
}

}  // namespace app
