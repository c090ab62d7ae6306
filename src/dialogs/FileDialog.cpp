/*
 * Runs a modal loop that swaps between a name field and a directory listing until one path is
 * chosen or the user gives up. SelectFile owns the loop, both windows and the entry buffer, and
 * passes one FileDialogState through EditFileName and ReadDirectory. Typed text is split into
 * directory and mask; text without wildcards is the answer, otherwise the directory is read,
 * sorted and shown. Line n of the listing stands for entries[n - 1], so the two must be built
 * together. The viewer's font globals are borrowed while the dialog runs and put back at its end.
 */
#include "dialogs/FileDialog.h"

#include <cmath>
#include <cstring>

#include "dialogs/GrEdStr.h"
#include "gfx/Colors.h"
#include "gfx/Draw.h"
#include "gfx/Fonts.h"
#include "gfx/SetGraph.h"
#include "input/KeyMouse.h"
#include "platform/console/Console.h"
#include "platform/dos/Dos.h"
#include "platform/graph/Graph.h"
#include "platform/heap/Heap.h"
#include "text/NumText.h"
#include "text/TextOps.h"
#include "util/FilesPaths.h"
#include "viewer/ListViewer.h"
#include "windows/ScreenStates.h"
#include "windows/WindowsL.h"
#include "windows/WinsMan.h"

namespace dialogs {

// SelectFile writes a computed font_size back here, so the setting changes after the first run
// unless it is 0.
FileDialogSettings FileDialogLayout;

namespace {

// The font drawn in fixed cells while it lives (when asked to), so that the listing's sizes
// and dates stand in columns also in a proportional font: cells as wide as the font's letters
// and digits are on average.
class FixedCells {
 public:
  // Changes the shared font table entry itself, so everything drawn in this font is affected while
  // the object lives. The cell is stored before scaling by MultX/DivX and rounded up: an average
  // of 7.5 pixels with MultX 120 and DivX 100 gives 6.25, stored as 7.
  FixedCells(std::uint8_t font, std::uint8_t size, bool on) {
    if (!on) return;
    entry_ = static_cast<gfx::FontEntry*>(util::ListGet(gfx::FontTable, font + 1));
    if (entry_ == nullptr) return;
    was_ = *entry_;
    if (entry_->Proportional != 0 && entry_->MultX != 0) {
      const gfx::GraphStateSaved saved;
      gfx::SelectFont(font, 0, size);
      const ShortString sample = "abcdefghijklmnopqrstuvwxyz0123456789.-"_s;
      const double average = static_cast<double>(platform::TextWidth(sample)) / sample.Length();
      const double div = entry_->DivX != 0 ? entry_->DivX : 100;
      const double cell = std::ceil(average * div / entry_->MultX);
      if (cell >= 1 && cell < 256) entry_->CellWidth = static_cast<std::uint16_t>(cell);
    }
    // Cleared only after the measuring above, which needs the letters' proportional widths.
    entry_->Proportional = 0;
  }
  // entry_ stays null when the object was switched off or the font has no entry, and then there is
  // nothing to put back.
  ~FixedCells() {
    if (entry_ != nullptr) *entry_ = was_;
  }
  FixedCells(const FixedCells&) = delete;
  FixedCells& operator=(const FixedCells&) = delete;

