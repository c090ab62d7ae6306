#pragma once
// Batch mode: a network from a text file (or standard input) computed and written as the
// result table to standard output, for scripts and for users without a display.
//
//   plotix --batch FILE|-  [--cp866]
//   plotix --batch --demo  [--cp866]
//
// One work a line: "start end duration workers"; blank lines and lines beginning with "#"
// are ignored. Refused input gives exit status 2, a message naming the line on standard
// error and nothing on standard output.
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Highest event numbers a batch network may use: the storage has start rows 0..17, end
// columns 0..18, and the final event (one more than the highest start) must fit row 17.
inline constexpr int kBatchMaxStartEvent = 16;
inline constexpr int kBatchMaxEndEvent = 18;
// Durations are kept well below the largest real so that sums along a path cannot overflow.
inline constexpr double kBatchMaxDuration = 1E30;

inline constexpr int kBatchExitOk = 0;
inline constexpr int kBatchExitUsage = 1;
inline constexpr int kBatchExitRefused = 2;

struct BatchWork {
  int start = 0;
  int end = 0;
  double duration = 0;
  long workers = 0;
  int line = 0;
};

// Reads every work of in. On refusal returns false with error naming the place
// ("NAME, line N: what is wrong").
// Lines longer than this are refused ("line N is too long").
inline constexpr std::size_t kMaxBatchLine = 64 * 1024;
bool ParseNetwork(std::istream& in, const std::string& name, std::vector<BatchWork>& works,
                  std::string& error);

// Stores the works in the network matrices as work entry does (a pair given twice keeps its
// last values).
void EnterBatchWorks(const std::vector<BatchWork>& works);

// The whole batch run; args are the program's arguments without its name. Returns the exit
// status.
int RunBatch(const std::vector<std::string_view>& args);

}  // namespace app
