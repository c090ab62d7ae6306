#pragma once
// The result table: a boxed CP866 text table with one row per work, built as a list of
// lines that the screen, the printer and the file writer all show as they are.
#include <functional>

#include "app/Network.h"
#include "platform/types/ShortString.h"
#include "util/LinkList.h"

namespace app {

// The table's lines; created the first time, emptied (not freed) each later time.
extern util::LinkList* ResultLines;

// Width of every line of the table but the title.
inline constexpr int kTableWidth = 98;

// One row of the table for the work, free float included.
ShortString TableRow(const Network& network, const Work& work);
// Every line of the table in order: the title, the heading, a row per work of the table
// (start events 0..EventCount - 1, end events 1..EventCount) and the closing line. Nothing
// without valid results.
void ForEachTableLine(const Network& network, const std::function<void(const ShortString&)>& visit);
// Fills ResultLines with those lines. Does nothing and returns false when there are no valid
// results.
bool BuildResultLines(const Network& network);

// The most works the program's own storage holds: one for every pair of its events.
inline constexpr std::size_t kHeldTableWorks = static_cast<std::size_t>(kEventRows) * (kEventRows - 1) / 2;
// A table of at most kHeldTableWorks rows is held as ResultLines; a longer one (a network read
// from a file) is never held: each line is made from the network where it is shown, printed
// or written, so its length takes no room in the program's heap.
bool TableHeldAsLines(const Network& network);
// The number of lines of the table (0 without valid results), and line n of them (1-based, as
// ForEachTableLine gives them; an empty text outside 1..TableLineCount), made at once.
std::int32_t TableLineCount(const Network& network);
ShortString TableLine(const Network& network, std::int32_t n);

}  // namespace app
