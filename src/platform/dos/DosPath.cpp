#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/dos/DosInternal.h"

namespace platform {

int FileMode = 2;

namespace {

ErrorCode io_result = ErrorCode::Ok;

std::string exe_path;
dos_internal::ProgramFiles layout;
bool dirs_ready = false;
int current_drive = 3;                  // C:
// Indexed by the drive number itself, 1 to 26, which is why there are 27 entries. An empty entry
// means no directory was set yet; CurrentHostDir then fills in the drive's root.
std::array<std::string, 27> drive_dir;  // current directory of each drive, Linux form

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Folds ASCII letters only: other bytes of a UTF-8 name, Cyrillic letters among them, must match
// exactly.
bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The names in a directory, kept while the directory stays as it was (FileState): a
// case-blind look-up is made again and again for the same names (the settings file under each
// of its spellings), and reading a directory costs far more than looking at its times. A
// directory not settled is read anew every time.
struct DirNames {
  FileState state;
  std::vector<std::string> names;
};
std::unordered_map<std::string, DirNames> dir_names;
constexpr std::size_t kDirsKept = 32;

const std::vector<std::string>* NamesIn(const std::string& dir) {
  const std::string path = dir.empty() ? "/" : dir;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  const FileState now = FileState::Of(st);
  if (auto it = dir_names.find(path); it != dir_names.end()) {
    if (it->second.state == now) return &it->second.names;
    dir_names.erase(it);
  }
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return nullptr;
  DirNames read{now, {}};
  while (dirent* e = readdir(d))
    read.names.emplace_back(e->d_name);
  closedir(d);
  if (!now.Settled()) {
    static std::vector<std::string> once;
    once = std::move(read.names);
    return &once;
  }
  if (dir_names.size() >= kDirsKept) dir_names.clear();
  return &(dir_names[path] = std::move(read)).names;
}

void CollectMatches(const std::string& dir, const std::string& name, std::vector<std::string>& matches) {
  const std::vector<std::string>* names = NamesIn(dir);
  if (names == nullptr) return;
  for (const std::string& n : *names)
    if (SameNoCase(n, name)) matches.push_back(n);
}

std::string ResolveMissing(const std::string& dir, const std::string& name, std::string exact);

// The entry of dir that is name, found case-blind when no entry has its exact case. In the
// program's directory the data directory's entries count as well.
std::string ResolveComponent(const std::string& dir, const std::string& name) {
  std::string exact = Join(dir, name);
  if (Exists(exact)) return exact;
  return ResolveMissing(dir, name, std::move(exact));
}

// The same for a name known not to be there as written.
std::string ResolveMissing(const std::string& dir, const std::string& name, std::string exact) {
  if (const std::string side = dos_internal::ReadSide(exact); side != exact && Exists(side)) return exact;
  std::vector<std::string> matches;
  CollectMatches(dir, name, matches);
  if (matches.empty()) {
    if (std::string data = dos_internal::DataSideOf(dir.empty() ? "/" : dir); !data.empty())
      CollectMatches(data, name, matches);
  }
  if (matches.empty()) return exact;
  std::sort(matches.begin(), matches.end());
  return Join(dir, matches.front());
}

std::string ReadExePath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "/plotix";
  // readlink adds no terminating zero, so the string is built from the returned length.
  return std::string(buf, static_cast<std::size_t>(n));
}

// The drive whose directory holds an absolute Linux path (1 A:, 2 B:, ...), 0 for none.
int DriveHolding(const std::string& host_dir) {
  ShortString dos = DosPathOf(host_dir);
  // DosPathOf hands the path back without a drive when no root holds it; the missing colon tells
  // that case apart.
  if (dos.Length() < 2 || dos[1] != ':') return 0;
  return AsciiUpper(static_cast<char>(dos[0])) - 'A' + 1;
}

// The directory the process was started in, as a DOS program inherits the shell's; empty
// when it is gone or lies on no drive.
std::string StartDir() {
  char buf[4096];
  // On Linux getcwd can succeed with a text that is not an absolute path when the directory is
  // unreachable from the process's root, hence the look at the first character.
  if (getcwd(buf, sizeof buf) == nullptr || buf[0] != '/') return {};
  std::string dir = buf;
  return DriveHolding(dir) != 0 ? dir : std::string();
}

void EnsureDirs() {
  if (dirs_ready) return;
  dirs_ready = true;
  if (exe_path.empty()) exe_path = ReadExePath();
  // The layout has to be chosen before the directory, because layout.user is the fallback when
  // StartDir finds nothing usable.
  layout = dos_internal::ChooseLayout(exe_path);
  std::string dir = StartDir();
  if (dir.empty()) dir = layout.user;
  int drive = DriveHolding(dir);
  if (drive == 0) drive = 3;
  current_drive = drive;
  drive_dir[static_cast<std::size_t>(drive)] = dir;
}

}  // namespace

