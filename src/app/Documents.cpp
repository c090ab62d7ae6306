/*
 * Turns an entered network and its results into text, moves documents between memory and disk, and
 * picks out the entered works that the calculation did not treat in the usual way. The network
 * file and the left-out list walk the works as entered, while CSV rows follow TableOrder and so
 * need valid results. NetworkText checks nothing itself, so NetworkWritable has to be asked first.
 * FindLeftOutWorks supplies the list that both LeftOutReason and LeftOutBoxText put into words.
 * ReadDocument and WriteDocument handle bytes only; parsing is left to the caller.
 */
#include "app/Documents.h"

#include <algorithm>
#include <cstdio>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/Batch.h"
#include "app/Network.h"
#include "dialogs/MsgBox.h"
#include "platform/dos/Dos.h"
#include "platform/dos/WholeFile.h"
#include "platform/lang/Lang.h"
#include "text/NumText.h"
#include "text/TextOps.h"

namespace app {

namespace {

// The largest file a network read in the program may be: a line of a million works' worth,
// and room for their names.
constexpr std::int64_t kMaxDocumentBytes = std::int64_t{1} << 30;

// Equality is judged on the stored bytes, not on doubles, because the text has to give back the
// same stored real.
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
  // The input must contain an 'e', as "%e" output does; the digits are taken from before it and
  // the exponent from after it.
  const std::size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  // Zeros that matter in a whole number are lost here too, and the padding below puts them back;
  // one digit stays so that zero is still "0".
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  // The point goes after digit number exponent + 1.
  const int point = exponent + 1;
  std::string out;
  if (point <= 0) {
    // "1.25e-02" has digits "125" and point -1, so one zero goes in between: "0.0125".
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // "1.2e+03" has digits "12" and point 4, so two zeros are appended: "1200".
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  // Keeps a negative zero from being written as "-0".
  if (out == "0") negative = false;
  return negative ? "-" + out : out;
}

// The works entered that are works: a pair typed with the duration -1 is none.
template <typename Visit>
void ForEachEntered(const Network& network, Visit visit) {
  for (const Work& w : network.Works())
    if (Network::HasWork(w)) visit(w);
}

// A short number the quick way: the fewest decimals (up to 12) that read back as the value.
bool ShortNumber(Real value, std::string& out) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
  const double v = value.ToDouble();
  // The bound also keeps the cast to long long in range.
  if (v == std::floor(v) && std::fabs(v) < 1e12) {
    // A whole number is its own shortest text.
    char buf[32];
    out.assign(buf, std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v)).ptr);
    return true;
  }
  const auto bytes = value.Bytes();
  for (int d = 1; d <= 12; ++d) {
    const double r = std::round(v * kPowers[d]);
    // The scaled value only grows with d, so once it reaches 10^12 no further decimal can help and
    // NumberText goes on to its slower search.
    if (!(std::fabs(r) < 1e12)) return false;
    // The candidate is converted to a real before comparing; the first d that gives the same bytes
    // wins, for example 5.5 at d = 1 with r = 55.
    if (Real(r / kPowers[d]).Bytes() != bytes) continue;
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(std::fabs(r)));
    std::string digits(buf, end);
    if (d > 0) {
      // Leaves at least one digit before the point: r = 5 with d = 2 becomes "005", then "0.05".
      if (digits.size() <= static_cast<std::size_t>(d)) digits.insert(0, static_cast<std::size_t>(d) + 1 - digits.size(), '0');
      digits.insert(digits.size() - static_cast<std::size_t>(d), ".");
      while (digits.back() == '0')
        digits.pop_back();
      if (digits.back() == '.') digits.pop_back();
    }
    // The digits were made from the absolute value, so that the zero padding never lands in front
    // of a minus sign; the sign is added only now.
    out = (r < 0 ? "-" : "") + digits;
    return true;
  }
  return false;
}

// A CSV field: quoted when it holds a comma, a quote or a line end.
std::string CsvField(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string q = "\"";
  for (char c : s) {
    // A quote inside the field is doubled, so a"b becomes "a""b".
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string Pair(int i, int j) {
  return std::to_string(i) + "-" + std::to_string(j);
}

}  // namespace

std::string NumberText(Real value) {
  const double d = value.ToDouble();
  if (d == 0) return "0";
  if (std::string quick; ShortNumber(value, quick)) return quick;
  char buf[64];
  // Tries 1 to 17 significant digits and stops at the first text that reads back as the same real;
  // 17 digits are enough to tell any two doubles apart.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, d);
    if (SameReal(Real(std::strtod(buf, nullptr)), value)) break;
  }
  return Plain(buf);
}

