#pragma once
// Writing a file as a whole, so that a crash, a kill or a full disk at any moment leaves
// either the old file or the new one, never a mix or a stump.
//
// The bytes go to a new temporary file in the same directory; Commit flushes and syncs it,
// gives it the old file's permissions (a new file gets the usual ones: the umask's, or the
// user's alone in a shared directory) and renames it over the old name, then syncs the
// directory. Where renaming over the name is not possible, the file is written in place as
// before (the direct path): the name is a device or a FIFO, the old file belongs to another
// user or has other links, or the directory takes no new file. In a shared directory
// (sticky, or writable by the group or by all) anything but the user's own plain file is
// refused (EACCES) without being opened: a link, a FIFO, a device, a socket, another user's
// file, a file with other links.
//
// Use it for every file the program writes whole (settings, tables, recordings, networks,
// CSV, PNG); appends (logs, the printer file) do not go through here.
//
//     platform::WholeFile out;
//     if (int e = out.Open(path); e != 0) return e;   // errno
//     write(out.Fd(), ...) / out.Write(p, n);
//     if (int e = out.Commit(); e != 0) return e;      // old file kept on any failure
//
// Or at once: platform::WriteWholeFile(path, bytes). The DOS-name form, for the layers that
// speak DOS paths, answers the DOS error code (0, 5, 101, ...).
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/runtime/ErrorCode.h"
#include "platform/types/ShortString.h"

namespace platform {

class WholeFile {
 public:
  WholeFile() = default;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  WholeFile(WholeFile&& other) noexcept;
  WholeFile& operator=(WholeFile&& other) noexcept;
  // Abandons an uncommitted file: the temporary one is removed, the old file stays.
  ~WholeFile();

  // Starts writing host_path (a Linux path); 0, or the errno of the failure.
  int Open(const std::string& host_path);
  // The descriptor to write to (-1 when not open).
  int Fd() const { return fd_; }
  // True when the file is written in place (see above).
  bool Direct() const { return direct_; }
  // Writes all of n bytes (retrying short writes); 0, or the errno (EFBIG past a file-size
  // limit, ENOSPC, ...). A failed write makes Commit abandon the file.
  int Write(const void* p, std::size_t n);
  // Marks the file as failed: Commit will keep the old one.
  void Fail(int err);
  // Finishes: 0 when the new file is in place, else the errno (and the old file is kept,
  // except on the direct path, where what was written stays written).
  int Commit();
  // Gives the file up: the temporary file is removed, the old file stays.
  void Abandon();

 private:
  int fd_ = -1;
  bool direct_ = false;
  int failed_ = 0;
  bool had_old_ = false;
  unsigned old_mode_ = 0;
  bool shared_ = false;
  std::string target_;
  std::string temp_;
};

// The whole file at once; 0, or the errno.
int WriteWholeFile(const std::string& host_path, std::string_view bytes);
// The same for a DOS name (mapped as the file operations map it; the printer device "PRN"
// is written as a print job); ErrorCode::Ok, or the DOS error code.
ErrorCode WriteWholeFile(const ShortString& dos_name, std::string_view bytes);

// Removes the user's own temporary files of a DOS name's file that no writer holds (left by
// runs killed before their rename), as every start of a write of it does: for a file that is
// left as it is instead of being written again.
void RemoveStaleTempsOf(const ShortString& dos_name);

}  // namespace platform
