#include "platform/dos/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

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
  // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Makes the rename itself durable. It is best effort: the new file is already in place, so a
// failure is not reported.
void SyncDir(const std::string& dir) {
  int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  fsync(d);
  close(d);
}

// The in-place path: a device, a FIFO, a file we may not replace (in a shared directory only
// the user's own file, when the directory takes no new one). Never blocks on a FIFO without a
// reader (ENXIO instead).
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
  // Swapped in since it was looked at: given up unwritten.
  if (shared && !dos_internal::OwnPlainFile(st)) {
    close(fd);
    return -EACCES;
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

// The temporary names of a target: "." + its name + "." + mkostemp's six letters or digits.
bool IsTempOf(const std::string& entry, const std::string& base) {
  if (entry.size() != base.size() + 8 || entry[0] != '.' || entry.compare(1, base.size(), base) != 0 ||
      entry[base.size() + 1] != '.')
    return false;
  return std::all_of(entry.end() - 6, entry.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Removes the user's own temporary files of this target that no writer holds: a writer keeps
// its temporary file locked from its first moment, so an unlocked one was left by a run that
// was killed before its rename.
void RemoveStaleTemps(const std::string& dir, const std::string& base) {
  int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  std::vector<std::string> names;
  if (DIR* list = fdopendir(dup(d))) {
    while (dirent* e = readdir(list))
      if (IsTempOf(e->d_name, base)) names.push_back(e->d_name);
    closedir(list);
  }
  for (const std::string& name : names) {
    int fd = openat(d, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st, now;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(d, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev)
      unlinkat(d, name.c_str(), 0);
    close(fd);
  }
  close(d);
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
    // A moved-from string may still hold text, and the other object's destructor would then delete
    // this object's temporary file.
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
    // In a shared directory only the user's own plain file is written, and never opened
    // otherwise: a FIFO, device or socket of someone else's would take what is written.
    if (shared_ && S_ISDIR(st.st_mode)) return EISDIR;
    if (shared_ && !dos_internal::OwnPlainFile(st)) return EACCES;
    if (S_ISLNK(st.st_mode)) {
      // Elsewhere the link is the user's and stays; the file it names is replaced.
      char real[PATH_MAX];
      if (realpath(target_.c_str(), real) == nullptr) {
        if (errno != ENOENT) return errno;
        // A dangling link: written through, as opening it would.
        direct_ = true;
      } else {
        target_ = real;
        shared_ = dos_internal::IsSharedDir(dos_internal::ParentOf(target_));
        if (stat(target_.c_str(), &st) != 0) return errno;
        if (shared_ && S_ISDIR(st.st_mode)) return EISDIR;
        if (shared_ && !dos_internal::OwnPlainFile(st)) return EACCES;
      }
    }
    if (!direct_) {
      if (S_ISDIR(st.st_mode)) return EISDIR;
      if (!dos_internal::OwnPlainFile(st)) direct_ = true;
      had_old_ = S_ISREG(st.st_mode);
      old_mode_ = st.st_mode & 07777;
    }
  } else if (errno != ENOENT) {
    return errno;
  }
  if (!direct_) {
    std::string dir = dos_internal::ParentOf(target_);
    RemoveStaleTemps(dir, BaseOf(target_));
    int fd = -1;
    std::string pattern;
    for (int tries = 0; tries < 8 && fd < 0; ++tries) {
      pattern = (dir == "/" ? std::string("/") : dir + "/") + "." + BaseOf(target_) + ".XXXXXX";
      fd = mkostemp(pattern.data(), O_CLOEXEC);
      if (fd < 0) break;
      // Held from the start, so that another save does not take it for a killed run's; one
      // that another save removed before the lock is made anew.
      struct stat held;
      if (flock(fd, LOCK_EX) != 0 || fstat(fd, &held) != 0 || held.st_nlink == 0) {
        close(fd);
        fd = -1;
        errno = EAGAIN;
      }
    }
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
    // A write without progress would repeat for ever, so it counts as a full disk.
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
  // The first error wins, and 0 becomes EIO so that the mark cannot be lost.
  if (failed_ == 0) failed_ = err != 0 ? err : EIO;
}

int WholeFile::Commit() {
  if (fd_ < 0) return EBADF;
  int err = failed_;
  struct stat st;
  bool regular = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  if (err == 0 && regular && fsync(fd_) != 0) err = errno;
  if (err == 0 && !direct_ && fchmod(fd_, had_old_ ? old_mode_ : NewFileMode(shared_)) != 0) err = errno;
  if (direct_) {
    if (close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
    fd_ = -1;
    return err;
  }
  if (err != 0) {
    Abandon();
    return err;
  }
  // Renamed while still open and locked: another save never takes it for a killed run's.
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    err = errno;
    Abandon();
    return err;
  }
  temp_.clear();
  close(fd_);  // synced already: nothing is left for the close to report
  fd_ = -1;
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
  // A failure here stays in failed_, and Commit returns it.
  out.Write(bytes.data(), bytes.size());
  return out.Commit();
}

void RemoveStaleTempsOf(const ShortString& dos_name) {
  const std::string host = dos_internal::WriteSide(dos_internal::LogicalPath(dos_name));
  if (!host.empty()) RemoveStaleTemps(dos_internal::ParentOf(host), BaseOf(host));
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