std::string NetworkText(const Network& network) {
  std::string out =
      std::string(lang::T("# plotix: сеть работ; в строке: начальный пункт, конечный пункт, время, люди, название")) +
      "\n";
  ForEachEntered(network, [&](const Work& w) {
    out += std::to_string(w.Start) + " " + std::to_string(w.End) + " " + NumberText(w.Duration) + " " +
           NumberText(w.Workers);
    // The name is written last and unquoted; a work without one ends its line after the workers,
    // with no trailing space.
    if (const std::string_view name = network.Name(w); !name.empty()) {
      out += " ";
      out += name;
    }
    out += "\n";
  });
  return out;
}

// Reports the first work in entry order that fails. The visitor cannot stop the walk, so later
// works are skipped through ok. start, end and too_large are written only on failure, so the
// caller must set them beforehand.
bool NetworkWritable(const Network& network, int& start, int& end, bool* too_large) {
  bool ok = true;
  ForEachEntered(network, [&](const Work& w) {
    if (!ok) return;
    const double d = w.Duration.ToDouble(), k = w.Workers.ToDouble();
    // The reader's limits, the labour's included (judged as there from the duration kept).
    const bool large = d > kBatchMaxDuration || k > static_cast<double>(kBatchMaxWorkers) || k * d > kBatchMaxDuration;
    // The order of the tests matters: by the time workers are cast to long long to see whether
    // they are whole, negative and too large values have already been refused. The negated
    // comparisons also refuse a value that is not a number.
    if (w.Start > kMaxFileStartEvent || w.End > kMaxFileEvent || !(d >= 0) || !(k >= 0) || large ||
        k != static_cast<double>(static_cast<long long>(k))) {
      ok = false;
      start = w.Start;
      end = w.End;
      if (too_large != nullptr) *too_large = large;
    }
  });
  return ok;
}

// Passes each line without a line end. The rows share one buffer that is overwritten for the next
// work, so a visitor must copy what it wants to keep beyond the call.
void ForEachCsvLine(const Network& network, const std::function<void(std::string_view)>& visit) {
  if (!network.ResultsValid) return;
  visit(kCsvHeader);
  std::string line;
  char buf[24];
  const auto whole = [&](long long v) { line.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr); };
  auto field = [&](Real v) {
    line += ',';
    // The comma is already in place, so a missing value leaves an empty field and the later
    // columns do not shift.
    if (v.Bytes() == text::NoValue.Bytes()) return;
    // A whole number below 10^12 is its digits (as NumberText writes it), put in at once.
    const double d = v.ToDouble();
    if (d == std::floor(d) && std::fabs(d) < 1e12)
      whole(static_cast<long long>(d));
    else
      line += NumberText(v);
  };
  // TableOrder holds indexes into Works(), so sorting the table never moves the works themselves.
  for (std::uint32_t k : network.TableOrder) {
    const Work& w = network.Works()[k];
    line.clear();
    whole(w.Start);
    line += ',';
    whole(w.End);
    field(w.Duration);
    field(w.Workers);
    field(network.Labour(w));
    field(w.EarlyStart);
    field(w.EarlyFinish);
    field(w.LateStart);
    field(w.LateFinish);
    field(w.TotalFloat);
    field(network.FreeFloat(w));
    line += ",";
    const std::string_view name = network.Name(w);
    if (!name.empty()) line += CsvField(name);
    visit(line);
  }
}

std::string CsvText(const Network& network) {
  std::string out;
  // The view is copied at once, as the shared line buffer requires, and each line gets the LF it
  // comes without.
  ForEachCsvLine(network, [&](std::string_view line) {
    out += line;
    out += '\n';
  });
  return out;
}

bool IsCsvName(const ShortString& name) {
  const ShortString up = text::UpStr(text::TrimStr(name));
  // The length must exceed 4, so a bare ".csv" with no name before it does not count. Copy counts
  // from 1: in "A.CSV", of length 5, it takes four characters from position 2.
  return up.Length() > 4 && up.Copy(up.Length() - 3, 4) == ShortString(".CSV");
}