ErrorCode IOResult() {
  const ErrorCode r = io_result;
  io_result = ErrorCode::Ok;
  return r;
}
ErrorCode PendingIOResult() {
  return io_result;
}
void SetIOResult(ErrorCode code) {
  io_result = code;
}

FileState FileState::Of(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mode, st.st_mtim, st.st_ctim};
}

bool FileState::operator==(const FileState& o) const {
  auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  return dev == o.dev && ino == o.ino && size == o.size && mode == o.mode && same(mtime, o.mtime) &&
         same(ctime, o.ctime);
}

bool FileState::Settled() const {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - std::max(mtime.tv_sec, ctime.tv_sec) >= 2;
}

// An empty result means there is no such drive. The variable is read on each call and trailing
// slashes are cut, "/mnt/d/" becoming "/mnt/d", because callers compare roots by prefix and
// length.
std::string DriveRoot(char letter) {
  letter = AsciiUpper(letter);
  if (letter < 'A' || letter > 'Z') return {};
  std::string var = std::string("PLOTIX_DRIVE_") + letter;
  if (const char* v = std::getenv(var.c_str()); v != nullptr && *v != '\0') {
    std::string root = v;
    while (root.size() > 1 && root.back() == '/')
      root.pop_back();
    return root;
  }
  if (letter == 'C' || letter == 'Z') return "/";
  return {};
}

std::string HostPath(const ShortString& dos_path) {
  return dos_internal::ReadSide(dos_internal::LogicalPath(dos_path));
}

namespace dos_internal {

std::string LogicalPath(const ShortString& dos_path) {
  EnsureDirs();
  std::string s = dos_path.ToUtf8();
  std::replace(s.begin(), s.end(), '\\', '/');
  int drive = current_drive;
  if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
    drive = AsciiUpper(s[0]) - 'A' + 1;
    s.erase(0, 2);
  }
  std::string root = DriveRoot(static_cast<char>('A' + drive - 1));
  if (root.empty()) return {};
  std::string base;
  if (!s.empty() && s[0] == '/') {
    base = root;
  } else {
    base = dos_internal::CurrentHostDir(drive);
  }
  // Walk the components; ".." never climbs above the drive's directory. `resolve` finds each
  // component's entry; without it the names are taken as they are written.
  std::string last_dir, last_part;  // the directory and name of the last component walked into
  auto walk = [&](bool resolve) {
    std::string out = base;
    last_part.clear();
    std::size_t i = 0;
    while (i <= s.size()) {
      std::size_t j = s.find('/', i);
      if (j == std::string::npos) j = s.size();
      std::string part = s.substr(i, j - i);
      i = j + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (out.size() > root.size()) out = dos_internal::ParentOf(out);
        if (out.size() < root.size()) out = root;
        last_part.clear();
        continue;
      }
      last_dir = out;
      last_part = part;
      out = resolve ? ResolveComponent(out, part) : Join(out, part);
    }
    return out;
  };
  auto finish = [&](std::string out) {
    if (!s.empty() && s.back() == '/' && out.back() != '/') out += '/';
    return LogSideOf(out);
  };
  // A path whose every component is there as written resolves to itself, and one whose
  // directory is, to that directory and its last component's entry: one look each instead of
  // one per component.
  std::string written = walk(false);
  if (Exists(written)) return finish(written);
  if (!last_part.empty() && Exists(last_dir)) return finish(ResolveMissing(last_dir, last_part, written));
  return finish(walk(true));
}

const ProgramFiles& CurrentLayout() {
  EnsureDirs();
  return layout;
}

}  // namespace dos_internal

