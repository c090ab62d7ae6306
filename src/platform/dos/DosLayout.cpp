// Where the program's own files are on the disk: its data directory (read only) and the
// user's directory (written), and the one DOS directory the system sees made of the two.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos/Dos.h"
#include "platform/dos/DosInternal.h"

namespace platform::dos_internal {

namespace {

bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Present(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

std::string BaseOf(const std::string& p) {
  std::size_t k = p.rfind('/');
  return k == std::string::npos ? p : p.substr(k + 1);
}

// The absolute form of a path without links, also when its last parts do not exist yet (a
// user directory not yet made): the existing head is resolved, the rest kept as written.
std::string Canonical(const std::string& p) {
  std::string head = p;
  std::string tail;
  while (!head.empty() && head != "/") {
    if (char* real = realpath(head.c_str(), nullptr)) {
      std::string r = real;
      std::free(real);
      return r == "/" ? (tail.empty() ? r : tail) : r + tail;
    }
    tail = "/" + BaseOf(head) + tail;
    head = ParentOf(head);
  }
  return tail.empty() ? "/" : tail;
}

// The rest of path below dir ("" for dir itself, "/x/y" below it), or false when path is
// not inside dir.
bool Below(const std::string& path, const std::string& dir, std::string& rest) {
  if (path.compare(0, dir.size(), dir) != 0) return false;
  if (path.size() == dir.size()) {
    rest.clear();
    return true;
  }
  if (dir == "/" || path[dir.size()] == '/') {
    rest = dir == "/" ? path : path.substr(dir.size());
    return true;
  }
  return false;
}

}  // namespace

std::string UserDataHome() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x != nullptr && x[0] == '/')
    return std::string(x) + "/plotix";
  std::string home;
  if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = getpwuid(geteuid());
             pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
    home = pw->pw_dir;
  }
  if (home.empty()) return {};
  while (home.size() > 1 && home.back() == '/')
    home.pop_back();
  return (home == "/" ? "" : home) + "/.local/share/plotix";
}

ProgramFiles ChooseLayout(const std::string& exe_path) {
  ProgramFiles l;
  std::string exe_dir = ParentOf(exe_path);
  l.name = BaseOf(exe_path);
  std::string user = UserDataHome();
  if (!user.empty()) user = Canonical(user);
  std::string prefix = ParentOf(exe_dir);
  std::string installed = (prefix == "/" ? "" : prefix) + kInstalledDataDir;
  if (BaseOf(exe_dir) == "bin" && IsDir(installed)) {
    // An installed program: the data belongs to the installation, never written by a run,
    // also when the user may write there (root, or a prefix of the user's own).
    l.data = Canonical(installed);
    l.user = user.empty() ? l.data : user;
  } else {
    // A build tree or a copy in a directory of its own: the files are beside the program,
    // and so are the ones it writes unless the user may not write there.
    l.data = exe_dir;
    l.user = access(exe_dir.c_str(), W_OK) == 0 || user.empty() ? exe_dir : user;
  }
  return l;
}

std::string DataSideOf(const std::string& path) {
  const ProgramFiles& l = CurrentLayout();
  if (l.user == l.data) return {};
  std::string rest;
  if (!Below(path, l.user, rest)) return {};
  return l.data + rest;
}

std::string ReadSide(const std::string& path) {
  std::string data = DataSideOf(path);
  if (data.empty() || Present(path) || !Present(data)) return path;
  return data;
}

bool OnlyInData(const std::string& path) {
  return ReadSide(path) != path;
}

bool PrepareUserDir(const std::string& dir) {
  const ProgramFiles& l = CurrentLayout();
  std::string rest;
  if (l.user == l.data || !Below(dir, l.user, rest)) return true;
  if (IsDir(dir)) return true;
  // The user directory and the parents it lacks, for this user alone.
  if (!IsDir(l.user)) {
    std::string path;
    std::size_t i = 1;
    while (i <= l.user.size()) {
      std::size_t j = l.user.find('/', i);
      if (j == std::string::npos) j = l.user.size();
      path = l.user.substr(0, j);
      i = j + 1;
      if (!IsDir(path) && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  // Below it, a directory is made only where the data directory has the same one.
  std::string path = l.user;
  std::size_t i = 1;
  while (i <= rest.size()) {
    std::size_t j = rest.find('/', i);
    if (j == std::string::npos) j = rest.size();
    path += rest.substr(i - 1, j - i + 1);
    i = j + 1;
    if (IsDir(path)) continue;
    if (!IsDir(l.data + path.substr(l.user.size()))) return false;
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::string WriteSide(const std::string& path) {
  if (!DataSideOf(path).empty()) PrepareUserDir(ParentOf(path));
  return path;
}

ErrorCode CopyUp(const std::string& path) {
  std::string data = ReadSide(path);
  if (data == path) return ErrorCode::Ok;
  struct stat st;
  if (stat(data.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ErrorCode::FileAccessDenied;
  if (!PrepareUserDir(ParentOf(path))) return ErrorCode::PathNotFound;
  std::ifstream in(data, std::ios::binary);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!in || !out) return ErrorCode::FileAccessDenied;
  out << in.rdbuf();
  out.close();
  if (!out) {
    unlink(path.c_str());
    return ErrorCode::DiskFull;
  }
  return ErrorCode::Ok;
}

}  // namespace platform::dos_internal
