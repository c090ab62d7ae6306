#pragma once
// The file selection dialog: the user names a file by typing it (wildcards "*" and "?"
// allowed) in a one-line name window, or picks it from a listing of a directory in a second
// window: subdirectories first, then the files of the mask, each with its size and date.
// Entering a subdirectory lists that directory; Esc in the listing goes back to the name
// field; Esc in the name field cancels.
//
// Names are shown and returned as they are on the disk (the file system tells letter cases
// apart); a name longer than the 8.3 columns is shown whole and pushes the rest of its line
// to the right.
#include <cstdint>

#include "platform/types/ShortString.h"
#include "platform/types/Types.h"
#include "util/LinkList.h"

namespace dialogs {

// Settings: the character size of FileDialogFont (a size other than 0 becomes screen
// bottom div 250 + 4 when the dialog runs), and the place and height (in title-bar heights)
// of the name window.
struct FileDialogSettings {
  std::uint8_t font_size = 4;
  std::uint8_t x = 80;
  std::uint8_t y = 40;
  std::uint8_t rows = 4;
};
extern FileDialogSettings FileDialogLayout;

inline constexpr int kMaxDirEntries = 200;

// One directory entry, as the directory search gives it.
struct DirEntry {
  std::uint8_t reserved[21];
  std::uint8_t attr;
  std::uint32_t time;  // packed DOS date (high word) and time
  std::uint32_t size;
  ShortString name;
};

struct FileDialogState {
  ShortString text;  // the name field
  ShortString dir;   // the directory listed, with a final "\"
  ShortString mask;  // the name and extension part of the text
  ErrorCode io_result = ErrorCode::Ok;
  int count = 0;                      // entries in use
  DirEntry* entries = nullptr;        // kMaxDirEntries of them
  util::LinkList* listing = nullptr;  // one line per entry, in entry order
  WindowHandle name_window = WindowHandle::None;
  WindowHandle list_window = WindowHandle::None;
};

// Lets the user choose a file. mask is the first text of the name field ("*.*"); with
// type_first false and a mask holding "*" or "?" the listing comes first. name receives the
// chosen path, empty when nothing was chosen; cancelled is set when the user gave up.
void SelectFile(ShortString& name, const ShortString& mask, bool& cancelled, bool type_first);

// Fills the entries and the listing for the directory `path` with the files of d.mask:
// directories first (".." added where the system gives none, except in a drive's root), then
// the files, each part sorted by name, at most kMaxDirEntries in all. d.io_result is the
// outcome of changing into the path (2 or 3 when it is not there).
void ReadDirectory(FileDialogState& d, const ShortString& path);

// Sorts entries first..last (0-based, inclusive) by name: names compare by character codes
// over the shorter length, so a name that begins another compares equal; equal names keep
// their order.
void SortEntries(DirEntry* entries, int first, int last);

// The listing line of an entry: the name in 13 columns, then "SUB-DIR"/"UP--DIR" or the size
// in 8 columns and the date as day-month-year in two digits.
ShortString ListingLine(const DirEntry& e);

// The name field: d.text edited in the name window and trimmed; cancelled is set when the
// user gave up (Esc, the right button or the close box).
void EditFileName(FileDialogState& d, bool& cancelled);

// Module start.
void InitFileDialog();

}  // namespace dialogs
