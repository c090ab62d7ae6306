#pragma once
// The network and its results as documents of their own: the network file (the batch mode's
// input format, so that a network saved in the program is computed by `--batch` and opened
// again by `--load`), the result table as CSV with the numbers unrounded, and the works the
// calculation leaves out or computes against the event numbering, named for the user.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Network.h"
#include "platform/types/Real.h"
#include "platform/types/ShortString.h"

namespace app {

// The shortest decimal text that reads back (strtod, then to a real) as exactly this real:
// "." as the decimal point, no exponent, no trailing zeros ("5.5", "22", "0.1", "-8").
std::string NumberText(Real value);

// The works of the network as a network file: a comment line naming the columns, then one
// "start end duration workers [name]" line per work in entry order (UTF-8, LF).
std::string NetworkText(const Network& network);
// False, with the pair in start/end, when a work cannot be written as a network file line
// (negative duration or workers, workers not whole or too many, events beyond the file's
// limits, a duration or labour above 1E30): such a network would not be read back. True when
// every work can. too_large, when given, tells whether it was a value above its limit.
bool NetworkWritable(const Network& network, int& start, int& end, bool* too_large = nullptr);

// The result table as CSV: the header line, then one row per work in the table's order,
// every number as the computation left it (NumberText), the name last (quoted when it holds
// a comma or a quote). Empty without valid results.
inline constexpr std::string_view kCsvHeader =
    "start,end,duration,workers,labour,early_start,early_finish,late_start,late_finish,total_float,"
    "free_float,name";
void ForEachCsvLine(const Network& network, const std::function<void(std::string_view)>& visit);
std::string CsvText(const Network& network);
// A name ending in ".csv" (any letter case) gets the CSV instead of the boxed table.
bool IsCsvName(const ShortString& name);

// Works that the calculation leaves out, computes against the numbering, or lets finish after
// the project's end, in the order of their events.
enum class LeftOut : std::uint8_t {
  EndsAtZero,        // end event 0: stored and never read
  EndsAfterFinal,    // end event above the final event: not in the table
  Loop,              // start and end the same event
  AgainstNumbering,  // end event below the start event
  DeadEnd,           // ends at an event no work leaves, not the final one, after the project's end
};
struct LeftOutWork {
  int start = 0, end = 0;
  LeftOut why = LeftOut::EndsAtZero;
};
// After a complete computation.
std::vector<LeftOutWork> FindLeftOutWorks(const Network& network);
// "work I-J ..." with the reason (and the work's name), for the batch mode's warnings.
std::string LeftOutReason(const Network& network, const LeftOutWork& work);
// At most this many works are named in the program's box; the rest are counted.
inline constexpr std::size_t kLeftOutListed = 10;
// The text of the program's information box about them (empty list: empty text).
// With the network, the named works are shown with their names.
ShortString LeftOutBoxText(const std::vector<LeftOutWork>& works, const Network* network = nullptr);
// The box itself, when there is anything to say.
void ShowLeftOutWorks(const Network& network);

// Every file these documents are written to is replaced whole, here (temporary file, sync,
// rename). DOS name; 0 or the DOS error code.
int WriteDocument(const ShortString& name, std::string_view bytes);
// A file read whole; 0 or the DOS error code.
int ReadDocument(const ShortString& name, std::string& bytes);

}  // namespace app
