#pragma once
// Shared by the pieces of the dos platform only.
#include <sys/stat.h>

#include <string>

#include "platform/runtime/ErrorCode.h"
#include "platform/types/ShortString.h"

namespace platform::dos_internal {

// A DOS error code for errno after an operation on a path.
ErrorCode ErrorOf(int err, const std::string& host_path);
// The parent directory of a Linux path ("/" for the root and top-level names).
std::string ParentOf(const std::string& host_path);
// True when a new file in dir could be planted by others: sticky, or writable by the group
// or by all.
bool IsSharedDir(const std::string& dir);
// In a shared directory only a regular file of the user's own with no other links may be
// written: a FIFO, device or socket there, or another user's file, may have been put there
// to catch what the program writes. Looked at before any open (lstat), so that such an entry
// is never opened for writing: 0 when host is missing, lies elsewhere or is the user's own
// file; EACCES otherwise (a link included). The kernel's protected_fifos and
// protected_regular need not be on.
int SharedWriteCheck(const std::string& host);
// The same test on what an open gave (fstat), against a name swapped in between.
bool OwnPlainFile(const struct stat& st);
// The drive number (1 A:, 2 B:, ...) of the current drive.
int CurrentDrive();
std::string CurrentHostDir(int drive);
void SetCurrentHostDir(int drive, const std::string& host_dir);

// ---- the program's own files (Dos.h) ----
// Where an installation keeps the data, relative to the prefix above its bin/.
inline constexpr const char* kInstalledDataDir = "/share/plotix";
struct ProgramFiles {
  std::string data;  // read: help file, driver and font files, default settings
  std::string user;  // written: settings, error log; the same as data when they are one
  std::string name;  // the program's file name
  std::string log;   // where the error log goes instead of user; empty: in user
};
// The settings file, relative to the user directory.
inline constexpr const char* kSettingsFile = "SAVE/standard.ini";
// The choice for an executable at exe_path, from where it lives and the environment.
ProgramFiles ChooseLayout(const std::string& exe_path);
// The choice in force (made when the program's path is first needed).
const ProgramFiles& CurrentLayout();
// The user's directories for the program, empty when there is no home directory: data
// ($XDG_DATA_HOME/plotix, else ~/.local/share/plotix: where settings were kept before),
// settings ($XDG_CONFIG_HOME/plotix, else ~/.config/plotix) and the error log
// ($XDG_STATE_HOME/plotix, else ~/.local/state/plotix).
std::string UserDataHome();
std::string UserConfigHome();
std::string UserStateHome();
// path itself, or the error log's place when path is the error log in the user directory
// and the layout keeps the log elsewhere.
std::string LogSideOf(const std::string& path);
// The Linux path a DOS path names, before the data directory is looked at.
std::string LogicalPath(const ShortString& dos_path);
// The same name in the data directory when path lies in the user directory and the two
// differ; empty otherwise.
std::string DataSideOf(const std::string& path);
// The file to read for path: the data directory's when only it has the entry.
std::string ReadSide(const std::string& path);
// Whether only the data directory has the entry path names (it cannot be changed).
bool OnlyInData(const std::string& path);
// Makes the directory dir of the user directory when the data directory has it (and the
// user directory itself when it is missing); true when dir is there now or lies elsewhere.
bool PrepareUserDir(const std::string& dir);
// The path to create or replace a file at: its directory prepared in the user directory.
std::string WriteSide(const std::string& path);
// Copies a file only the data directory has into the user directory, so that it can be
// changed there; ErrorCode::Ok, or the DOS error.
ErrorCode CopyUp(const std::string& path);

// The printer device: a handle to write a new job to, or minus the DOS error.
int OpenPrinter();
bool IsPrinterHandle(int fd);
// Remembers the first write error of a printer handle (nothing for other handles).
void NotePrinterError(int fd, ErrorCode code);
// Hands the job to the printer and closes the handle; the DOS error, ErrorCode::Ok when it was taken.
ErrorCode ClosePrinter(int fd);

}  // namespace platform::dos_internal
