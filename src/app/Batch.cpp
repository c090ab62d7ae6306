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

namespace app {

namespace {

constexpr const char* kProgram = "plotix";
constexpr std::size_t kOutputChunk = 1 << 16;
constexpr std::size_t kQuoteLength = 40;
constexpr const char* kFieldNames[] = {"start event", "end event", "duration", "number of workers"};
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
  while (cut < field.size() && cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80)
    --cut;  // not inside a UTF-8 sequence
  return "\"" + std::string(field.substr(0, cut)) + (cut < field.size() ? "...\"" : "\"");
}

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
const char* const kFieldNamesRu[] = {"номер начального пункта", "номер конечного пункта", "время выполнения",
                                     "количество людей"};

// What is wrong with a line, in the batch mode's words (`what`) and in the program's (`ru`).
struct Fault {
  std::string& what;
  std::string& ru;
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
      return fault.Set(std::string(kFieldNames[f]) + " " + Quote(fields[f]) + " is not a number",
                       std::string(kFieldNamesRu[f]) + " " + QuoteRu(fields[f]) + "\rэто не число");
    if (kind != NumberKind::Whole)
      return fault.Set(std::string(kFieldNames[f]) + " " + Quote(fields[f]) + " is not a whole number",
                       std::string(kFieldNamesRu[f]) + " " + QuoteRu(fields[f]) + "\rэто не целое число");
    whole[f] = WholeValue(fields[f]);
    if (whole[f] < 0)
      return fault.Set(std::string(kFieldNames[f]) + " " + std::string(fields[f]) + " is negative",
                       std::string(kFieldNamesRu[f]) + " " + QuoteRu(fields[f]) + "\rменьше 0");
  }
  if (whole[0] > kMaxFileStartEvent)
    return fault.Set("start event " + Quote(fields[0]) + " is above " + std::to_string(kMaxFileStartEvent) +
                         " (the final event must have a number too)",
                     "начальный пункт " + QuoteRu(fields[0]) + "\rбольше " + std::to_string(kMaxFileStartEvent));
  if (whole[1] > kMaxFileEvent)
    return fault.Set("end event " + Quote(fields[1]) + " is above " + std::to_string(kMaxFileEvent),
                     "конечный пункт " + QuoteRu(fields[1]) + "\rбольше " + std::to_string(kMaxFileEvent));
  if (Classify(fields[2]) == NumberKind::None)
    return fault.Set("duration " + Quote(fields[2]) + " is not a number",
                     "время выполнения " + QuoteRu(fields[2]) + "\rэто не число");
  double duration = RealValue(fields[2]);
  if (duration < 0)
    return fault.Set("duration " + std::string(fields[2]) + " is negative",
                     "время выполнения " + QuoteRu(fields[2]) + "\rменьше 0");
  if (!(duration <= kBatchMaxDuration))
    return fault.Set("duration " + Quote(fields[2]) + " is too large (at most 1E30)",
                     "время выполнения " + QuoteRu(fields[2]) + "\rбольше 1E30");
  if (duration != 0 && duration < kBatchMinDuration)
    return fault.Set("duration " + Quote(fields[2]) + " is too small (0 or at least 3E-39)",
                     "время выполнения " + QuoteRu(fields[2]) + "\rменьше 3E-39");
  NumberKind kind = Classify(fields[3]);
  if (kind == NumberKind::None)
    return fault.Set("number of workers " + Quote(fields[3]) + " is not a number",
                     "количество людей " + QuoteRu(fields[3]) + "\rэто не число");
  if (kind != NumberKind::Whole)
    return fault.Set("number of workers " + Quote(fields[3]) + " is not a whole number",
                     "количество людей " + QuoteRu(fields[3]) + "\rэто не целое число");
  long long workers = WholeValue(fields[3]);
  if (workers < 0)
    return fault.Set("number of workers " + std::string(fields[3]) + " is negative",
                     "количество людей " + QuoteRu(fields[3]) + "\rменьше 0");
  if (workers > kBatchMaxWorkers)
    return fault.Set("number of workers " + Quote(fields[3]) + " is too large",
                     "количество людей " + QuoteRu(fields[3]) + "\rслишком велико");
  // The table shows the labour, duration times workers: it must fit the 6-byte real too.
  if (static_cast<double>(workers) * duration > kBatchMaxDuration)
    return fault.Set("labour " + std::string(fields[2]) + " x " + std::string(fields[3]) + " is too large (at most 1E30)",
                     "трудоемкость " + QuoteRu(fields[2]) + " x " + QuoteRu(fields[3]) + "\rбольше 1E30");
  if (Utf8Length(name) > kMaxWorkName)
    return fault.Set("the name " + Quote(name) + " is longer than " + std::to_string(kMaxWorkName) + " characters",
                     "название " + QuoteRu(name) + "\rдлиннее " + std::to_string(kMaxWorkName) + " знаков");
  if (name.size() > kMaxWorkNameBytes)
    return fault.Set("the name " + Quote(name) + " is longer than " + std::to_string(kMaxWorkNameBytes) + " bytes",
                     "название " + QuoteRu(name) + "\rдлиннее " + std::to_string(kMaxWorkNameBytes) + " байт");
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
    return fault.Set("missing the " + std::string(kFieldNames[count]) + " (a work is: start end duration workers)",
                     std::string("нет поля :\r") + kFieldNamesRu[count]);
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
    return fault.Set("missing the " + std::string(kFieldNames[fields.size()]) + " (a row is: start,end,duration,workers,...)",
                     std::string("нет поля :\r") + kFieldNamesRu[fields.size()]);
  if (fields.size() > columns)
    return fault.Set("extra field " + Quote(fields[columns]) + " after the last column",
                     "лишнее поле " + QuoteRu(fields[columns]));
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
  std::fprintf(stderr, "%s", kBatchUsage);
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
    const int c = sb->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      return got;
    }
    got = true;
    if (c == '\n') return true;
    if (line.size() >= kMaxBatchLine) {
      too_long = true;
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
}

}  // namespace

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
      error = name + ", line " + std::to_string(number) + ": " + what;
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
    error = name + ", line " + std::to_string(number + 1) + " is too long";
    fault->line = number + 1;
    fault->reason = "строка слишком длинная";
    return false;
  }
  if (in.bad()) {
    error = name + ": cannot be read";
    fault->reason = "файл не читается";
    return false;
  }
  if (network.Count() == 0) {
    error = name + ": no works to compute";
    fault->reason = "в файле нет ни одной работы";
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
        error = "--chart needs the name of the picture to write";
        return false;
      }
      if (!options.chart.empty()) {
        error = "one chart picture at a time";
        return false;
      }
      options.chart = args[++k];
    } else if (a != "-" && a.substr(0, 1) == "-") {
      error = "unknown switch " + std::string(a);
      return false;
    } else if (!options.file.empty()) {
      error = "one network at a time";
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
      error = "one network at a time";
      return false;
    }
    if (k + 1 >= args.size() || args[k + 1].empty()) {
      error = "--load needs the name of a network file";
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
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "unknown";
}

}  // namespace

