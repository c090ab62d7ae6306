#include "app/Batch.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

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

bool ParseLine(std::string_view line, BatchWork& work, std::string& what) {
  std::vector<std::string_view> fields = SplitFields(line);
  if (fields.size() < 4) {
    what =
        "missing the " + std::string(kFieldNames[fields.size()]) + " (a work is: start end duration workers)";
    return false;
  }
  if (fields.size() > 4) {
    what = "extra field " + Quote(fields[4]) + " after the number of workers";
    return false;
  }
  long long whole[2];
  for (int f = 0; f < 2; ++f) {
    NumberKind kind = Classify(fields[f]);
    if (kind == NumberKind::None) {
      what = std::string(kFieldNames[f]) + " " + Quote(fields[f]) + " is not a number";
      return false;
    }
    if (kind != NumberKind::Whole) {
      what = std::string(kFieldNames[f]) + " " + Quote(fields[f]) + " is not a whole number";
      return false;
    }
    whole[f] = WholeValue(fields[f]);
    if (whole[f] < 0) {
      what = std::string(kFieldNames[f]) + " " + std::string(fields[f]) + " is negative";
      return false;
    }
  }
  if (whole[0] > kBatchMaxStartEvent) {
    what = "start event " + std::string(fields[0]) + " is above " + std::to_string(kBatchMaxStartEvent) +
           " (the final event must fit row 17)";
    return false;
  }
  if (whole[1] > kBatchMaxEndEvent) {
    what = "end event " + std::string(fields[1]) + " is above " + std::to_string(kBatchMaxEndEvent);
    return false;
  }
  if (Classify(fields[2]) == NumberKind::None) {
    what = "duration " + Quote(fields[2]) + " is not a number";
    return false;
  }
  double duration = RealValue(fields[2]);
  if (duration < 0) {
    what = "duration " + std::string(fields[2]) + " is negative";
    return false;
  }
  if (!(duration <= kBatchMaxDuration)) {
    what = "duration " + Quote(fields[2]) + " is too large (at most 1E30)";
    return false;
  }
  NumberKind kind = Classify(fields[3]);
  if (kind == NumberKind::None) {
    what = "number of workers " + Quote(fields[3]) + " is not a number";
    return false;
  }
  if (kind != NumberKind::Whole) {
    what = "number of workers " + Quote(fields[3]) + " is not a whole number";
    return false;
  }
  long long workers = WholeValue(fields[3]);
  if (workers < 0) {
    what = "number of workers " + std::string(fields[3]) + " is negative";
    return false;
  }
  if (workers > 2147483647LL) {
    what = "number of workers " + Quote(fields[3]) + " is too large";
    return false;
  }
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
  std::fprintf(stderr,
               "usage: %s --batch FILE|- [--cp866]\n"
               "       %s --batch --demo [--cp866]\n",
               kProgram, kProgram);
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
                  std::string& error) {
  works.clear();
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
    if (!ParseLine(view, work, what)) {
      error = name + ", line " + std::to_string(number) + ": " + what;
      return false;
    }
    work.line = number;
    works.push_back(work);
  }
  if (too_long) {
    error = name + ", line " + std::to_string(number + 1) + " is too long";
    return false;
  }
  if (in.bad()) {
    error = name + ": cannot be read";
    return false;
  }
  if (works.empty()) {
    error = name + ": no works to compute";
    return false;
  }
  return true;
}

void EnterBatchWorks(const std::vector<BatchWork>& works) {
  ClearDurations();
  for (const BatchWork& w : works) {
    Durations[w.start][w.end] = w.duration;
    Workers[w.start][w.end] = static_cast<double>(w.workers);
  }
}

int RunBatch(const std::vector<std::string_view>& args) {
  bool batch = false, demo = false, cp866 = false;
  std::string file;
  bool have_file = false;
  for (std::string_view a : args) {
    if (a == "--batch") {
      batch = true;
    } else if (a == "--demo") {
      demo = true;
    } else if (a == "--cp866") {
      cp866 = true;
    } else if (a != "-" && a.substr(0, 1) == "-") {
      std::fprintf(stderr, "%s: unknown switch %s\n", kProgram, std::string(a).c_str());
      Usage();
      return kBatchExitUsage;
    } else if (have_file) {
      std::fprintf(stderr, "%s: one network at a time\n", kProgram);
      Usage();
      return kBatchExitUsage;
    } else {
      file = a;
      have_file = true;
    }
  }
  if (!batch || demo == have_file) {
    Usage();
    return kBatchExitUsage;
  }

  if (demo) {
    // As work entry does in demonstration mode.
    ClearDurations();
    DemoMode = true;
    LoadSampleNetwork();
  } else {
    std::vector<BatchWork> works;
    std::string error;
    bool ok;
    if (file == "-") {
      ok = ParseNetwork(std::cin, "standard input", works, error);
    } else {
      // A pipe is read as it comes; a directory or a device is no network file.
      struct stat st;
      if (stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        std::fprintf(stderr, "%s: %s is not a regular file\n", kProgram, file.c_str());
        return kBatchExitRefused;
      }
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgram, file.c_str(), std::strerror(errno));
        return kBatchExitRefused;
      }
      ok = ParseNetwork(in, file, works, error);
    }
    if (!ok) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return kBatchExitRefused;
    }
    EnterBatchWorks(works);
  }

  if (!ComputeSchedule() || !BuildResultLines()) {
    std::fprintf(stderr, "%s: nothing to compute\n", kProgram);
    return kBatchExitRefused;
  }
  std::string out;
  for (std::int32_t pos = 1; pos <= util::ListCount(ResultLines); ++pos) {
    ShortString line = util::ListGetStr(ResultLines, pos);
    if (cp866) {
      out += line.Bytes();
      out += "\r\n";
    } else {
      out += line.ToUtf8();
      out += '\n';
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
