#pragma once
// The operating-system services of the machine on Linux: files, directories, the
// environment, the command line, the date and time, in the shape the system calls them
// (DOS paths, DOS error codes, a pending I/O result as the Pascal run-time keeps it).
//
// How DOS names meet the Linux file system:
//   - "\" and "/" both separate directories.
//   - A drive letter names a directory: X: is the directory in PLOTIX_DRIVE_X; C: and Z:
//     are the root "/" unless their variable says otherwise; any other letter without a
//     variable is not there (path not found).
//   - A Linux path is shown in DOS form under the drive whose directory holds it (C: for
//     the whole tree by default): /home/u/plotix/ is C:\home\u\plotix\.
//   - Each drive has a current directory. At start the current drive and directory are those
//     of the directory the process was started in, as a DOS program inherits the shell's, so
//     relative names the user types in a dialog resolve where the user works; the program's
//     own files (settings, help, fonts, error log) are named from the program's directory.
//     A start directory that is gone or lies on no drive gives the program's directory.
//   - Names are matched without regard to letter case when no entry has the exact case
//     (DOS names are case-blind); a new name is created as written. Texts are CP866 in the
//     system and UTF-8 on the disk.
//   - The program's directory is one DOS directory made of two on the disk, chosen once
//     from where the executable lives: the data directory, which the installation filled
//     (help file, driver and font files, default settings) and which a run only reads, and
//     the user directory, where everything the program writes there goes (settings, error
//     log). An installed program (PREFIX/bin/plotix beside PREFIX/share/plotix) has its data
//     in PREFIX/share/plotix and writes to $XDG_CONFIG_HOME/plotix (~/.config/plotix by
//     default), made for the user alone when first written, except the error log, which goes
//     to $XDG_STATE_HOME/plotix (~/.local/state/plotix). A program elsewhere (a build tree,
//     a copy in a folder) has both beside it, unless the user may not write there: then the
//     user directories are the XDG ones. The program's path is the user directory and
//     the executable's name; reading a name the user directory lacks reads the data
//     directory's file, creating one makes it (and the directories the data directory has
//     on its way) in the user directory, appending to or opening for writing a data file
//     copies it there first, and the data directory's files cannot be deleted, renamed or
//     changed otherwise (access denied). Directory searches list the two together, the
//     user's entries first in case of the same name.
//   - Files created in a shared directory (sticky, or writable by the group or by all, like
//     /tmp) are created for the user alone (mode 0600), never through a symbolic link, and
//     never over a file of another user or one with other links (access denied, 5).
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/ErrorCode.h"
#include "platform/types/ShortString.h"

namespace platform {

// The pending I/O result. Every file and directory operation below does nothing while a
// result is pending; IOResult reads and clears it.
// The codes are the shared code space's (platform/runtime/ErrorCode.h): the operating
// system's, the input/output errors of the run-time and the devices' critical errors.
ErrorCode IOResult();
ErrorCode PendingIOResult();
void SetIOResult(ErrorCode code);

// Access of files opened with Reset: 0 read only, 1 write only, 2 read and write (default).
extern int FileMode;

// ---- paths ----
// The Linux path a DOS path names (empty when its drive is not there).
std::string HostPath(const ShortString& dos_path);
// What tells a file or directory from what it was: its identity, size, type and times. What
// is kept of a file while it stays the same (the names of a directory, the lines of a settings
// file) checks it against this.
struct FileState {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  mode_t mode = 0;
  timespec mtime{}, ctime{};