std::vector<LeftOutWork> FindLeftOutWorks(const Network& network) {
  std::vector<LeftOutWork> found;
  const std::int32_t n = network.EventCount;
  // Events some computed work leaves: a work ending anywhere else but at the final event
  // gets the project's end as its late finish.
  std::vector<bool> left;
  // Without valid results the vector stays empty, which switches off the DeadEnd test below; the
  // other kinds depend on event numbers alone and are still found.
  if (network.ResultsValid) {
    left.assign(static_cast<std::size_t>(n) + 1, false);
    for (std::uint32_t k : network.TableOrder)
      left[static_cast<std::size_t>(network.Works()[k].Start)] = true;
  }
  // Each work gets the first reason that fits, so 0-0 is EndsAtZero and not Loop, and 3-0 is not
  // AgainstNumbering. For DeadEnd, take final event 5 and project end 10: a work 2-4 with early
  // finish 12 is reported if no computed work starts at 4, but with early finish 9 it is not.
  ForEachEntered(network, [&](const Work& w) {
    const int i = w.Start, j = w.End;
    if (j == 0)
      found.push_back({i, j, LeftOut::EndsAtZero});
    else if (j > n)
      found.push_back({i, j, LeftOut::EndsAfterFinal});
    else if (j == i)
      found.push_back({i, j, LeftOut::Loop});
    else if (j < i)
      found.push_back({i, j, LeftOut::AgainstNumbering});
    else if (!left.empty() && j < n && !left[static_cast<std::size_t>(j)] && w.EarlyFinish > network.ProjectDuration)
      found.push_back({i, j, LeftOut::DeadEnd});
  });
  // The order also decides which works the box names, since it lists only the first
  // kLeftOutListed.
  std::sort(found.begin(), found.end(), [](const LeftOutWork& a, const LeftOutWork& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  return found;
}

std::string LeftOutReason(const Network& network, const LeftOutWork& w) {
  std::string work = Pair(w.start, w.end);
  if (const Work* named = network.Find(w.start, w.end); named != nullptr && named->NameLength > 0)
    work += " (" + std::string(network.Name(*named)) + ")";
  switch (w.why) {
    case LeftOut::EndsAtZero:
      return lang::Fill(lang::T("работа %1 кончается в пункте 0 и не учтена расчетом"), {work});
    case LeftOut::EndsAfterFinal:
      return lang::Fill(lang::T("работа %1 кончается после последнего пункта %2 и не учтена расчетом"),
                        {work, std::to_string(network.EventCount)});
    case LeftOut::Loop:
      return lang::Fill(
          lang::T("работа %1 начинается и кончается в пункте %2: ее времена считаются по еще не "
                  "известным значениям"),
          {work, std::to_string(w.start)});
    case LeftOut::AgainstNumbering:
      return lang::Fill(lang::T("работа %1 идет против нумерации пунктов (конечный пункт меньше начального): ее "
                                "времена считаются по еще не известным значениям"),
                        {work});
    case LeftOut::DeadEnd: {
      // Looked up again for its early finish; a pair the network does not hold shows "?" instead.
      const Work* computed = network.Find(w.start, w.end);
      return lang::Fill(lang::T("работа %1 кончается в пункте %2, из которого не выходит ни одна работа и который не "
                                "последний пункт %3: она заканчивается в %4, позже конца проекта %5"),
                        {work, std::to_string(w.end), std::to_string(network.EventCount),
                         computed ? NumberText(computed->EarlyFinish) : std::string("?"),
                         NumberText(network.ProjectDuration)});
    }
  }
  // Reached only when why holds none of the listed kinds; the bare pair is then the answer.
  return work;
}

ShortString LeftOutBoxText(const std::vector<LeftOutWork>& works, const Network* network) {
  if (works.empty()) return {};
  // A box text is at most 255 characters: the works go by kind, several to a line.
  const std::size_t listed = std::min(works.size(), kLeftOutListed);
  // The dialog font is large: five works to a line; a named work has a line of its own.
  constexpr int kPerLine = 5;
  constexpr std::size_t kNameShown = 16;
  std::string groups[3];
  int counts[3] = {0, 0, 0};
  bool after_name[3] = {false, false, false};
  for (std::size_t k = 0; k < listed; ++k) {
    const LeftOutWork& w = works[k];
    // Group 0 is works not computed, group 1 those computed against the numbering, loops included,
    // and group 2 the dead ends.
    const int g = w.why == LeftOut::EndsAtZero || w.why == LeftOut::EndsAfterFinal ? 0 : w.why == LeftOut::DeadEnd ? 2 : 1;
    std::string name;
    if (network != nullptr)
      if (const Work* found = network->Find(w.start, w.end); found != nullptr && found->NameLength > 0) {
        // The first kNameShown characters (UTF-8).
        const std::string_view full = network->Name(*found);
        std::size_t cut = 0;
        // Bytes of the form 10xxxxxx continue a character, so only first bytes are counted. The
        // loop stops on the first byte of the 17th character, which never splits one; a name of
        // exactly 16 runs to its end and gets no "...".
        for (std::size_t chars = 0; cut < full.size(); ++cut)
          if ((static_cast<unsigned char>(full[cut]) & 0xC0) != 0x80 && chars++ == kNameShown) break;
        name = " " + std::string(full.substr(0, cut)) + (cut < full.size() ? "..." : "");
      }
    // The count includes named works, so a line may break before it holds five: after one named
    // work, the next four unnamed ones share a line and the sixth work starts another.
    const bool new_line = counts[g] > 0 && (!name.empty() || after_name[g] || counts[g] % kPerLine == 0);
    groups[g] += (counts[g] == 0 ? "" : new_line ? "\r" : "  ") + Pair(w.start, w.end) + name;
    after_name[g] = !name.empty();
    ++counts[g];
  }
  // Without a network it cannot be known that nothing was computed, so the milder heading is used.
  const bool none_computed = network != nullptr && (!network->ResultsValid || network->TableOrder.empty());
  std::string text =
      none_computed ? lang::T("\rНи одна работа не рассчитана !") : lang::T("\rРасчет не по всем работам !");
  if (!groups[0].empty()) text += lang::T("\rНе учтены расчетом :\r") + groups[0];
  if (!groups[1].empty()) text += lang::T("\rСчитаны против нумерации пунктов :\r") + groups[1];
  if (!groups[2].empty()) text += lang::T("\rКончаются позже конца проекта :\r") + groups[2];
  if (works.size() > listed) text += lang::T("\rи еще ") + std::to_string(works.size() - listed) + " ...";
  return ShortString::FromUtf8(text + "\r");
}

void ShowLeftOutWorks(const Network& network) {
  // May also be called after a computation that failed; the heading then says that no work was
  // computed.
  const std::vector<LeftOutWork> works = FindLeftOutWorks(network);
  if (!works.empty()) dialogs::InfoBox(lang::T("Внимание !"), LeftOutBoxText(works, &network));
}

int WriteDocument(const ShortString& name, std::string_view bytes) {
  // A temporary file, synced and renamed over the old one: a failure at any moment leaves
  // the old file or the new one whole.
  return CodeNumber(platform::WriteWholeFile(name, bytes));
}

int ReadDocument(const ShortString& name, std::string& bytes) {
  bytes.clear();
  // Clears an error left by earlier file work, so that the check after Reset sees only its own.
  platform::IOResult();
  const int saved_mode = platform::FileMode;
  platform::FileMode = 0;  // read only: a file the user may not change can still be opened
  platform::FileVar f;
  platform::Assign(f, name);
  // A record size of 1 makes FileSize and BlockRead count in bytes.
  platform::Reset(f, 1);
  // FileMode is shared by the whole program, so it is put back before any return.
  platform::FileMode = saved_mode;
  if (const ErrorCode e = platform::IOResult(); e != ErrorCode::Ok) return CodeNumber(e);
  const std::int64_t size = platform::FileSize(f);
  int e = CodeNumber(platform::IOResult());
  if (e == 0 && size > kMaxDocumentBytes) e = 8;  // not enough memory for it
  // An empty file is no error: it skips the read and returns 0 with empty bytes. The size limit
  // above also keeps the cast to 32 bits exact.
  if (e == 0 && size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    platform::BlockRead(f, bytes.data(), static_cast<std::uint32_t>(size));
    e = CodeNumber(platform::IOResult());
  }
  platform::Close(f);
  // Drops any error from Close, so it neither replaces the result in e nor shows up in a later
  // check.
  platform::IOResult();
  // A failed read may have filled part of the buffer; the caller gets nothing rather than a
  // fragment.
  if (e != 0) bytes.clear();
  return e;
}

}  // namespace app
