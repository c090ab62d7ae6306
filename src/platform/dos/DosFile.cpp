#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/dos/Dos.h"
#include "platform/dos/DosInternal.h"
#include "platform/dos/WholeFile.h"

namespace platform {

namespace {

using dos_internal::ErrorOf;

constexpr std::uint8_t kCtrlZ = 0x1A;

bool Busy() {
  return PendingIOResult() != ErrorCode::Ok;
}
void Fail(ErrorCode code) {
  SetIOResult(code);
}

// Opens a file for writing from scratch. In a shared directory the file is made for this
// user alone, never through a link someone planted, never over a file of another user.
int CreateFile(const std::string& host) {
  if (dos_internal::IsSharedDir(dos_internal::ParentOf(host))) {
    if (int e = dos_internal::SharedWriteCheck(host); e != 0) return -e;
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return errno == ELOOP ? -EACCES : -errno;  // a planted link
    struct stat st;
    if (fstat(fd, &st) != 0 || !dos_internal::OwnPlainFile(st) || ftruncate(fd, 0) != 0) {
      close(fd);
      return -EACCES;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  int fd = open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? -errno : fd;
}

// Opens an existing file to read (or change) it; only a regular file is taken: a device
// such as /dev/zero would never end, a FIFO would block the open. The descriptor, or -errno
// (-EACCES for what is not a regular file).
int OpenRegular(const std::string& host, int flags) {
  int fd = open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -errno;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -EACCES;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The files now written as a whole, by descriptor.
std::map<int, WholeFile>& WholeFiles() {
  static std::map<int, WholeFile> files;
  return files;
}

// Opens host for a whole-file write (f.whole) or the old way; the descriptor, or -errno.
int CreateFor(FileVar& f, const std::string& host) {
  if (!f.whole) return CreateFile(host);
  WholeFile w;
  if (int e = w.Open(host); e != 0) return -e;
  int fd = w.Fd();
  WholeFiles()[fd] = std::move(w);
  return fd;
}

bool OpenCommon(FileVar& f, bool text) {
  if (Busy()) return false;
  if (f.mode != fmClosed && f.mode != fmInput && f.mode != fmOutput && f.mode != fmInOut) {
    Fail(ErrorCode::FileNotAssigned);
    return false;
  }
  if (f.mode != fmClosed) Close(f);
  if (Busy()) return false;
  f.text = text;
  f.eof_seen = false;
  if (f.buf == nullptr) {
    f.buf = f.own_buf;
    f.buf_size = sizeof f.own_buf;
  }
  f.buf_pos = f.buf_end = 0;
  f.write_failed = false;
  return true;
}

void InitName(FileVar& f, const ShortString& name, bool text) {
  f.handle = -1;
  f.mode = fmClosed;
  f.rec_size = 128;
  f.text = text;
  f.eof_seen = false;
  f.buf = f.own_buf;
  f.buf_size = sizeof f.own_buf;
  f.buf_pos = f.buf_end = 0;
  f.name = name;
  f.whole = false;
  f.write_failed = false;
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      Fail(errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? ErrorCode::DiskFull : ErrorCode::DiskRead);
      dos_internal::NotePrinterError(fd, PendingIOResult());
      return false;
    }
    if (w == 0) {
      Fail(ErrorCode::DiskFull);
      dos_internal::NotePrinterError(fd, ErrorCode::DiskFull);
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

std::size_t ReadSome(int fd, std::uint8_t* p, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(ErrorCode::DiskRead);
      break;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

void FlushOut(FileVar& f) {
  if (f.buf_pos > 0 && !WriteAll(f.handle, f.buf, f.buf_pos)) f.write_failed = true;
  f.buf_pos = 0;
}

// Fills the input buffer; false at the end of the file.
bool FillIn(FileVar& f) {
  if (f.buf_pos < f.buf_end) return true;
  if (f.eof_seen) return false;
  f.buf_pos = 0;
  f.buf_end = static_cast<std::uint32_t>(ReadSome(f.handle, f.buf, f.buf_size));
  if (f.buf_end == 0) f.eof_seen = true;
  return f.buf_end > 0;
}

// Opens the printer device for writing; false (with the error pending) when it is not there.
bool OpenPrinter(FileVar& f, std::uint16_t mode) {
  const int fd = dos_internal::OpenPrinter();
  if (fd < 0) {
    Fail(static_cast<ErrorCode>(-fd));
    return false;
  }
  f.handle = fd;
  f.mode = mode;
  return true;
}

bool CheckText(FileVar& f, std::uint16_t want) {
  if (Busy()) return false;
  if (!f.text || f.mode == fmClosed) {
    Fail(ErrorCode::FileNotOpen);
    return false;
  }
  if (f.mode != want) {
    Fail(want == fmInput ? ErrorCode::FileNotOpenForInput : ErrorCode::FileNotOpenForOutput);
    return false;
  }
  return true;
}

bool CheckUntyped(FileVar& f) {
  if (Busy()) return false;
  if (f.text || f.mode == fmClosed) {
    Fail(ErrorCode::FileNotOpen);
    return false;
  }
  return true;
}

}  // namespace

void Assign(FileVar& f, const ShortString& name) {
  InitName(f, name, false);
}
void AssignText(FileVar& f, const ShortString& name) {
  InitName(f, name, true);
}

void SetTextBuf(FileVar& f, void* buf, std::uint32_t size) {
  if (buf == nullptr || size == 0) return;
  f.buf = static_cast<std::uint8_t*>(buf);
  f.buf_size = size;
  f.buf_pos = f.buf_end = 0;
}

namespace {

// The one way a file is opened as it is (Reset, ResetText): the handle, or -1 with the error
// pending.
int OpenExisting(const std::string& host, int flags) {
  if (host.empty()) {
    Fail(ErrorCode::PathNotFound);
    return -1;
  }
  const int fd = OpenRegular(host, flags);
  if (fd < 0) Fail(fd == -EACCES ? ErrorCode::FileAccessDenied : ErrorOf(-fd, host));
  return fd;
}

// The one way a file is made afresh (Rewrite, RewriteText): the handle, or -1 with the error
// pending.
int CreateNamed(FileVar& f) {
  const std::string host = dos_internal::WriteSide(dos_internal::LogicalPath(f.name));
  if (host.empty()) {
    Fail(ErrorCode::PathNotFound);
    return -1;
  }
  const int fd = CreateFor(f, host);
  if (fd < 0) Fail(ErrorOf(-fd, host));
  return fd;
}

}  // namespace

void Reset(FileVar& f, std::uint16_t rec_size) {
  if (!OpenCommon(f, false)) return;
  if (rec_size == 0) rec_size = 128;
  if (IsPrinterName(f.name)) {
    if (FileMode == 0) return Fail(ErrorCode::FileAccessDenied);
    f.rec_size = rec_size;
    OpenPrinter(f, fmInOut);
    return;
  }
  // Opened for writing, a file of the program's data directory is the user's copy of it.
  std::string host = FileMode == 0 ? HostPath(f.name) : dos_internal::LogicalPath(f.name);
  if (FileMode != 0 && !host.empty()) {
    if (ErrorCode e = dos_internal::CopyUp(host); e != ErrorCode::Ok) return Fail(e);
  }
  const int fd = OpenExisting(host, FileMode == 0 ? O_RDONLY : FileMode == 1 ? O_WRONLY : O_RDWR);
  if (fd < 0) return;
  f.handle = fd;
  f.rec_size = rec_size;
  f.mode = fmInOut;
}

void Rewrite(FileVar& f, std::uint16_t rec_size) {
  if (!OpenCommon(f, false)) return;
  if (rec_size == 0) rec_size = 128;
  if (IsPrinterName(f.name)) {
    f.rec_size = rec_size;
    OpenPrinter(f, fmInOut);
    return;
  }
  const int fd = CreateNamed(f);
  if (fd < 0) return;
  f.handle = fd;
  f.rec_size = rec_size;
  f.mode = fmInOut;
}

void ResetText(FileVar& f) {
  if (!OpenCommon(f, true)) return;
  if (IsPrinterName(f.name)) return Fail(ErrorCode::FileAccessDenied);
  const int fd = OpenExisting(HostPath(f.name), O_RDONLY);
  if (fd < 0) return;
  f.handle = fd;
  f.mode = fmInput;
  f.line_no = 0;
}

void RewriteText(FileVar& f) {
  if (!OpenCommon(f, true)) return;
  if (IsPrinterName(f.name)) {
    OpenPrinter(f, fmOutput);
    return;
  }
  const int fd = CreateNamed(f);
  if (fd < 0) return;
  f.handle = fd;
  f.mode = fmOutput;
}

void AppendText(FileVar& f) {
  if (!OpenCommon(f, true)) return;
  if (IsPrinterName(f.name)) {
    OpenPrinter(f, fmOutput);
    return;
  }
  std::string host = dos_internal::LogicalPath(f.name);
  if (host.empty()) return Fail(ErrorCode::PathNotFound);
  if (ErrorCode e = dos_internal::CopyUp(host); e != ErrorCode::Ok) return Fail(e);
  // Appending goes to a file: a FIFO or a directory would block or fail later, and in a
  // shared directory only the user's own file is opened at all.
  const bool shared = dos_internal::IsSharedDir(dos_internal::ParentOf(host));
  struct stat ast;
  if (lstat(host.c_str(), &ast) == 0 && (S_ISFIFO(ast.st_mode) || S_ISSOCK(ast.st_mode)))
    return Fail(ErrorCode::FileAccessDenied);
  if (int e = dos_internal::SharedWriteCheck(host); e != 0) return Fail(ErrorOf(e, host));
  int fd = open(host.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | (shared ? O_NOFOLLOW : 0));
  if (fd < 0) return Fail(ErrorOf(errno, host));
  if (fstat(fd, &ast) != 0 || S_ISFIFO(ast.st_mode) || S_ISDIR(ast.st_mode) || S_ISSOCK(ast.st_mode) ||
      (shared && !dos_internal::OwnPlainFile(ast))) {
    close(fd);
    return Fail(ErrorCode::FileAccessDenied);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // A DOS text file may end with Ctrl-Z; appending goes before it.
  off_t end = lseek(fd, 0, SEEK_END);
  if (end > 0) {
    std::uint8_t last = 0;
    if (pread(fd, &last, 1, end - 1) == 1 && last == kCtrlZ) {
      if (ftruncate(fd, end - 1) == 0) end = lseek(fd, 0, SEEK_END);
    }
  }
  f.handle = fd;
  f.mode = fmOutput;
}

void Close(FileVar& f) {
  if (Busy()) return;
  if (f.mode == fmClosed || f.handle < 0) return Fail(ErrorCode::FileNotOpen);
  if (f.text && f.mode == fmOutput) FlushOut(f);
  // The printer takes its job when the device is closed; a job it refused is an error.
  ErrorCode printer_error = ErrorCode::Ok;
  if (dos_internal::IsPrinterHandle(f.handle)) {
    printer_error = dos_internal::ClosePrinter(f.handle);
  } else if (auto it = WholeFiles().find(f.handle); it != WholeFiles().end()) {
    // The new file takes the name only when every byte of it was written.
    WholeFile w = std::move(it->second);
    WholeFiles().erase(it);
    if (f.write_failed) {
      w.Abandon();
    } else if (int e = w.Commit(); e != 0) {
      printer_error = ErrorOf(e, std::string());
    }
  } else {
    ::close(f.handle);
  }
  f.handle = -1;
  f.mode = fmClosed;
  f.buf_pos = f.buf_end = 0;
  if (printer_error != ErrorCode::Ok) Fail(printer_error);
}

void Discard(FileVar& f) {
  if (f.handle >= 0) {
    if (auto it = WholeFiles().find(f.handle); it != WholeFiles().end()) {
      f.write_failed = true;  // Close then gives the new file up
    }
  }
  Close(f);
}

void BlockRead(FileVar& f, void* buf, std::uint32_t count, std::uint32_t* done) {
  if (done) *done = 0;
  if (!CheckUntyped(f)) return;
  std::size_t want = std::size_t{count} * f.rec_size;
  std::size_t got = ReadSome(f.handle, static_cast<std::uint8_t*>(buf), want);
  if (Busy()) return;
  std::uint32_t recs = static_cast<std::uint32_t>(got / f.rec_size);
  if (done) {
    *done = recs;
  } else if (recs < count) {
    Fail(ErrorCode::DiskRead);
  }
}

void BlockWrite(FileVar& f, const void* buf, std::uint32_t count, std::uint32_t* done) {
  if (done) *done = 0;
  if (!CheckUntyped(f)) return;
  if (!WriteAll(f.handle, static_cast<const std::uint8_t*>(buf), std::size_t{count} * f.rec_size)) {
    f.write_failed = true;
    // A short write: the records that made it are not known, report the failure.
    if (done) {
      SetIOResult(ErrorCode::Ok);
      *done = 0;
    }
    return;
  }
  if (done) *done = count;
}

void Seek(FileVar& f, std::uint32_t record) {
  if (!CheckUntyped(f)) return;
  if (lseek(f.handle, static_cast<off_t>(record) * f.rec_size, SEEK_SET) < 0) Fail(ErrorCode::DiskRead);
}

std::int64_t FileSize(FileVar& f) {
  if (!CheckUntyped(f)) return 0;
  struct stat st;
  if (fstat(f.handle, &st) != 0) {
    Fail(ErrorCode::DiskRead);
    return 0;
  }
  return st.st_size / f.rec_size;
}

std::int64_t FilePos(FileVar& f) {
  if (!CheckUntyped(f)) return 0;
  off_t p = lseek(f.handle, 0, SEEK_CUR);
  return p < 0 ? 0 : p / f.rec_size;
}

void ReadLine(FileVar& f, ShortString& line) {
  line = ShortString();
  if (!CheckText(f, fmInput)) return;
  ++f.line_no;
  std::uint32_t length = 0;
  while (FillIn(f)) {
    std::uint8_t c = f.buf[f.buf_pos];
    if (c == kCtrlZ) return;
    ++f.buf_pos;
    if (c == '\n') return;
    if (c == '\r') {
      if (FillIn(f) && f.buf[f.buf_pos] == '\n') ++f.buf_pos;
      return;
    }
    // A line without end (a file of zeros, a binary file) is bad data, not endless reading.
    if (++length > kMaxTextLine) return Fail(ErrorCode::InvalidDataFormat);
    line.Append(c);  // beyond 255 characters the rest of the line is skipped
  }
}

bool TextEof(FileVar& f) {
  if (!CheckText(f, fmInput)) return true;
  if (!FillIn(f)) return true;
  return f.buf[f.buf_pos] == kCtrlZ;
}

void WriteText(FileVar& f, const ShortString& s) {
  if (!CheckText(f, fmOutput)) return;
  for (int i = 0; i < s.Length(); ++i) {
    if (f.buf_pos == f.buf_size) {
      FlushOut(f);
      if (Busy()) return;
    }
    f.buf[f.buf_pos++] = s[i];
  }
}

void WriteLine(FileVar& f, const ShortString& s) {
  WriteText(f, s);
  WriteText(f, ShortString::FromBytes("\r\n"));
}

void Erase(const ShortString& name) {
  if (Busy()) return;
  std::string host = dos_internal::LogicalPath(name);
  if (host.empty()) return Fail(ErrorCode::PathNotFound);
  if (dos_internal::OnlyInData(host)) return Fail(ErrorCode::FileAccessDenied);  // the installation's file
  struct stat st;
  if (lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(ErrorCode::FileAccessDenied);
  if (unlink(host.c_str()) != 0) Fail(ErrorOf(errno, host));
}

void Rename(const ShortString& from, const ShortString& to) {
  if (Busy()) return;
  std::string a = dos_internal::LogicalPath(from);
  std::string b = dos_internal::LogicalPath(to);
  if (a.empty() || b.empty()) return Fail(ErrorCode::PathNotFound);
  if (dos_internal::OnlyInData(a)) return Fail(ErrorCode::FileAccessDenied);
  struct stat st;
  // DOS never renames over an existing file.
  if (lstat(dos_internal::ReadSide(b).c_str(), &st) == 0) return Fail(ErrorCode::FileAccessDenied);
  b = dos_internal::WriteSide(b);
  if (rename(a.c_str(), b.c_str()) != 0) Fail(ErrorOf(errno, a));
}

std::uint8_t GetFAttr(const ShortString& name) {
  if (Busy()) return 0;
  std::string host = HostPath(name);
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0) {
    Fail(host.empty() ? ErrorCode::PathNotFound : ErrorOf(errno, host));
    return 0;
  }
  std::uint8_t a = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
  if (access(host.c_str(), W_OK) != 0) a |= faReadOnly;
  std::string base = host.substr(host.rfind('/') + 1);
  if (!base.empty() && base[0] == '.') a |= faHidden;
  return a;
}

void SetFAttr(const ShortString& name, std::uint8_t attr) {
  if (Busy()) return;
  std::string host = HostPath(name);
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0) {
    return Fail(host.empty() ? ErrorCode::PathNotFound : ErrorOf(errno, host));
  }
  if (host != dos_internal::LogicalPath(name)) return Fail(ErrorCode::FileAccessDenied);  // the installation's file
  mode_t m = st.st_mode & 07777;
  m = (attr & faReadOnly) ? (m & ~mode_t{0222}) : (m | S_IWUSR);
  if (chmod(host.c_str(), m) != 0) Fail(ErrorOf(errno, host));
}

}  // namespace platform