  static FileState Of(const struct stat& st);
  bool operator==(const FileState& other) const;
  // Whether its times are at least two seconds old: only then does an unchanged state tell
  // that nothing changed, since a change within one tick of the file system's clock would
  // leave the times as they are.
  bool Settled() const;
};
// The DOS form of an absolute Linux path.
ShortString DosPathOf(const std::string& host_path);
// The directory of drive letter (A..Z, either case); empty when the drive is not there.
std::string DriveRoot(char letter);
// Sets the program's own path (the Linux path of the executable); start-up reads it from
// the system, tests set it. The current drive and directory start again from the process's
// working directory.
void SetProgramPath(const std::string& host_path);
// The program's path in DOS form.
ShortString ProgramPath();
// The two halves of the program's directory (Linux paths; the same directory when the
// program writes beside its data).
std::string ProgramDataDir();
std::string ProgramUserDir();
// Where the error log (the program's name with ".err" in the user directory) is kept: the
// user directory, or the user's state directory when the settings are in the user's
// configuration directory.
std::string ProgramLogDir();
// Moves a settings file an earlier version left in the user's data directory
// ($XDG_DATA_HOME/plotix) to the user directory, when that is elsewhere and has none yet,
// with the error log beside it; answers what was done in a line for the user (UTF-8),
// empty when there was nothing to move.
std::string MoveOldSettings();

// ---- files ----
inline constexpr std::uint16_t fmClosed = 0xD7B0;
inline constexpr std::uint16_t fmInput = 0xD7B1;
inline constexpr std::uint16_t fmOutput = 0xD7B2;
inline constexpr std::uint16_t fmInOut = 0xD7B3;

// A file variable: untyped (records of rec_size bytes) or text (lines, buffered).
struct FileVar {
  int handle = -1;
  std::uint16_t mode = fmClosed;
  std::uint16_t rec_size = 128;
  bool text = false;
  bool eof_seen = false;
  std::uint8_t* buf = nullptr;  // text buffer; the own one unless SetTextBuf gave another
  std::uint32_t buf_size = 0;
  std::uint32_t buf_pos = 0;
  std::uint32_t buf_end = 0;
  std::uint8_t own_buf[128] = {};
  ShortString name;
  // Set before Rewrite/RewriteText: the file is written as a whole (WholeFile.h): Close puts
  // the new file in place, or keeps the old one when a write failed.
  bool whole = false;
  bool write_failed = false;
  std::uint32_t line_no = 0;  // text read: the number of the line ReadLine read last
};

// Binds f to a name (as an untyped file, or a text file) without opening it.
void Assign(FileVar& f, const ShortString& name);
void AssignText(FileVar& f, const ShortString& name);
// Makes buf the text buffer of a text file (before it is opened).
void SetTextBuf(FileVar& f, void* buf, std::uint32_t size);

// Untyped: opens an existing file with FileMode access / creates or truncates one.
void Reset(FileVar& f, std::uint16_t rec_size = 128);
void Rewrite(FileVar& f, std::uint16_t rec_size = 128);
// Text: reading from the start / replacing / appending to an existing file.
void ResetText(FileVar& f);
void RewriteText(FileVar& f);
void AppendText(FileVar& f);
void Close(FileVar& f);
// Closes f; a file being written whole is given up (the old file stays, a new name is not
// created). Other files are closed as by Close.
void Discard(FileVar& f);

// Records; done receives the count moved, else a short transfer is error 100 / 101.
void BlockRead(FileVar& f, void* buf, std::uint32_t count, std::uint32_t* done = nullptr);
void BlockWrite(FileVar& f, const void* buf, std::uint32_t count, std::uint32_t* done = nullptr);
void Seek(FileVar& f, std::uint32_t record);
std::int64_t FileSize(FileVar& f);
std::int64_t FilePos(FileVar& f);

// Text lines: CP866 bytes; reading takes CR LF, LF or CR as a line end and keeps at most
// 255 characters of a line; a line longer than kMaxTextLine bytes is error 106 (bad data
// format; line_no names it). Writing ends lines with CR LF. Reset and ResetText open only
// regular files (anything else is access denied, 5), never blocking on a FIFO.
inline constexpr std::uint32_t kMaxTextLine = 64 * 1024;
void ReadLine(FileVar& f, ShortString& line);
bool TextEof(FileVar& f);
void WriteText(FileVar& f, const ShortString& s);
void WriteLine(FileVar& f, const ShortString& s);

void Erase(const ShortString& name);
void Rename(const ShortString& from, const ShortString& to);
// DOS attributes of a file; setting clears or sets only the read-only bit on Linux.
inline constexpr std::uint8_t faReadOnly = 0x01;
inline constexpr std::uint8_t faHidden = 0x02;
inline constexpr std::uint8_t faSysFile = 0x04;
inline constexpr std::uint8_t faVolumeID = 0x08;
inline constexpr std::uint8_t faDirectory = 0x10;
inline constexpr std::uint8_t faArchive = 0x20;
inline constexpr std::uint8_t faAnyFile = 0x3F;
std::uint8_t GetFAttr(const ShortString& name);
void SetFAttr(const ShortString& name, std::uint8_t attr);

// ---- the printer ----
// "PRN" (any case, with or without a colon after it) is the printer device: files of that
// name opened for writing go to the printer set by PLOTIX_PRINTER, either "|command args"
// (started without a shell when the file is closed, fed what was written on its standard
// input) or a file path of this machine (appended to). Opening it for reading is access
// denied (5). A command gets the job as UTF-8 text with LF line ends, a file as it was
// written (CP866, CR LF); PLOTIX_PRINTER_CHARSET=cp866 or utf-8 chooses for either. The
// program waits for a command at most PLOTIX_PRINTER_TIMEOUT seconds (30 by default), calling
// PrinterWaitProc meanwhile; one still running then is ended with its process group (TERM,
// then KILL a few seconds later; a setting that is no positive number is warned about). A job the
// printer did not take is reported when the file is closed: 152 when the command cannot be
// started, the file not opened or the command did not finish in time, 160 for a failed write
// or a command that did not exit with status 0.
inline constexpr const char* kPrinterVariable = "PLOTIX_PRINTER";
inline constexpr const char* kPrinterCharsetVariable = "PLOTIX_PRINTER_CHARSET";
inline constexpr const char* kPrinterTimeoutVariable = "PLOTIX_PRINTER_TIMEOUT";
inline constexpr const char* kDefaultPrinter = "|lp -o cpi=14";
inline constexpr double kDefaultPrinterTimeout = 30;
// The title of the jobs opened from now on (UTF-8; empty: none): a printer command "lp" gets
// it as "-t TITLE", "lpr" as "-T TITLE", unless its words already give one, so that queues
// and PDF printers name the job.
void SetPrinterJobTitle(const std::string& title);
// Called over and over while the program waits for a printer command, with the milliseconds
// it may take each time (it keeps the screen alive); unset, the wait only sleeps.
inline void (*PrinterWaitProc)(int ms) = nullptr;
// Why the last printer job was not taken, in the user's words (UTF-8); empty after a job
// that went through.
const std::string& PrinterFailure();
bool IsPrinterName(const ShortString& name);
// The words of a printer command: split at blanks, '...' and "..." group, a backslash takes
// the next character literally (inside "..." too).
std::vector<std::string> SplitCommandLine(const std::string& line);

// ---- directories ----
void MkDir(const ShortString& dir);
void RmDir(const ShortString& dir);
void ChDir(const ShortString& dir);
// Current directory of drive (0 the current drive, 1 A:, 2 B:, ...), as 'C:\DIR' (no
// trailing "\" except at the root).
ShortString GetDir(int drive = 0);
// Creates a new directory only this user may enter (0700) inside parent and returns its
// DOS path; empty when that failed. The directory is held (locked) while this process lives,
// and first the user's own directories of the same prefix that no living process holds (left
// by a killed run) are removed with the files in them.
ShortString MakePrivateDir(const ShortString& parent, const char* prefix);

// Directory search. The attribute mask adds hidden (02h), system (04h) and directory (10h)
// entries to the normal ones; read-only and archive entries are always found. Dot files are
// hidden. Both return the DOS error code (Ok, or NoMoreFiles when no more entries; PathNotFound
// for a bad path) and leave it in DosError.
struct SearchRec {
  std::uint8_t attr = 0;
  std::uint32_t time = 0;  // packed DOS date and time
  std::uint32_t size = 0;
  ShortString name;
  struct Entry {
    std::uint8_t attr;
    std::uint32_t time;
    std::uint32_t size;
    ShortString name;
  };
  std::shared_ptr<std::vector<Entry>> found;
  std::size_t next = 0;
};
extern ErrorCode DosError;
ErrorCode FindFirst(const ShortString& pattern, std::uint8_t attrs, SearchRec& rec);
ErrorCode FindNext(SearchRec& rec);
// Whether a name matches a DOS wildcard pattern ('*', '?', case-blind; '*.*' takes all).
bool MatchesPattern(const ShortString& name, const ShortString& pattern);

// Free bytes on drive (0 current, 1 A:, ...); -1 when the drive is not there.
std::int64_t DiskFree(int drive = 0);

// ---- environment, command line, file times ----
ShortString GetEnv(const char* name);
void SetCommandLine(int argc, const char* const* argv);
int ParamCount();
// Parameter i, 1-based; 0 gives the program's path.
ShortString ParamStr(int i);

// The packed DOS date and time of a moment (date in the high word).
std::uint32_t PackDosTime(long long unix_seconds);

}  // namespace platform
