#include "platform/dos/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/dos/Dos.h"
#include "platform/dos/DosInternal.h"

namespace platform {

namespace {

std::string BaseOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t NewFileMode(bool shared) {
  if (shared) return 0600;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

void SyncDir(const std::string& dir) {
  int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  fsync(d);
  close(d);
}

// The in-place path: a device, a FIFO, a file we may not replace. Never blocks on a FIFO
// without a reader (ENXIO instead).
int OpenDirect(const std::string& host, bool shared) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (shared ? O_NOFOLLOW : 0);
  int fd = open(host.c_str(), flags, shared ? 0600 : 0666);
  if (fd < 0) return errno == ELOOP ? -EACCES : -errno;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    return -e;
  }
  if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    int e = errno;
    close(fd);
    return -e;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

}  // namespace

WholeFile::WholeFile(WholeFile&& other) noexcept {
  *this = std::move(other);
}

WholeFile& WholeFile::operator=(WholeFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    fd_ = std::exchange(other.fd_, -1);
    direct_ = other.direct_;
    failed_ = other.failed_;
    had_old_ = other.had_old_;
    old_mode_ = other.old_mode_;
    shared_ = other.shared_;
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    other.temp_.clear();
  }
  return *this;
}

WholeFile::~WholeFile() {
  Abandon();
}

int WholeFile::Open(const std::string& host_path) {
  Abandon();
  failed_ = 0;
  direct_ = false;
  had_old_ = false;
  target_ = host_path;
  shared_ = dos_internal::IsSharedDir(dos_internal::ParentOf(host_path));
  struct stat st;
  if (lstat(target_.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Someone else may have planted it: never followed in a shared directory. Elsewhere
      // the link is the user's and stays; the file it names is replaced.
      if (shared_) return EACCES;
      char real[PATH_MAX];
      if (realpath(target_.c_str(), real) == nullptr) {
        if (errno != ENOENT) return errno;
        // A dangling link: written through, as opening it would.
        direct_ = true;
      } else {
        target_ = real;
        shared_ = dos_internal::IsSharedDir(dos_internal::ParentOf(target_));
        if (stat(target_.c_str(), &st) != 0) return errno;
      }
    }
    if (!direct_) {
      if (S_ISDIR(st.st_mode)) return EISDIR;
      bool replaceable = S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
      if (!replaceable && shared_ && S_ISREG(st.st_mode)) return EACCES;
      if (!replaceable) direct_ = true;
      had_old_ = S_ISREG(st.st_mode);
      old_mode_ = st.st_mode & 07777;
    }
  } else if (errno != ENOENT) {
    return errno;
  }
  if (!direct_) {
    std::string dir = dos_internal::ParentOf(target_);
    std::string pattern = (dir == "/" ? std::string("/") : dir + "/") + "." + BaseOf(target_) + ".XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = pattern;
      return 0;
    }
    // A directory that takes no new file (a file the user may still write in place).
    if (errno != EACCES && errno != EPERM && errno != EROFS) return errno;
    if (!had_old_) return errno;
    direct_ = true;
  }
  int fd = OpenDirect(target_, shared_);
  if (fd < 0) return -fd;
  fd_ = fd;
  return 0;
}

int WholeFile::Write(const void* p, std::size_t n) {
  if (fd_ < 0) return EBADF;
  if (failed_ != 0) return failed_;
  auto* b = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t w = ::write(fd_, b, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      failed_ = errno;
      return failed_;
    }
    if (w == 0) {
      failed_ = ENOSPC;
      return failed_;
    }
    b += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

void WholeFile::Fail(int err) {
  if (failed_ == 0) failed_ = err != 0 ? err : EIO;
}

int WholeFile::Commit() {
  if (fd_ < 0) return EBADF;
  int err = failed_;
  struct stat st;
  bool regular = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  if (err == 0 && regular && fsync(fd_) != 0) err = errno;
  if (err == 0 && !direct_ && fchmod(fd_, had_old_ ? old_mode_ : NewFileMode(shared_)) != 0) err = errno;
  if (close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
  fd_ = -1;
  if (direct_) return err;
  if (err != 0) {
    Abandon();
    return err;
  }
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    err = errno;
    Abandon();
    return err;
  }
  temp_.clear();
  SyncDir(dos_internal::ParentOf(target_));
  return 0;
}

void WholeFile::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

int WriteWholeFile(const std::string& host_path, std::string_view bytes) {
  WholeFile out;
  if (int e = out.Open(host_path); e != 0) return e;
  out.Write(bytes.data(), bytes.size());
  return out.Commit();
}

ErrorCode WriteWholeFile(const ShortString& dos_name, std::string_view bytes) {
  if (IsPrinterName(dos_name)) {
    int fd = dos_internal::OpenPrinter();
    if (fd < 0) return static_cast<ErrorCode>(-fd);
    std::size_t done = 0;
    ErrorCode code = ErrorCode::Ok;
    while (done < bytes.size()) {
      ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        code = ErrorCode::DeviceWriteFault;
        dos_internal::NotePrinterError(fd, code);
        break;
      }
      done += static_cast<std::size_t>(w);
    }
    const ErrorCode closed = dos_internal::ClosePrinter(fd);
    return code != ErrorCode::Ok ? code : closed;
  }
  std::string host = dos_internal::WriteSide(dos_internal::LogicalPath(dos_name));
  if (host.empty()) return ErrorCode::PathNotFound;
  int e = WriteWholeFile(host, bytes);
  return e == 0 ? ErrorCode::Ok : dos_internal::ErrorOf(e, host);
}

}  // namespace platform