bool ReadNetworkFile(const std::string& file, Network& network, std::string& error) {
  // Standard input is read as it comes (a pipe included).
  if (file == "-") return ParseNetwork(std::cin, "standard input", network, error);
  // A named file is a regular file: opened without waiting, so that a FIFO without a writer
  // or a device is refused at once instead of hanging the start.
  int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + file + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = file + " is not a regular file (" + KindOf(st.st_mode) + ")";
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FdInput buf(fd);
  std::istream in(&buf);
  const bool ok = ParseNetwork(in, file, network, error);
  if (ok && buf.Failed()) {
    error = file + ": cannot be read";
    return false;
  }
  return ok;
}

std::vector<std::string> LeftOutWarnings(const std::string& name, const Network& network) {
  std::vector<std::pair<int, std::string>> found;
  for (const LeftOutWork& w : FindLeftOutWorks(network)) {
    const Work* work = network.Find(w.start, w.end);
    const int line = work == nullptr ? 0 : work->Line;
    found.emplace_back(line, name + ", line " + std::to_string(line) + ": warning: " + LeftOutReason(network, w));
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> lines;
  for (auto& f : found)
    lines.push_back(std::move(f.second));
  return lines;
}

std::string NothingComputedError(const std::string& name, const Network& network) {
  if (network.ResultsValid && !network.TableOrder.empty()) return {};
  return name + ": no work can be computed (every work is left out of the calculation)";
}

int RunBatch(const std::vector<std::string_view>& args, const char* program_path) {
  BatchOptions options;
  std::string error;
  if (!ParseBatchSwitches(args, options, error)) {
    if (!error.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    Usage();
    return kBatchExitUsage;
  }
  const std::string name = options.file == "-" ? "standard input" : options.file;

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
    std::fprintf(stderr, "%s: %s: refused with --strict (%zu warning%s)\n", kProgram, name.c_str(),
                 warnings.size(), warnings.size() == 1 ? "" : "s");
    return kBatchExitRefused;
  }

  // The picture first: a chart that cannot be drawn refuses the whole run.
  bool undrawable = false;
  if (!options.chart.empty() && !WriteChartPicture(network, options.chart, program_path, error, &undrawable)) {
    if (undrawable)
      std::fprintf(stderr, "%s: %s: the chart cannot be drawn (%s); %s is not written\n", kProgram, name.c_str(),
                   error.c_str(), options.chart.c_str());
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
    std::fprintf(stderr, "%s: cannot write the table: %s\n", kProgram, std::strerror(errno));
    return kBatchExitUsage;
  }
  return kBatchExitOk;
}

}  // namespace app
