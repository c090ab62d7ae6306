#include "app/Batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "app/Documents.h"
#include "app/Network.h"
#include "app/ResultTable.h"
#include "app/Schedule.h"
#include "platform/lang/Lang.h"

namespace app {

namespace {

constexpr const char* kProgram = "plotix";
constexpr std::size_t kOutputChunk = 1 << 16;
constexpr std::size_t kQuoteLength = 40;
// The fields in the batch mode's messages.
constexpr const char* kFieldNames[] = {lang::N("начальный пункт"), lang::N("конечный пункт"),
                                       lang::N("время выполнения"), lang::N("количество людей")};

std::string Field(int f) {
  return lang::T(kFieldNames[f]);
}
constexpr std::string_view kBlanks = " \t\r\v\f";

std::string Quote(std::string_view field) {
  std::string q(field.substr(0, kQuoteLength));
  if (field.size() > kQuoteLength) q += "...";
  return "\"" + q + "\"";
}

// Shorter, for a line of the program's error box: in the dialog font a line holds about 35
// characters, so the fault itself goes on the next line.
std::string QuoteRu(std::string_view field) {
  constexpr std::size_t kShort = 12;
  std::size_t cut = std::min(field.size(), kShort);
  // Steps back while the first byte left out is a continuation byte. For "a" followed by six
  // Cyrillic letters (13 bytes), byte 12 is the second half of the last letter, so cut goes from
  // 12 to 11. A field of 12 bytes or fewer skips the loop and stays whole.
  while (cut < field.size() && cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80)
    --cut;  // not inside a UTF-8 sequence
  return "\"" + std::string(field.substr(0, cut)) + (cut < field.size() ? "...\"" : "\"");
}

// A plain comparison also takes negative char values, such as bytes of UTF-8 text where char is
// signed, which std::isdigit must not be given.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

enum class NumberKind { None, Whole, Real };

// What the text is: a whole number ([+-]digits), a real ([+-]digits[.digits][e[+-]digits],
// digits on at least one side of the point), or neither.
NumberKind Classify(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && IsDigit(s[i]))
    ++i, ++int_digits;
  bool whole = true;
  // The Russian decimal comma reads as the point.
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    whole = false;
    ++i;
    while (i < s.size() && IsDigit(s[i]))
      ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return NumberKind::None;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    whole = false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && IsDigit(s[i]))
      ++i, ++exp_digits;
    if (exp_digits == 0) return NumberKind::None;
  }
  if (i != s.size()) return NumberKind::None;
  return whole ? NumberKind::Whole : NumberKind::Real;
}

