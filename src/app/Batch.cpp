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
#include "util/LinkList.h"

namespace app {

namespace {

constexpr const char* kProgram = "plotix";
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

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (true) {
    pos = line.find_first_not_of(kBlanks, pos);
    if (pos == std::string_view::npos) break;
    std::size_t end = line.find_first_of(kBlanks, pos);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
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
  if (i < s.size() && s[i] == '.') {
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
  return std::strtod(std::string(s).c_str(), nullptr);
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

bool ParseLine(std::string_view line, BatchWork& work, std::string& what, std::string& ru) {
  Fault fault{what, ru};
  std::vector<std::string_view> fields = SplitFields(line);
  if (fields.size() < 4)
    return fault.Set("missing the " + std::string(kFieldNames[fields.size()]) +
                         " (a work is: start end duration workers)",
                     std::string("нет поля :\r") + kFieldNamesRu[fields.size()]);
  if (fields.size() > 4)
    return fault.Set("extra field " + Quote(fields[4]) + " after the number of workers",
                     "лишнее поле " + QuoteRu(fields[4]));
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
  if (whole[0] > kBatchMaxStartEvent)
    return fault.Set("start event " + std::string(fields[0]) + " is above " +
                         std::to_string(kBatchMaxStartEvent) + " (the final event must fit row 17)",
                     "начальный пункт " + QuoteRu(fields[0]) + "\rбольше " + std::to_string(kBatchMaxStartEvent));
  if (whole[1] > kBatchMaxEndEvent)
    return fault.Set("end event " + std::string(fields[1]) + " is above " + std::to_string(kBatchMaxEndEvent),
                     "конечный пункт " + QuoteRu(fields[1]) + "\rбольше " + std::to_string(kBatchMaxEndEvent));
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
  if (workers > 2147483647LL)
    return fault.Set("number of workers " + Quote(fields[3]) + " is too large",
                     "количество людей " + QuoteRu(fields[3]) + "\rслишком велико");
  work.start = static_cast<int>(whole[0]);
  work.end = static_cast<int>(whole[1]);
  work.duration = duration;
  work.workers = static_cast<long>(workers);
  return true;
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

bool ParseNetwork(std::istream& in, const std::string& name, std::vector<BatchWork>& works,
                  std::string& error, NetworkFault* fault) {
  works.clear();
  NetworkFault local;
  if (fault == nullptr) fault = &local;
  *fault = NetworkFault{};
  std::string line;
  int number = 0;
  bool too_long = false;
  while (ReadBoundedLine(in, line, too_long)) {
    ++number;
    std::string_view view = line;
    std::size_t first = view.find_first_not_of(kBlanks);
    if (first == std::string_view::npos || view[first] == '#') continue;
    BatchWork work;
    std::string what;
    if (!ParseLine(view, work, what, fault->reason)) {
      error = name + ", line " + std::to_string(number) + ": " + what;
      fault->line = number;
      return false;
    }
    work.line = number;
    works.push_back(work);
  }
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
  if (works.empty()) {
    error = name + ": no works to compute";
    fault->reason = "в файле нет ни одной работы";
    return false;
  }
  return true;
}

void EnterBatchWorks(const std::vector<BatchWork>& works) {
  ClearDurations();
  for (const BatchWork& w : works) {
    Durations[w.start][w.end] = w.duration;
    Workers[w.start][w.end] = static_cast<double>(w.workers);
    NoteEntered(w.start, w.end);
  }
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

bool ReadNetworkFile(const std::string& file, std::vector<BatchWork>& works, std::string& error) {
  // Standard input is read as it comes (a pipe included).
  if (file == "-") return ParseNetwork(std::cin, "standard input", works, error);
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
  const bool ok = ParseNetwork(in, file, works, error);
  if (ok && buf.Failed()) {
    error = file + ": cannot be read";
    return false;
  }
  return ok;
}

std::vector<std::string> LeftOutWarnings(const std::string& name, const std::vector<BatchWork>& works) {
  std::vector<std::pair<int, std::string>> found;
  for (const LeftOutWork& w : FindLeftOutWorks()) {
    // A pair given twice is the work of its last line.
    int line = 0;
    for (const BatchWork& b : works)
      if (b.start == w.start && b.end == w.end) line = b.line;
    found.emplace_back(line, name + ", line " + std::to_string(line) + ": warning: " + LeftOutReason(w));
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> lines;
  for (auto& f : found)
    lines.push_back(std::move(f.second));
  return lines;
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

  std::vector<BatchWork> works;
  if (options.demo) {
    // As work entry does in demonstration mode.
    ClearDurations();
    DemoMode = true;
    LoadSampleNetwork();
  } else {
    if (!ReadNetworkFile(options.file, works, error)) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return kBatchExitRefused;
    }
    EnterBatchWorks(works);
  }

  if (!ComputeSchedule() || !BuildResultLines()) {
    std::fprintf(stderr, "%s: nothing to compute\n", kProgram);
    return kBatchExitRefused;
  }
  const std::vector<std::string> warnings = LeftOutWarnings(name, works);
  for (const std::string& w : warnings)
    std::fprintf(stderr, "%s: %s\n", kProgram, w.c_str());
  if (options.strict && !warnings.empty()) {
    std::fprintf(stderr, "%s: %s: refused with --strict (%zu warning%s)\n", kProgram, name.c_str(),
                 warnings.size(), warnings.size() == 1 ? "" : "s");
    return kBatchExitRefused;
  }

  // The picture first: a chart that cannot be drawn refuses the whole run.
  if (!options.chart.empty() && !WriteChartPicture(options.chart, program_path, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kBatchExitRefused;
  }

  const char* end_of_line = options.cp866 ? "\r\n" : "\n";
  std::string out;
  if (options.csv) {
    // ASCII only: its CP866 form is the same bytes, --cp866 gives it CR LF line ends.
    const std::string csv = CsvText();
    for (std::size_t pos = 0; pos < csv.size();) {
      const std::size_t eol = csv.find('\n', pos);
      out += csv.substr(pos, eol - pos);
      out += end_of_line;
      pos = eol + 1;
    }
  } else {
    for (std::int32_t pos = 1; pos <= util::ListCount(ResultLines); ++pos) {
      ShortString line = util::ListGetStr(ResultLines, pos);
      out += options.cp866 ? line.Bytes() : line.ToUtf8();
      out += end_of_line;
    }
  }
  if (!WriteAll(out) || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write the table: %s\n", kProgram, std::strerror(errno));
    return kBatchExitUsage;
  }
  DemoMode = false;  // the table went out, as after showing it
  return kBatchExitOk;
}

}  // namespace app