ShortString DosPathOf(const std::string& host_path) {
  static constexpr char kOrder[] = "CDEFGHIJKLMNOPQRSTUVWXYZAB";
  char best = 0;
  std::size_t best_len = 0;
  for (const char* p = kOrder; *p; ++p) {
    std::string root = DriveRoot(*p);
    if (root.empty()) continue;
    bool under = root == "/" || host_path == root ||
                 (host_path.compare(0, root.size(), root) == 0 && host_path.size() > root.size() &&
                  host_path[root.size()] == '/');
    std::size_t len = root == "/" ? 0 : root.size();
    // The longest root wins and a tie keeps the earlier letter, so C: beats Z: when both are "/".
    // With D: at /mnt/d, "/mnt/d/x/y" first fits C: with length 0, then D: with 6, and the rest
    // "/x/y" gives "D:\x\y".
    if (under && (best == 0 || len > best_len)) {
      best = *p;
      best_len = len;
    }
  }
  if (best == 0) return ShortString::FromUtf8(host_path);
  std::string rest = host_path.substr(best_len);
  if (rest.empty() || rest[0] != '/') rest.insert(rest.begin(), '/');
  std::replace(rest.begin(), rest.end(), '/', '\\');
  return ShortString::FromUtf8(std::string(1, best) + ":" + rest);
}

// Forgets the directories of all drives as well, since they are worked out afresh from the new
// layout.
void SetProgramPath(const std::string& host_path) {
  exe_path = host_path;
  dirs_ready = false;
  drive_dir = {};
  EnsureDirs();
}

ShortString ProgramPath() {
  EnsureDirs();
  // Names the program in the user directory even when the executable lives elsewhere, so files
  // addressed beside it are written there and read through ReadSide.
  return DosPathOf(Join(layout.user, layout.name));
}

std::string ProgramDataDir() {
  EnsureDirs();
  return layout.data;
}

std::string ProgramUserDir() {
  EnsureDirs();
  return layout.user;
}

std::string ProgramLogDir() {
  EnsureDirs();
  return layout.log.empty() ? layout.user : layout.log;
}

namespace dos_internal {

std::string ParentOf(const std::string& p) {
  std::string s = p;
  while (s.size() > 1 && s.back() == '/')
    s.pop_back();
  std::size_t k = s.rfind('/');
  if (k == std::string::npos || k == 0) return "/";
  return s.substr(0, k);
}

ErrorCode ErrorOf(int err, const std::string& host_path) {
  switch (err) {
    case ENOENT: {
      struct stat st;
      std::string parent = ParentOf(host_path);
      if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ErrorCode::PathNotFound;
      return ErrorCode::FileNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ErrorCode::PathNotFound;
    case EMFILE:
    case ENFILE:
      return ErrorCode::TooManyOpenFiles;
    case EBADF:
      return ErrorCode::InvalidFileHandle;
    case EXDEV:
      return ErrorCode::CannotRenameAcrossDrives;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the file-size limit: no room for the file, as on a full disk
      return ErrorCode::DiskFull;
    case EIO:
      return ErrorCode::DiskRead;
    default:  // EACCES, EPERM, EROFS, EISDIR, EEXIST, ENOTEMPTY, EBUSY, ETXTBSY...
      return ErrorCode::FileAccessDenied;
  }
}

bool IsSharedDir(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return false;
  // Anyone besides the user who may write there (the group too) could plant a name.
  return (st.st_mode & (S_ISVTX | S_IWOTH | S_IWGRP)) != 0;
}

bool OwnPlainFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

int SharedWriteCheck(const std::string& host) {
  if (!IsSharedDir(ParentOf(host))) return 0;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return 0;  // missing: made for the user alone
  return OwnPlainFile(st) ? 0 : EACCES;
}

int CurrentDrive() {
  EnsureDirs();
  return current_drive;
}

std::string CurrentHostDir(int drive) {
  EnsureDirs();
  if (drive < 1 || drive > 26) return {};
  std::string& d = drive_dir[static_cast<std::size_t>(drive)];
  std::string root = DriveRoot(static_cast<char>('A' + drive - 1));
  if (root.empty()) return {};
  if (d.empty()) d = root;
  return d;
}

// Switches the current drive too. The number must be 1 to 26, as it is used as an index unchecked.
void SetCurrentHostDir(int drive, const std::string& host_dir) {
  EnsureDirs();
  current_drive = drive;
  std::string d = host_dir;
  while (d.size() > 1 && d.back() == '/')
    d.pop_back();
  drive_dir[static_cast<std::size_t>(drive)] = d;
}

}  // namespace dos_internal

}  // namespace platform