 private:
  gfx::FontEntry* entry_ = nullptr;
  gfx::FontEntry was_{};
};

constexpr ShortString kNameStatus = "Введите имя файла(можно использовать * и ?)"_s;
// Width of the name column of a listing line: a blank and an 8.3 name.
constexpr int kNameColumns = 13;
constexpr std::uint32_t kEntriesSize = kMaxDirEntries * sizeof(DirEntry);

bool HasWildcards(const ShortString& s) {
  return s.Pos('*') != 0 || s.Pos('?') != 0;
}

bool IsSeparator(std::uint8_t c) {
  return c == '\\' || c == '/';
}

// The directory (up to the last separator or the drive's colon), the name and the extension
// (from the last dot of the name on) of a path.
void SplitPath(const ShortString& path, ShortString& dir, ShortString& name, ShortString& ext) {
  // cut and dot count characters, so they serve directly as 1-based positions for Copy.
  // "C:\DOS\A.B.TXT" gives cut 7 and dot 4: "C:\DOS\", "A.B" and ".TXT". Joining the three parts
  // gives the path again.
  int cut = 0;
  for (int i = 0; i < path.Length(); ++i)
    if (IsSeparator(path[i]) || (i == 1 && path[i] == ':')) cut = i + 1;
  dir = path.Copy(1, cut);
  const ShortString rest = path.Copy(cut + 1, 255);
  int dot = 0;
  for (int i = 0; i < rest.Length(); ++i)
    if (rest[i] == '.') dot = i + 1;
  if (dot == 0) {
    name = rest;
    ext = ShortString();
  } else {
    name = rest.Copy(1, dot - 1);
    ext = rest.Copy(dot, 255);
  }
}

// The texts compare over the length of the shorter one.
bool NameLess(const ShortString& a, const ShortString& b) {
  const int n = a.Length() < b.Length() ? a.Length() : b.Length();
  for (int i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i];
  return false;
}

// Checks neither the pointer nor the room: callers make sure that entries is allocated and count
// is below kMaxDirEntries.
void AddEntry(FileDialogState& d, const platform::SearchRec& rec) {
  DirEntry& e = d.entries[d.count++];
  std::memset(e.reserved, 0, sizeof e.reserved);
  e.attr = rec.attr;
  e.time = rec.time;
  e.size = rec.size;
  e.name = rec.name;
}

ShortString PadTo(ShortString s, int width) {
  while (s.Length() < width)
    s.Append(' ');
  return s;
}

void FreeListing(FileDialogState& d) {
  if (d.listing != nullptr) util::ListFree(d.listing);
}

bool IsDir(const DirEntry& e) {
  return (e.attr & platform::faDirectory) != 0;
}

}  // namespace

void SortEntries(DirEntry* entries, int first, int last) {
  if (entries == nullptr || last <= first) return;
  // Insertion from the back: entries after i are already sorted, and the moving one passes only
  // names strictly less than its own. That strictness is what keeps equal names in order.
  for (int i = last - 1; i >= first; --i) {
    DirEntry moving = entries[i];
    int j = i;
    while (j < last && NameLess(entries[j + 1].name, moving.name)) {
      entries[j] = entries[j + 1];
      ++j;
    }
    entries[j] = moving;
  }
}

ShortString ListingLine(const DirEntry& e) {
  ShortString line = " "_s + e.name;
  // A name longer than the 8.3 columns is kept whole and followed by a blank.
  line = line.Length() < kNameColumns ? PadTo(line, kNameColumns) : line + " ";
  if (IsDir(e)) return line + (e.name == ".."_s ? "  UP--DIR"_s : "  SUB-DIR"_s) + "         ";
  // A high word of 0x586F splits into day 15, month 3 and year offset 44; 1980 + 44 is then shown
  // as "24".
  const std::uint16_t date = static_cast<std::uint16_t>(e.time >> 16);
  const int day = date & 0x1F;
  const int month = (date >> 5) & 0x0F;
  const int year = 1980 + (date >> 9);
  const ShortString year_text = text::NumStr(year, 4);
  return line + " " + text::NumStr(static_cast<double>(e.size), 8) + " " + "  " + text::NumStr(day, 2) + "-" +
         text::NumStr(month, 0) + "-" + year_text.Copy(3, 2);
}

void ReadDirectory(FileDialogState& d, const ShortString& path) {
  d.count = 0;
  FreeListing(d);
  util::ListNew(d.listing);
  // Paths are kept whole: a cut path would name another directory.
  const ShortString remembered = platform::GetDir(0);
  // Clears any error left by GetDir, so that the result read after ChDirTo belongs to that call
  // alone.
  platform::IOResult();
  if (!path.Empty()) {
    util::ChDirTo(path);
    d.io_result = platform::IOResult();
    // On failure the listing is empty and count is 0, but d.dir still names the directory listed
    // before.
    if (d.io_result != ErrorCode::Ok) return;
  } else {
    d.io_result = ErrorCode::Ok;
  }
  // Reading the directory back after the change turns a relative path or one ending in ".." into a
  // full one, which the root test below relies on. The program's own current directory is then
  // restored.
  d.dir = util::AddBackslash(text::TrimStr(platform::GetDir(0)));
  platform::ChDir(remembered);
  platform::IOResult();
  if (d.entries == nullptr) return;

  // Directories.
  // A drive's root has no way up, whatever the search reports.
  const bool root = d.dir.Length() >= 2 && d.dir[d.dir.Length() - 2] == ':';
  bool up_found = false;
  platform::SearchRec rec;
  for (ErrorCode r = util::FindFirstFile(d.dir + "*", util::kFindDirs, rec);
       r == ErrorCode::Ok && d.count < kMaxDirEntries; r = util::FindNextFile(rec)) {
    if (rec.attr != platform::faDirectory || rec.name == "."_s || (root && rec.name == ".."_s)) continue;
    if (rec.name == ".."_s) up_found = true;
    AddEntry(d, rec);
  }
  if (!up_found && d.count < kMaxDirEntries && !root) {
    DirEntry up{};
    // The made-up entry borrows time and size from the first directory found, or keeps zeros;
    // ListingLine shows neither for a directory.
    if (d.count > 0) up = d.entries[0];
    up.attr = platform::faDirectory;
    up.name = ".."_s;
    d.entries[d.count++] = up;
  }
  // Marks where the files begin. Each part is sorted by itself, so directories stay ahead of files
  // whatever their names. With no directories the range is 0..-1 and SortEntries returns at once.
  const int dirs = d.count;
  SortEntries(d.entries, 0, dirs - 1);

  // Files of the mask.
  for (ErrorCode r = util::FindFirstFile(d.dir + d.mask, util::kFindFiles, rec);
       r == ErrorCode::Ok && d.count < kMaxDirEntries; r = util::FindNextFile(rec)) {
    if (rec.attr & platform::faDirectory) continue;
    AddEntry(d, rec);
  }
  SortEntries(d.entries, dirs, d.count - 1);

  // Built only after both sorts, since a picked line number is used as an index into entries.
  for (int i = 0; i < d.count; ++i)
    util::ListAddStr(d.listing, ListingLine(d.entries[i]));
}

void EditFileName(FileDialogState& d, bool& cancelled) {
  windows::ActivateWindow(d.name_window);
  windows::SetWindowTitle(d.text, d.name_window);
  std::uint32_t frame_result = 0;
  // Only the close box is passed as a frame control that ends editing.
  GrEdStr(5, 3, 255, d.text, cancelled, windows::kHitClose, frame_result, d.name_window);
  // The close box of the name window gives up as Esc does.
  if (frame_result & windows::kHitClose) cancelled = true;
  // GrEdStr has removed trailing blanks only; this takes off the leading ones too. It happens even
  // when the user cancelled.
  d.text = text::TrimStr(d.text);
}

void SelectFile(ShortString& name, const ShortString& mask, bool& cancelled, bool type_first) {
  cancelled = false;
  // name is emptied before mask is read, so the caller must pass two different strings.
  name = ShortString();
  ShortString result;
  FileDialogState d;
  d.text = mask;
  // Without a wildcard there is no pattern to list by, so the name field has to come first.
  if (!HasWildcards(mask) || mask.Empty()) type_first = true;

  d.entries = static_cast<DirEntry*>(platform::GetMem(kEntriesSize));
  // If the allocation failed the dialog still runs: ReadDirectory then leaves the listing empty
  // and names can only be typed.
  if (d.entries != nullptr) std::memset(static_cast<void*>(d.entries), 0, kEntriesSize);

  const std::int16_t max_y = static_cast<std::int16_t>(platform::GetMaxY());
  d.list_window =
      windows::CreateWindow(36, 18, 360, static_cast<std::int16_t>(max_y - 18), ""_s, ""_s, windows::WF_FULL);
  windows::OpenWindow(d.list_window);
  const std::uint8_t viewer_font = gfx::ViewerFont;
  const std::uint8_t viewer_size = gfx::ViewerFontSize;
  gfx::LendViewerFont();
  // A bottom row of 479 gives 479 / 250 + 4 = 5. Only the screen height enters, so repeated runs
  // give the same size.
  if (FileDialogLayout.font_size != 0) FileDialogLayout.font_size = static_cast<std::uint8_t>(max_y / 250 + 4);
  gfx::ViewerFont = gfx::FileDialogFont;
  gfx::ViewerFontSize = FileDialogLayout.font_size;
  gfx::SelectFont(gfx::FileDialogFont, 0, FileDialogLayout.font_size);
  windows::CaptureWindowView(d.list_window);

  const std::int16_t x = FileDialogLayout.x, y = FileDialogLayout.y;
  d.name_window = windows::CreateWindow(
      x, y, static_cast<std::int16_t>(x + 480),
      static_cast<std::int16_t>(y + FileDialogLayout.rows * windows::ButtonHeight + 2 * windows::FrameHeight), ""_s,
      kNameStatus, windows::WF_CLOSE);
  windows::OpenWindow(d.name_window);
  // Lets a repaint of the name window draw the field again while GrEdStr is waiting in it.
  windows::AddPaintProc(d.name_window, EditFieldPaint);

  for (bool first = true;; first = false) {
    // type_first matters on the first pass only; every later pass got here because the text has to
    // be edited.
    if (type_first || !first) EditFileName(d, cancelled);
    if (cancelled) break;
    ShortString dir, base, ext;
    SplitPath(d.text, dir, base, ext);
    // A bare ".name" is a name (a hidden file), not an extension alone.
    if (base.Empty() && ext.Empty()) {
      base = "*"_s;
      ext = ".*"_s;
    }
    if (dir.Length() + base.Length() + ext.Length() > ShortString::kMaxLength) {
      // Too long to take apart and put together again: the user shortens it.
      windows::WarningTone();
      // first becomes false on the way round, so the name field opens again with the text
      // unchanged.
      continue;
    }
    d.mask = base + ext;
    // Text ending in a separator has become a wildcard by now: "C:\DOS\" turns into "C:\DOS\*.*"
    // and is listed, while "C:\DOS" counts as a file name and is returned.
    d.text = dir + d.mask;
    if (!HasWildcards(d.text) && !d.text.Empty()) {
      result = d.text;
      break;
    }

    ShortString path = dir;
    bool to_name_field = false;
    for (;;) {
      ReadDirectory(d, path);
      if (d.io_result == ErrorCode::FileNotFound || d.io_result == ErrorCode::PathNotFound) {
        // The text stays as typed, so the user can correct the directory.
        to_name_field = true;
        break;
      }
      // Other errors end the dialog with an empty name and cancelled still false.
      if (d.io_result != ErrorCode::Ok) break;
      windows::SetWindowTitle(d.dir + d.mask, d.list_window);
      std::int16_t line = 0;
      {
        // Lives only as long as the list is shown, so the name field gets the font's own widths
        // back.
        const FixedCells fixed(gfx::FileDialogFont, FileDialogLayout.font_size, gfx::ContrastColors);
        line = viewer::ChooseFromList(d.list_window, gfx::FileDialogFont, cancelled, d.listing);
      }
      // Tells how the list was left; it is read before the name editor can overwrite it.
      const KeyCode key = input::LastExitKey;
      if (key == input::kKeyEnter) {
        if (line < 1 || line > d.count) {
          to_name_field = true;  // an empty listing: nothing to pick
          break;
        }
        const DirEntry& e = d.entries[line - 1];
        const ShortString dir_slash = util::AddBackslash(d.dir);
        if (dir_slash.Length() + e.name.Length() > ShortString::kMaxLength) {
          windows::WarningTone();
          continue;
        }
        if (IsDir(e)) {
          // For ".." this makes a path such as "C:\A\..", which ReadDirectory resolves to "C:\" on
          // the next turn.
          path = dir_slash + e.name;
          continue;
        }
        result = dir_slash + e.name;
        break;
      }
      if (key == input::kKeyEsc) {
        // Esc in the listing only leads back to the name field; a cancelled left set would not
        // match that.
        cancelled = false;
        // The field then starts from the directory reached by browsing; after an empty listing it
        // keeps the earlier text.
        if (d.count > 0) d.text = d.dir + d.mask;
        to_name_field = true;
      }
      // Any other exit key also leaves the loop, and without to_name_field it closes the dialog
      // with nothing chosen.
      break;
    }
    if (!to_name_field) break;
  }

  windows::CloseWindow(d.name_window);
  windows::CloseWindow(d.list_window);
  gfx::ViewerFont = viewer_font;
  gfx::ViewerFontSize = viewer_size;
  // Pairs with LendViewerFont above; every way out of the loop passes through here.
  gfx::ViewerFontBack();
  // Needs the same size that was given to GetMem.
  if (d.entries != nullptr) platform::FreeMem(d.entries, kEntriesSize);
  FreeListing(d);
  name = result;
}

void InitFileDialog() {
  if (gfx::TraceInit) platform::ConsoleWrite("Init FileDialog\r\n"_s);
}

}  // namespace dialogs
