#pragma once
// The result table: a boxed CP866 text table with one row per work, built as a list of
// lines that the screen, the printer and the file writer all show as they are.
#include "platform/types/ShortString.h"
#include "util/LinkList.h"

namespace app {

// The table's lines; created the first time, emptied (not freed) each later time.
extern util::LinkList* ResultLines;

// Width of every line of the table but the title.
inline constexpr int kTableWidth = 98;

// One row of the table for the work (i, j), free float included.
ShortString TableRow(int i, int j);
// Fills ResultLines with the title, the heading, a row per work of events 0..EventCount - 1
// to 1..EventCount, and the closing line. Does nothing and returns false when there are no
// valid results.
bool BuildResultLines();

}  // namespace app