// A whole number, saturated far outside every limit below (so a huge one still reads as
// "above" or "below" rather than wrapping).
long long WholeValue(std::string_view s) {
  bool negative = !s.empty() && s[0] == '-';
  long long v = 0;
  for (char c : s) {
    if (!IsDigit(c)) continue;
    // The test comes before the multiplication, so v stays below 10^13 and cannot overflow. Twenty
    // nines stop growing at 9999999999999, still far above the limits it is compared with.
    if (v < 1'000'000'000'000LL) v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

double RealValue(std::string_view s) {
  // A whole number of at most 12 characters (below the point where WholeValue saturates) is
  // exactly a double: its value at once, as strtod would give it (-0 included).
  if (s.size() <= 12 && Classify(s) == NumberKind::Whole) {
    const long long v = WholeValue(s);
    return s[0] == '-' ? -static_cast<double>(-v) : static_cast<double>(v);
  }
  std::string number(s);
  for (char& c : number)
    if (c == ',') c = '.';
  return std::strtod(number.c_str(), nullptr);
}

// The fields in the program's own words, for the error box of a network opened in it.
const char* const kFieldNamesRu[] = {lang::N("номер начального пункта"), lang::N("номер конечного пункта"),
                                     lang::N("время выполнения"), lang::N("количество людей")};

std::string FieldRu(int f) {
  return lang::T(kFieldNamesRu[f]);
}

// What is wrong with a line, in the batch mode's words (`what`) and in the program's (`ru`).
struct Fault {
  std::string& what;
  std::string& ru;
  // The constant false lets ParseLine record both texts and refuse the line in one return
  // statement.
  bool Set(std::string en, std::string local) {
    what = std::move(en);
    ru = std::move(local);
    return false;
  }
};

// One work as read, before it goes into the network.
struct ReadWork {
  std::int32_t start = 0, end = 0;
  double duration = 0;
  long long workers = 0;
  std::string_view name;
};

// Characters of a UTF-8 text (bytes that do not continue a sequence).
std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string_view TrimBlanks(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The four numbers of a work and its name (empty: none).
bool ParseFields(const std::string_view* fields, std::string_view name, ReadWork& work, std::string& what,
                 std::string& ru) {
  Fault fault{what, ru};
  long long whole[2];
  for (int f = 0; f < 2; ++f) {
    NumberKind kind = Classify(fields[f]);
    if (kind == NumberKind::None)
      return fault.Set(lang::Fill(lang::T("%1 %2 - не число"), {Field(f), Quote(fields[f])}),
                       FieldRu(f) + " " + QuoteRu(fields[f]) + lang::T("\rэто не число"));
    if (kind != NumberKind::Whole)
      return fault.Set(lang::Fill(lang::T("%1 %2 - не целое число"), {Field(f), Quote(fields[f])}),
                       FieldRu(f) + " " + QuoteRu(fields[f]) + lang::T("\rэто не целое число"));
    whole[f] = WholeValue(fields[f]);
    if (whole[f] < 0)
      return fault.Set(lang::Fill(lang::T("%1 %2 меньше 0"), {Field(f), fields[f]}),
                       FieldRu(f) + " " + QuoteRu(fields[f]) + lang::T("\rменьше 0"));
  }
  if (whole[0] > kMaxFileStartEvent)
    return fault.Set(lang::Fill(lang::T("начальный пункт %1 больше %2 (у последнего пункта тоже должен быть номер)"),
                                {Quote(fields[0]), std::to_string(kMaxFileStartEvent)}),
                     lang::T("начальный пункт ") + QuoteRu(fields[0]) + lang::T("\rбольше ") +
                         std::to_string(kMaxFileStartEvent));
  if (whole[1] > kMaxFileEvent)
    return fault.Set(lang::Fill(lang::T("конечный пункт %1 больше %2"), {Quote(fields[1]), std::to_string(kMaxFileEvent)}),
                     lang::T("конечный пункт ") + QuoteRu(fields[1]) + lang::T("\rбольше ") +
                         std::to_string(kMaxFileEvent));
  if (Classify(fields[2]) == NumberKind::None)
    return fault.Set(lang::Fill(lang::T("%1 %2 - не число"), {Field(2), Quote(fields[2])}),
                     FieldRu(2) + " " + QuoteRu(fields[2]) + lang::T("\rэто не число"));
  double duration = RealValue(fields[2]);
  if (duration < 0)
    return fault.Set(lang::Fill(lang::T("%1 %2 меньше 0"), {Field(2), fields[2]}),
                     FieldRu(2) + " " + QuoteRu(fields[2]) + lang::T("\rменьше 0"));
  if (!(duration <= kBatchMaxDuration))
    return fault.Set(lang::Fill(lang::T("время выполнения %1 слишком велико (не больше 1E30)"), {Quote(fields[2])}),
                     FieldRu(2) + " " + QuoteRu(fields[2]) + lang::T("\rбольше 1E30"));
  if (duration != 0 && duration < kBatchMinDuration)
    return fault.Set(lang::Fill(lang::T("время выполнения %1 слишком мало (0 или не меньше 3E-39)"), {Quote(fields[2])}),
                     FieldRu(2) + " " + QuoteRu(fields[2]) + lang::T("\rменьше 3E-39"));
  NumberKind kind = Classify(fields[3]);
  if (kind == NumberKind::None)
    return fault.Set(lang::Fill(lang::T("%1 %2 - не число"), {Field(3), Quote(fields[3])}),
                     FieldRu(3) + " " + QuoteRu(fields[3]) + lang::T("\rэто не число"));
  if (kind != NumberKind::Whole)
    return fault.Set(lang::Fill(lang::T("%1 %2 - не целое число"), {Field(3), Quote(fields[3])}),
                     FieldRu(3) + " " + QuoteRu(fields[3]) + lang::T("\rэто не целое число"));
  long long workers = WholeValue(fields[3]);
  if (workers < 0)
    return fault.Set(lang::Fill(lang::T("%1 %2 меньше 0"), {Field(3), fields[3]}),
                     FieldRu(3) + " " + QuoteRu(fields[3]) + lang::T("\rменьше 0"));
  if (workers > kBatchMaxWorkers)
    return fault.Set(lang::Fill(lang::T("количество людей %1 слишком велико"), {Quote(fields[3])}),
                     FieldRu(3) + " " + QuoteRu(fields[3]) + lang::T("\rслишком велико"));
  // The table shows the labour, duration times workers: it must fit the 6-byte real too. It is
  // judged from the duration as the work keeps it (rounded to the real), so that a network
  // written from the works it was read into is judged alike when it is read back.
  if (static_cast<double>(workers) * Real(duration).ToDouble() > kBatchMaxDuration)
    return fault.Set(lang::Fill(lang::T("трудоемкость %1 x %2 слишком велика (не больше 1E30)"), {fields[2], fields[3]}),
                     lang::T("трудоемкость ") + QuoteRu(fields[2]) + " x " + QuoteRu(fields[3]) +
                         lang::T("\rбольше 1E30"));
  if (Utf8Length(name) > kMaxWorkName)
    return fault.Set(lang::Fill(lang::T("название %1 длиннее %2 знаков"), {Quote(name), std::to_string(kMaxWorkName)}),
                     lang::T("название ") + QuoteRu(name) + lang::T("\rдлиннее ") + std::to_string(kMaxWorkName) +
                         lang::T(" знаков"));
  if (name.size() > kMaxWorkNameBytes)
    return fault.Set(
        lang::Fill(lang::T("название %1 длиннее %2 байт"), {Quote(name), std::to_string(kMaxWorkNameBytes)}),
        lang::T("название ") + QuoteRu(name) + lang::T("\rдлиннее ") + std::to_string(kMaxWorkNameBytes) +
            lang::T(" байт"));
  work.start = static_cast<std::int32_t>(whole[0]);
  work.end = static_cast<std::int32_t>(whole[1]);
  work.duration = duration;
  work.workers = workers;
  work.name = name;
  return true;
}

// A line of a network file: four fields separated by blanks, then the name.
bool ParseLine(std::string_view line, ReadWork& work, std::string& what, std::string& ru) {
  std::string_view fields[4];
  std::size_t count = 0, pos = 0;
  while (count < 4) {
    pos = line.find_first_not_of(kBlanks, pos);
    if (pos == std::string_view::npos) break;
    std::size_t end = line.find_first_of(kBlanks, pos);
    if (end == std::string_view::npos) end = line.size();
    fields[count++] = line.substr(pos, end - pos);
    pos = end;
  }
  if (count < 4) {
    Fault fault{what, ru};
    return fault.Set(lang::Fill(lang::T("нет поля: %1 (работа: начало конец время люди)"),
                                {Field(static_cast<int>(count))}),
                     lang::T("нет поля :\r") + FieldRu(static_cast<int>(count)));
  }
  return ParseFields(fields, TrimBlanks(line.substr(pos)), work, what, ru);
}

// The fields of a CSV line (commas; a field in double quotes may hold commas and doubled
// quotes), unquoted into `storage`.
std::vector<std::string_view> SplitCsv(std::string_view line, std::string& storage) {
  storage.clear();
  storage.reserve(line.size());
  std::vector<std::pair<std::size_t, std::size_t>> at;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t from = storage.size();
    if (pos < line.size() && line[pos] == '"') {
      ++pos;
      while (pos < line.size()) {
        if (line[pos] == '"') {
          if (pos + 1 < line.size() && line[pos + 1] == '"') {
            storage.push_back('"');
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        storage.push_back(line[pos++]);
      }
      while (pos < line.size() && line[pos] != ',')
        storage.push_back(line[pos++]);
    } else {
      while (pos < line.size() && line[pos] != ',')
        storage.push_back(line[pos++]);
    }
    at.emplace_back(from, storage.size() - from);
    if (pos >= line.size()) break;
    ++pos;  // the comma
  }
  std::vector<std::string_view> fields;
  for (auto [from, length] : at)
    fields.push_back(TrimBlanks(std::string_view(storage).substr(from, length)));
  return fields;
}

// A row of the CSV that --csv writes: the first four columns are the work, the last (when the
// header has it) its name; the computed columns are not read.
bool ParseCsvLine(std::string_view line, std::size_t columns, bool named, std::string& storage, ReadWork& work,
                  std::string& what, std::string& ru) {
  const std::vector<std::string_view> fields = SplitCsv(line, storage);
  Fault fault{what, ru};
  if (fields.size() < 4)
    return fault.Set(lang::Fill(lang::T("нет поля: %1 (строка: начало,конец,время,люди,...)"),
                                {Field(static_cast<int>(fields.size()))}),
                     lang::T("нет поля :\r") + FieldRu(static_cast<int>(fields.size())));
  if (fields.size() > columns)
    return fault.Set(lang::Fill(lang::T("лишнее поле %1 после последнего столбца"), {Quote(fields[columns])}),
                     lang::T("лишнее поле ") + QuoteRu(fields[columns]));
  const std::string_view name = named && fields.size() == columns ? fields[columns - 1] : std::string_view();
  return ParseFields(fields.data(), name, work, what, ru);
}

// The header line of the CSV, with or without the name column; 0 when the line is none.
std::size_t CsvColumns(std::string_view line, bool& named) {
  line = TrimBlanks(line);
  const std::string_view header = kCsvHeader;
  named = line == header;
  if (named) return static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) + 1;
  const std::string_view unnamed = header.substr(0, header.rfind(','));
  if (line == unnamed) return static_cast<std::size_t>(std::count(unnamed.begin(), unnamed.end(), ',')) + 1;
  return 0;
}

bool WriteAll(const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

void Usage() {
  std::fprintf(stderr, "%s", BatchUsage());
}

// One line into `line` without its end; false at the end of the input. A line longer than
// kMaxBatchLine stops the reading with too_long set: a file without line ends (/dev/zero)
// must not be read into memory whole.
bool ReadBoundedLine(std::istream& in, std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  std::streambuf* sb = in.rdbuf();
  bool got = false;
  for (;;) {
    // Reading from the buffer one character at a time lets the length be checked before the line
    // grows, which std::getline would not do.
    const int c = sb->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      // A last line without '\n' is still returned as a line, and the next call then finds nothing
      // and returns false. An empty input returns false at once.
      return got;
    }
    got = true;
    if (c == '\n') return true;
    // The '\n' is tested first, so a line of exactly kMaxBatchLine characters is accepted and only
    // one more character refuses it.
    if (line.size() >= kMaxBatchLine) {
      too_long = true;
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
}

}  // namespace

const char* BatchUsage() {
  return lang::T(
      "вызов: plotix --batch ФАЙЛ|- [--cp866] [--csv] [--chart КАРТИНКА.png] [--strict]\n"
      "       plotix --batch --demo [--cp866] [--csv] [--chart КАРТИНКА.png]\n"
      "       plotix --load ФАЙЛ [ключи]\n");
}

bool ParseNetwork(std::istream& in, const std::string& name, Network& network, std::string& error,
                  NetworkFault* fault) {
  network.ClearDurations();
  NetworkFault local;
  if (fault == nullptr) fault = &local;
  *fault = NetworkFault{};
  std::string line, storage;
  int number = 0;
  bool too_long = false;
  std::size_t csv_columns = 0;
  bool csv_named = false, first = true;
  // The works of a few lines are read before they are entered, their places in the index
  // fetched meanwhile: in a large network each is a read from memory far from the others.
  struct Pending {
    ReadWork work;
    std::string name;
    int line = 0;
  };
  constexpr std::size_t kPending = 8;
  Pending pending[kPending];
  std::size_t waiting = 0;
  const auto enter_pending = [&] {
    for (std::size_t k = 0; k < waiting; ++k) {
      const Pending& p = pending[k];
      Work& w = network.Enter(p.work.start, p.work.end);
      w.Duration = p.work.duration;
      w.Workers = static_cast<double>(p.work.workers);
      w.Line = p.line;
      if (!p.name.empty() || w.NameLength != 0) network.SetName(w, p.name);
    }
    waiting = 0;
  };
  while (ReadBoundedLine(in, line, too_long)) {
    ++number;
    std::string_view view = line;
    // A byte-order mark, as editors write it before UTF-8 text.
    if (number == 1 && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    std::size_t first_char = view.find_first_not_of(kBlanks);
    if (first_char == std::string_view::npos || view[first_char] == '#') continue;
    if (first) {
      first = false;
      csv_columns = CsvColumns(view, csv_named);
      if (csv_columns > 0) continue;
    }
    Pending& p = pending[waiting];
    std::string what;
    const bool ok = csv_columns > 0
                        ? ParseCsvLine(view, csv_columns, csv_named, storage, p.work, what, fault->reason)
                        : ParseLine(view, p.work, what, fault->reason);
    if (!ok) {
      enter_pending();  // what was read so far
      error = lang::Fill(lang::T("%1, строка %2: %3"), {name, std::to_string(number), what});
      fault->line = number;
      return false;
    }
    p.line = number;
    p.name.assign(p.work.name);
    network.Prefetch(p.work.start, p.work.end);
    if (++waiting == kPending) enter_pending();
  }
  enter_pending();
  if (too_long) {
    error = lang::Fill(lang::T("%1, строка %2 слишком длинная"), {name, std::to_string(number + 1)});
    fault->line = number + 1;
    fault->reason = lang::T("строка слишком длинная");
    return false;
  }
  if (in.bad()) {
    error = lang::Fill(lang::T("%1: не читается"), {name});
    fault->reason = lang::T("файл не читается");
    return false;
  }
  if (network.Count() == 0) {
    error = lang::Fill(lang::T("%1: нет работ для расчета"), {name});
    fault->reason = lang::T("в файле нет ни одной работы");
    return false;
  }
  return true;
}

bool ParseBatchSwitches(const std::vector<std::string_view>& args, BatchOptions& options, std::string& error) {
  options = BatchOptions{};
  bool batch = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view a = args[k];
    if (a == "--batch") {
      batch = true;
    } else if (a == "--demo") {
      options.demo = true;
    } else if (a == "--cp866") {
      options.cp866 = true;
    } else if (a == "--csv") {
      options.csv = true;
    } else if (a == "--strict") {
      options.strict = true;
    } else if (a == "--chart") {
      if (k + 1 >= args.size() || args[k + 1].empty()) {
        error = lang::T("--chart: нужно имя файла картинки");
        return false;
      }
      if (!options.chart.empty()) {
        error = lang::T("не больше одной картинки графика");
        return false;
      }
      options.chart = args[++k];
    } else if (a != "-" && a.substr(0, 1) == "-") {
      error = lang::Fill(lang::T("неизвестный ключ %1"), {a});
      return false;
    } else if (!options.file.empty()) {
      error = lang::T("не больше одной сети за раз");
      return false;
    } else {
      options.file = a;
    }
  }
  if (!batch || options.demo == !options.file.empty()) return false;
  return true;
}

bool TakeLoadSwitch(std::vector<std::string>& args, std::string& file, std::string& error) {
  for (std::size_t k = 0; k < args.size(); ++k) {
    if (args[k] != "--load") continue;
    if (!file.empty()) {
      error = lang::T("не больше одной сети за раз");
      return false;
    }
    if (k + 1 >= args.size() || args[k + 1].empty()) {
      error = lang::T("--load: нужно имя файла сети");
      return false;
    }
    file = args[k + 1];
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(k), args.begin() + static_cast<std::ptrdiff_t>(k) + 2);
    --k;
  }
  return true;
}

namespace {

// A network file read through its descriptor, in pieces (the reader bounds its lines).
class FdInput : public std::streambuf {
 public:
  explicit FdInput(int fd) : fd_(fd) {}
  ~FdInput() override { close(fd_); }
  FdInput(const FdInput&) = delete;
  FdInput& operator=(const FdInput&) = delete;
  bool Failed() const { return failed_; }

 protected:
  int_type underflow() override {
    ssize_t n;
    do {
      n = read(fd_, buf_, sizeof buf_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      failed_ = n < 0;
      return traits_type::eof();
    }
    setg(buf_, buf_, buf_ + n);
    return traits_type::to_int_type(buf_[0]);
  }

 private:
  int fd_;
  bool failed_ = false;
  char buf_[8192];
};

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return lang::T("каталог");
  if (S_ISFIFO(mode)) return lang::T("канал FIFO");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return lang::T("устройство");
  if (S_ISSOCK(mode)) return lang::T("сокет");
  return lang::T("неизвестно что");
}

}  // namespace

bool ReadNetworkFile(const std::string& file, Network& network, std::string& error) {
  // Standard input is read as it comes (a pipe included).
  if (file == "-") return ParseNetwork(std::cin, lang::T("стандартный ввод"), network, error);
  // A named file is a regular file: opened without waiting, so that a FIFO without a writer
  // or a device is refused at once instead of hanging the start.
  int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = lang::Fill(lang::T("не удается прочитать %1: %2"), {file, std::strerror(errno)});
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = lang::Fill(lang::T("%1 - не обычный файл (%2)"), {file, KindOf(st.st_mode)});
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FdInput buf(fd);
  std::istream in(&buf);
  const bool ok = ParseNetwork(in, file, network, error);
  if (ok && buf.Failed()) {
    error = lang::Fill(lang::T("%1: не читается"), {file});
    return false;
  }
  return ok;
}

std::vector<std::string> LeftOutWarnings(const std::string& name, const Network& network) {
  std::vector<std::pair<int, std::string>> found;
  for (const LeftOutWork& w : FindLeftOutWorks(network)) {
    const Work* work = network.Find(w.start, w.end);
    const int line = work == nullptr ? 0 : work->Line;
    found.emplace_back(line, lang::Fill(lang::T("%1, строка %2: предупреждение: %3"),
                                        {name, std::to_string(line), LeftOutReason(network, w)}));
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> lines;
  for (auto& f : found)
    lines.push_back(std::move(f.second));
  return lines;
}

std::string NothingComputedError(const std::string& name, const Network& network) {
  if (network.ResultsValid && !network.TableOrder.empty()) return {};
  return lang::Fill(lang::T("%1: ни одна работа не рассчитана (расчет не учел ни одной)"), {name});
}

int RunBatch(const std::vector<std::string_view>& args, const char* program_path) {
  BatchOptions options;
  std::string error;
  if (!ParseBatchSwitches(args, options, error)) {
    if (!error.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    Usage();
    return kBatchExitUsage;
  }
  const std::string name = options.file == "-" ? std::string(lang::T("стандартный ввод")) : options.file;

  Network network;
  if (options.demo) {
    // As work entry does in demonstration mode.
    network.DemoMode = true;
    network.LoadSampleNetwork();
  } else if (!ReadNetworkFile(options.file, network, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kBatchExitRefused;
  }

  ComputeSchedule(network);
  const std::vector<std::string> warnings = LeftOutWarnings(name, network);
  for (const std::string& w : warnings)
    std::fprintf(stderr, "%s: %s\n", kProgram, w.c_str());
  if (const std::string nothing = NothingComputedError(name, network); !nothing.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, nothing.c_str());
    return kBatchExitRefused;
  }
  if (options.strict && !warnings.empty()) {
    const std::string refused =
        warnings.size() == 1
            ? lang::Fill(lang::T("%1: отвергнуто из-за --strict (одно предупреждение)"), {name})
            : lang::Fill(lang::T("%1: отвергнуто из-за --strict (предупреждений: %2)"),
                         {name, std::to_string(warnings.size())});
    std::fprintf(stderr, "%s: %s\n", kProgram, refused.c_str());
    return kBatchExitRefused;
  }

  // The picture first: a chart that cannot be drawn refuses the whole run.
  bool undrawable = false;
  if (!options.chart.empty() && !WriteChartPicture(network, options.chart, program_path, error, &undrawable)) {
    if (undrawable)
      std::fprintf(stderr, "%s: %s\n", kProgram,
                   lang::Fill(lang::T("%1: график не строится (%2); %3 не записан"), {name, error, options.chart})
                       .c_str());
    else
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kBatchExitRefused;
  }

  const char* end_of_line = options.cp866 ? "\r\n" : "\n";
  // The output goes out in pieces: a large network's table is never held whole.
  std::string out;
  bool written = true;
  const auto flush = [&] {
    written = written && WriteAll(out);
    out.clear();
  };
  if (options.csv) {
    // ASCII only: its CP866 form is the same bytes, --cp866 gives it CR LF line ends.
    ForEachCsvLine(network, [&](std::string_view line) {
      out += line;
      out += end_of_line;
      if (out.size() >= kOutputChunk) flush();
    });
  } else {
    ForEachTableLine(network, [&](const ShortString& line) {
      out += options.cp866 ? line.Bytes() : line.ToUtf8();
      out += end_of_line;
      if (out.size() >= kOutputChunk) flush();
    });
  }
  flush();
  if (!written || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: %s\n", kProgram,
                 lang::Fill(lang::T("не удается вывести таблицу: %1"), {std::strerror(errno)}).c_str());
    return kBatchExitUsage;
  }
  return kBatchExitOk;
}

}  // namespace app
