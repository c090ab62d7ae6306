// Where the program's own files are on the disk: its data directory (read only) and the
// user's directory (written), and the one DOS directory the system sees made of the two.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace {

// The user's home directory without a trailing slash ("" for the root), or false when there
// is none.
bool HomeDir(std::string& home) {
  home.clear();
  if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = getpwuid(geteuid());
             pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
    home = pw->pw_dir;
  }
  if (home.empty()) return false;
  while (home.size() > 1 && home.back() == '/')
    home.pop_back();
  if (home == "/") home.clear();
  return true;
}

// $VARIABLE/plotix when the variable holds an absolute path, else ~/FALLBACK/plotix; empty
// without a home directory.
std::string XdgDir(const char* variable, const char* fallback) {
  if (const char* x = std::getenv(variable); x != nullptr && x[0] == '/') return std::string(x) + "/plotix";
  std::string home;
  if (!HomeDir(home)) return {};
  return home + "/" + fallback + "/plotix";
}

std::string CanonicalOrEmpty(const std::string& p) {
  return p.empty() ? p : Canonical(p);
}

bool MakePrivateDirs(const std::string& dir) {
  std::size_t i = 1;
  while (i <= dir.size()) {
    std::size_t j = dir.find('/', i);
    if (j == std::string::npos) j = dir.size();
    const std::string path = dir.substr(0, j);
    i = j + 1;
    if (!IsDir(path) && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Moves a file to a new place on this or another file system; false when it stayed.
bool MoveFile(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out) return false;
    out << in.rdbuf();
    out.close();
    if (!out) {
      unlink(to.c_str());
      return false;
    }
  }
  return unlink(from.c_str()) == 0;
}

}  // namespace

std::string UserDataHome() {
  return XdgDir("XDG_DATA_HOME", ".local/share");
}

std::string UserConfigHome() {
  return XdgDir("XDG_CONFIG_HOME", ".config");
}

std::string UserStateHome() {
  return XdgDir("XDG_STATE_HOME", ".local/state");
}

ProgramFiles ChooseLayout(const std::string& exe_path) {
  ProgramFiles l;
  std::string exe_dir = ParentOf(exe_path);
  l.name = BaseOf(exe_path);
  // The settings go where the desktop keeps settings, the error log where it keeps logs.
  const std::string user = CanonicalOrEmpty(UserConfigHome());
  const std::string state = CanonicalOrEmpty(UserStateHome());
  std::string prefix = ParentOf(exe_dir);
  std::string installed = (prefix == "/" ? "" : prefix) + kInstalledDataDir;
  if (BaseOf(exe_dir) == "bin" && IsDir(installed)) {
    // An installed program: the data belongs to the installation, never written by a run,
    // also when the user may write there (root, or a prefix of the user's own).
    l.data = Canonical(installed);
    l.user = user.empty() ? l.data : user;
    if (!user.empty()) l.log = state;
  } else {
    // A build tree or a copy in a directory of its own: the files are beside the program,
    // and so are the ones it writes unless the user may not write there.
    l.data = exe_dir;
    l.user = access(exe_dir.c_str(), W_OK) == 0 || user.empty() ? exe_dir : user;
    if (l.user != exe_dir) l.log = state;
  }
  return l;
}

std::string LogSideOf(const std::string& path) {
  const ProgramFiles& l = CurrentLayout();
  if (l.log.empty()) return path;
  std::string stem = l.name;
  if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  const std::string name = stem + ".err";
  if (path != l.user + "/" + name) return path;
  return l.log + "/" + name;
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
  if (!l.log.empty() && dir == l.log) return MakePrivateDirs(dir);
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
  const ProgramFiles& l = CurrentLayout();
  if (!DataSideOf(path).empty() || (!l.log.empty() && ParentOf(path) == l.log))
    PrepareUserDir(ParentOf(path));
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

namespace platform {

std::string MoveOldSettings() {
  using namespace dos_internal;
  const ProgramFiles& l = CurrentLayout();
  const std::string old_dir = CanonicalOrEmpty(UserDataHome());
  if (old_dir.empty() || old_dir == l.user || old_dir == l.data || l.user == l.data) return {};
  const std::string from = old_dir + "/" + kSettingsFile;
  const std::string to = l.user + "/" + kSettingsFile;
  struct stat st;
  if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || Present(to)) return {};
  if (!MakePrivateDirs(l.user) || !MakePrivateDirs(ParentOf(to)) || !MoveFile(from, to))
    return "настройки " + from + " не перенесены в " + to + ": " + std::strerror(errno);
  std::string said = "настройки перенесены из " + from + " в " + to;
  std::string stem = l.name;
  if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  // The program's own INI file goes with them, and the old error log to where logs are kept.
  const std::string old_ini = old_dir + "/" + stem + ".INI";
  const std::string new_ini = l.user + "/" + stem + ".INI";
  if (lstat(old_ini.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !Present(new_ini) &&
      MoveFile(old_ini, new_ini))
    said += ", " + stem + ".INI - туда же";
  const std::string old_log = old_dir + "/" + stem + ".err";
  const std::string new_log = LogSideOf(l.user + "/" + stem + ".err");
  if (Present(old_log) && !Present(new_log) && MakePrivateDirs(ParentOf(new_log)) &&
      MoveFile(old_log, new_log))
    said += ", журнал ошибок - в " + new_log;
  // The old folders go when nothing else is left in them.
  rmdir(ParentOf(from).c_str());
  rmdir(old_dir.c_str());
  return said;
}

}  // namespace platform
