#pragma once
// Shared by the pieces of the dos platform only.
#include <string>

namespace platform::dos_internal {

// A DOS error code for errno after an operation on a path.
int ErrorOf(int err, const std::string& host_path);
// The parent directory of a Linux path ("/" for the root and top-level names).
std::string ParentOf(const std::string& host_path);
// True when a new file in dir could be planted by others (sticky or writable by all).
bool IsSharedDir(const std::string& dir);
// The drive number (1 A:, 2 B:, ...) of the current drive.
int CurrentDrive();
std::string CurrentHostDir(int drive);
void SetCurrentHostDir(int drive, const std::string& host_dir);

// The printer device: a handle to write a new job to, or minus the DOS error.
int OpenPrinter();
bool IsPrinterHandle(int fd);
// Remembers the first write error of a printer handle (nothing for other handles).
void NotePrinterError(int fd, int code);
// Hands the job to the printer and closes the handle; the DOS error, 0 when it was taken.
int ClosePrinter(int fd);

}  // namespace platform::dos_internal
