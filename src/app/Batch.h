#pragma once
// Batch mode: a network from a text file (or standard input) computed and written as the
// result table to standard output, for scripts and for users without a display.
//
//   plotix --batch FILE|-  [--cp866]
//   plotix --batch --demo  [--cp866]
//
// One work a line: "start end duration workers [name]"; blank lines and lines beginning with
// "#" are ignored, a byte-order mark at the start is skipped. A file whose first line is the
// header that --csv writes is read as that CSV (its first four columns and its name). Refused input gives exit status 2, a message naming the line on standard
// error and nothing on standard output.
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Network.h"

namespace app {

// Durations are kept well below the largest real so that sums along a path cannot overflow;
// a duration other than 0 must be at least the smallest real, or it would read as 0.
inline constexpr double kBatchMaxDuration = 1E30;
inline constexpr double kBatchMinDuration = kRealMin;
inline constexpr long long kBatchMaxWorkers = 2147483647LL;

inline constexpr int kBatchExitOk = 0;
inline constexpr int kBatchExitUsage = 1;
inline constexpr int kBatchExitRefused = 2;

// Where and why a network was refused, for the program's error box: the line (0 when the file
// as a whole is wrong) and the reason in the program's words (UTF-8).
struct NetworkFault {
  int line = 0;
  std::string reason;
};

// Reads every work of in into the network, emptied first, as work entry stores them (a pair
// given twice keeps its place and its last values, and the number of its last line). On
// refusal returns false with error naming the place ("NAME, line N: what is wrong"), and the
// same in `fault` when given; the network then holds what was read so far.
// Lines longer than this are refused ("line N is too long").
inline constexpr std::size_t kMaxBatchLine = 64 * 1024;
bool ParseNetwork(std::istream& in, const std::string& name, Network& network, std::string& error,
                  NetworkFault* fault = nullptr);

// The switches of a batch run, and the usage lines that name them.
struct BatchOptions {
  bool demo = false;    // --demo: the sample network instead of a file
  bool cp866 = false;   // --cp866: the output as the program writes its files (CP866, CR LF)
  bool csv = false;     // --csv: the table as CSV instead of the boxed table
  bool strict = false;  // --strict: a warning refuses the network
  std::string file;     // the network file, "-" for standard input
  std::string chart;    // --chart OUT.png: the chart window's picture (the table still goes out)
};
inline constexpr const char* kBatchUsage =
    "usage: plotix --batch FILE|- [--cp866] [--csv] [--chart OUT.png] [--strict]\n"
    "       plotix --batch --demo [--cp866] [--csv] [--chart OUT.png]\n"
    "       plotix --load FILE [switches]\n";
// False for words that are not a batch run's (with the reason in error, empty when the run
// is merely incomplete: no --batch, or neither or both of a file and --demo).
bool ParseBatchSwitches(const std::vector<std::string_view>& args, BatchOptions& options, std::string& error);
// Takes "--load FILE" out of the program's arguments; false (with the reason) when the
// file name is missing or given twice.
bool TakeLoadSwitch(std::vector<std::string>& args, std::string& file, std::string& error);

// Reads a network file ("-": standard input); false with the message naming the line.
bool ReadNetworkFile(const std::string& file, Network& network, std::string& error);

// The batch mode's warning lines about the works of the computed network that the
// calculation leaves out, computes against the numbering or lets finish after the project's
// end ("NAME, line N: warning: work I-J ..."), in line order.
std::vector<std::string> LeftOutWarnings(const std::string& name, const Network& network);
// The message for a network of which no work is computed ("NAME: no work ..."); empty when
// some work is.
std::string NothingComputedError(const std::string& name, const Network& network);

// Draws the computed network's chart as the chart window shows it on a 640x350 screen
// (headless) and writes the window's picture as an indexed PNG; a chart taller than the
// window gives a picture tall enough for all of it. False, with why in error (and
// `undrawable` set when the chart itself cannot be drawn), when it cannot be drawn or written.
bool WriteChartPicture(Network& network, const std::string& path, const char* program_path, std::string& error,
                       bool* undrawable = nullptr);

// The whole batch run; args are the program's arguments without its name, program_path its
// name (where its data directory is found). Returns the exit status.
int RunBatch(const std::vector<std::string_view>& args, const char* program_path);

}  // namespace app
